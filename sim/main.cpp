// rx7300-sim's options, its control commands and its main loop.

#include "sim/sim.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rxsim {

// Set by the signal handler, hence the type; Run tests it once per round and Send after each byte
// of a slow reply.
volatile std::sig_atomic_t stopRequested = 0;

// A leading number is enough, so "12ms" gives 12; text without one, or a number too big for int,
// gives the fallback.
int ToInt(std::string_view text, int fallback)
{
    try {
        return std::stoi(std::string(text));
    } catch (...) {
        return fallback;
    }
}

double ToDouble(std::string_view text, double fallback)
{
    try {
        return std::stod(std::string(text));
    } catch (...) {
        return fallback;
    }
}

// Splits at runs of spaces and tabs, so doubled or trailing blanks make no empty words. There is
// no quoting.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i)
            words.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

namespace {

void OnSignal(int) { stopRequested = 1; }

// \r \n \\ and \xHH escapes.
std::string Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            out.push_back('\r');
        } else if (c == 'n') {
            out.push_back('\n');
        } else if (c == 'x' && i + 2 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            // An unknown escape loses only its backslash: "\\" gives one backslash, and "\xZZ",
            // lacking two hex digits, gives "xZZ".
            out.push_back(c);
        }
    }
    return out;
}

void Command(Sim& s, std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string> w = Words(line);
    if (w.empty())
        return;
    if (w[0] == "fault") {
        ApplyFault(s, std::vector<std::string>(w.begin() + 1, w.end()));
    } else if (w[0] == "reply" || w[0] == "inject") {
        // The text is cut from the raw line, not from the words, so its own blanks survive; just
        // one separator is skipped. For a bare "reply", at + 1 is 6 but the line has 5 characters,
        // and the limit keeps substr from throwing. A "reply" waits in the queue for a later
        // request, while an "inject" goes out at once and is dropped when the line is closed.
        const size_t at = line.find(w[0]) + w[0].size();
        std::string_view text = line.substr(std::min(line.size(), at + 1));
        if (w[0] == "reply")
            s.faults.scripted.push_back(Unescape(text));
        else if (s.master >= 0)
            WriteAll(s.master, Unescape(text));
    } else if (w[0] == "set" && w.size() >= 3) {
        // Brings the process value up to now under the old set value first; otherwise the time
        // already passed would be counted towards the new one. Setting the unit changes the letter
        // alone: unlike an 01E01 request, it converts no process value.
        StepModel(s);
        if (w[1] == "pv")
            s.pv = ToDouble(w[2], s.pv);
        else if (w[1] == "sv")
            s.sv = ToDouble(w[2], s.sv);
        else if (w[1] == "unit")
            s.celsius = w[2] != "F";
        WriteState(s);
    } else {
        std::fprintf(stderr, "rx7300-sim: unknown command %.*s\n", static_cast<int>(line.size()),
                     line.data());
    }
}

// Relies on the FIFO being non-blocking: the first loop reads until nothing is left, then whole
// lines are carried out in order. A line without its line feed yet stays in controlBuf for the
// next call.
void ReadControl(Sim& s)
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(s.controlFd, buf, sizeof buf);
        if (n <= 0)
            break;
        s.controlBuf.append(buf, static_cast<size_t>(n));
    }
    size_t nl;
    while ((nl = s.controlBuf.find('\n')) != std::string::npos) {
        // A copy, because Command gets a view of it and the buffer is erased before the call.
        const std::string line = s.controlBuf.substr(0, nl);
        s.controlBuf.erase(0, nl + 1);
        Command(s, line);
    }
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: rx7300-sim [--link PATH] [--log FILE] [--stamps FILE] [--state FILE] "
                 "[--control FIFO]\n"
                 "                  [--pv V] [--sv V]\n"
                 "                  [--unit C|F] [--type TEXT] [--tau S] [--noise D] [--seed N]\n"
                 "                  [--pace] [--fault FAULT]... [--stdin-exit]\n");
}

