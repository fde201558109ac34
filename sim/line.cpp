// The simulator's side of the pseudo-terminal, and the files it writes.

#include "sim/sim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace rxsim {

void WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        } else {
            return;
        }
    }
}

// The set value and unit as an R01 reply would give them now, for a test
// that judges where the block is heading without asking over the line. The
// file is replaced whole, so a reader never sees half of it.
void WriteState(const Sim& s)
{
    if (s.opt.stateFile.empty())
        return;
    const std::string text = "sv=" + ValueField(s.sv) + (s.celsius ? "C" : "F") + "\n";
    const std::string tmp = s.opt.stateFile + ".new";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    WriteAll(fd, text);
    ::close(fd);
    ::rename(tmp.c_str(), s.opt.stateFile.c_str());
}

bool OpenPty(Sim& s)
{
    s.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.master < 0 || ::grantpt(s.master) != 0 || ::unlockpt(s.master) != 0)
        return false;
    const char* name = ::ptsname(s.master);
    if (name == nullptr)
        return false;
    s.slavePath = name;
    s.slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.slaveKeeper < 0)
        return false;
    // Raw line on both sides: no echo of requests back to us, no CR/LF
    // translation of the frames.
    termios t{};
    if (::tcgetattr(s.slaveKeeper, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(s.slaveKeeper, TCSANOW, &t);
    }
    if (::tcgetattr(s.master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(s.master, TCSANOW, &t);
    }
    ::fcntl(s.master, F_SETFL, ::fcntl(s.master, F_GETFL) | O_NONBLOCK);
    if (!s.opt.link.empty()) {
        const std::string tmp = s.opt.link + ".new";
        ::unlink(tmp.c_str());
        if (::symlink(name, tmp.c_str()) != 0 || ::rename(tmp.c_str(), s.opt.link.c_str()) != 0)
            std::fprintf(stderr, "rx7300-sim: cannot link %s\n", s.opt.link.c_str());
    }
    std::printf("%s\n", name);
    std::fflush(stdout);
    return true;
}

void HangUp(Sim& s)
{
    // The link must not outlive the line: the pseudo-terminal's number is
    // free again and may soon name another program's line.
    if (!s.opt.link.empty())
        ::unlink(s.opt.link.c_str());
    if (s.master >= 0)
        ::close(s.master);
    if (s.slaveKeeper >= 0)
        ::close(s.slaveKeeper);
    s.master = -1;
    s.slaveKeeper = -1;
    s.frame.clear();
}

}  // namespace rxsim