bool ParseArgs(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Steps i past the value, so the next argument is taken whatever it looks like, even if it
        // starts with "--".
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--pace") {
            o.pace = true;
        } else if (a == "--stdin-exit") {
            o.stdinExit = true;
        } else if (a == "--help" || a == "-h") {
            Usage();
            std::exit(0);
        } else {
            const char* v = value();
            if (v == nullptr) {
                Usage();
                return false;
            }
            if (a == "--link")
                o.link = v;
            else if (a == "--log")
                o.logFile = v;
            else if (a == "--stamps")
                o.stampFile = v;
            else if (a == "--state")
                o.stateFile = v;
            else if (a == "--control")
                o.control = v;
            else if (a == "--type")
                o.type = v;
            else if (a == "--pv")
                o.pv = ToDouble(v, o.pv);
            else if (a == "--sv")
                o.sv = ToDouble(v, o.sv);
            else if (a == "--unit")
                o.celsius = std::string_view(v) != "F";
            else if (a == "--tau")
                o.tau = ToDouble(v, o.tau);
            else if (a == "--noise")
                o.noise = ToDouble(v, o.noise);
            else if (a == "--seed")
                o.seed = static_cast<unsigned>(ToInt(v, 1));
            else if (a == "--fault")
                o.faults.emplace_back(v);
            else {
                Usage();
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Returns 2 for bad arguments, 1 when a file, the FIFO or the first pseudo-terminal cannot be set
// up, and 0 once the loop has ended for whatever reason.
int Run(int argc, char** argv)
{
    Sim s;
    if (!ParseArgs(argc, argv, s.opt))
        return 2;
    s.pv = s.opt.pv;
    s.sv = s.opt.sv;
    s.celsius = s.opt.celsius;
    s.rng.seed(s.opt.seed);
    // Written before OpenPty prints the line's name, so whoever waits for that name can already
    // read the state.
    WriteState(s);

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // A write to a pipe without a reader then fails with an error, which ends WriteAll, instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (!s.opt.logFile.empty()) {
        s.logFd = ::open(s.opt.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (s.logFd < 0) {
            std::fprintf(stderr, "rx7300-sim: cannot write %s\n", s.opt.logFile.c_str());
            return 1;
        }
    }
    if (!s.opt.stampFile.empty()) {
        s.stampFd = ::open(s.opt.stampFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (s.stampFd < 0) {
            std::fprintf(stderr, "rx7300-sim: cannot write %s\n", s.opt.stampFile.c_str());
            return 1;
        }
    }
    if (!s.opt.control.empty()) {
        struct stat st {};
        if (::stat(s.opt.control.c_str(), &st) != 0 && ::mkfifo(s.opt.control.c_str(), 0600) != 0) {
            std::fprintf(stderr, "rx7300-sim: cannot create %s\n", s.opt.control.c_str());
            return 1;
        }
        // The reading end has to be opened first: a non-blocking open for writing fails while the
        // FIFO has no reader.
        s.controlFd = ::open(s.opt.control.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Our own writer keeps the FIFO from reporting end-of-file between
        // two writers.
        s.controlKeeper = ::open(s.opt.control.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Applied before the line opens, so they already hold for the first request.
    for (const std::string& f : s.opt.faults)
        ApplyFault(s, Words(f));
    if (!OpenPty(s)) {
        std::fprintf(stderr, "rx7300-sim: cannot open a pseudo-terminal\n");
        return 1;
    }

    while (!stopRequested) {
        // The new pseudo-terminal may have another name; OpenPty prints it and points the link at
        // it again.
        if (s.reopenAt && Clock::now() >= *s.reopenAt) {
            s.reopenAt.reset();
            if (!OpenPty(s))
                break;
        }
        pollfd fds[3];
        int n = 0;
        // The set of descriptors changes from round to round, so each one's place in fds is noted
        // here; -1 means it is not polled this time.
        int controlAt = -1, masterAt = -1, stdinAt = -1;
        if (s.controlFd >= 0) {
            controlAt = n;
            fds[n++] = {s.controlFd, POLLIN, 0};
        }
        // A stalled line is left out altogether. Its waiting bytes would make poll return at once,
        // round after round, while nobody reads them; they stay in the terminal until "clear".
        if (s.master >= 0 && !s.faults.stall) {
            masterAt = n;
            fds[n++] = {s.master, POLLIN, 0};
        }
        if (s.opt.stdinExit) {
            stdinAt = n;
            fds[n++] = {STDIN_FILENO, POLLIN, 0};
        }
        // A signal that lands between the loop's test and poll does not interrupt the wait, so
        // this bounds how late it is noticed. With a reopening due in 50 ms the wait is 50; one
        // already overdue gives 0, since a negative time would make poll wait without end.
        int timeoutMs = 200;
        if (s.reopenAt)
            timeoutMs =
                std::clamp(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                *s.reopenAt - Clock::now())
                                                .count()),
                           0, 200);
        const int rc = ::poll(fds, static_cast<nfds_t>(n), timeoutMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Input on stdin is thrown away a byte per round; only its end, or a read error, stops the
        // simulator.
        if (stdinAt >= 0 && fds[stdinAt].revents != 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                break;
        }
        // Commands first: a test writes its fault before the request that it
        // is meant for, so both may be waiting now.
        if (controlAt >= 0 && (fds[controlAt].revents & POLLIN) != 0)
            ReadControl(s);
        // The line may have become ready just after poll looked at the FIFO, so commands are read
        // once more before the request is answered. Those commands can themselves hang up or stall
        // the line, which is why both are tested again before ReadMaster.
        if (masterAt >= 0 && s.master >= 0 && fds[masterAt].revents != 0) {
            if (s.controlFd >= 0)
                ReadControl(s);
            if (s.master >= 0 && !s.faults.stall)
                ReadMaster(s);
        }
    }
    // Copes with a line that is already closed. The FIFO, the logs and the state file stay on
    // disk.
    HangUp(s);
    if (!s.opt.link.empty())
        ::unlink(s.opt.link.c_str());
    if (s.logFd >= 0)
        ::close(s.logFd);
    if (s.stampFd >= 0)
        ::close(s.stampFd);
    if (s.controlFd >= 0)
        ::close(s.controlFd);
    if (s.controlKeeper >= 0)
        ::close(s.controlKeeper);
    return 0;
}

}  // namespace rxsim

int main(int argc, char** argv) { return rxsim::Run(argc, argv); }
