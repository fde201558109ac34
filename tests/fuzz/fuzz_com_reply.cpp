// ReadComReply on whatever bytes the controller sends. Each input goes to a
// fresh pseudo-terminal (so no byte of one input can reach the next), the
// port is opened on its slave side exactly as the program opens a real port,
// and one reply is read.
//
// The read waits 3 s for each byte that does not come, so every input is
// followed by 50 bytes of filler that are neither "#" nor CR: a reply that
// has not ended by then ends as the framing error it would be with a
// chattering controller, and no input waits for a time-out.
//
// The result and replyBuffer are checked against the framing rules: at most
// five bytes before the "#", the reply ends at the first CR within 50
// characters; on success the buffer holds the characters, the CR and 0xFF
// fill; otherwise the result is the framing error.
//
// No run-time is initialised: the serial error report then shows no popup
// and the history list is not there, so nothing waits for an operator.
#include "app/state.h"
#include "link/serial.h"
#include "platform/rs232.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr int kPort = 7;
constexpr size_t kFiller = REPLY_BUFFER_SIZE;
constexpr int kStrayBytes = 5;

[[noreturn]] void Fail(const char* what, std::span<const unsigned char> sent, int got)
{
    std::fprintf(stderr, "fuzz_com_reply: %s (result %d); sent %zu bytes:", what, got, sent.size());
    for (const unsigned char c : sent)
        std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

// A pseudo-terminal's master side; closed with the object.
class Master {
public:
    Master()
    {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0)
            std::abort();
        std::array<char, 128> name{};
        if (ptsname_r(fd_, name.data(), name.size()) != 0)
            std::abort();
        slave_ = name.data();
    }
    ~Master() { ::close(fd_); }
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    const std::string& slave() const { return slave_; }
    void Send(std::span<const unsigned char> bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                std::abort();
            done += static_cast<size_t>(n);
        }
    }

private:
    int fd_ = -1;
    std::string slave_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> sent(data, data + size);
    sent.insert(sent.end(), kFiller, 'x');

    Master master;
    programState.comPort = kPort;
    if (OpenComConfig(kPort, master.slave(), 9600, NO_PARITY, 8, 1, 512, 512) != 0)
        std::abort();
    master.Send(sent);
    const int got = ReadComReply(REPLY_BUFFER_SIZE);
    CloseCom(kPort);

    // What the framing rules make of the same bytes.
    size_t pos = 0;
    bool started = false;
    for (int tries = 0; tries < kStrayBytes && !started; ++tries)
        started = sent[pos++] == '#';
    if (!started) {
        if (got != RS232_ERR_FRAMING)
            Fail("no \"#\" within five bytes must be a framing error", sent, got);
        return 0;
    }
    int expected = RS232_ERR_FRAMING;
    for (int i = 0; i < REPLY_BUFFER_SIZE; ++i) {
        if (sent[pos + static_cast<size_t>(i)] == '\r') {
            expected = i;
            break;
        }
    }
    if (got != expected)
        Fail("wrong result", sent, got);
    if (got < 0)
        return 0;
    const auto n = static_cast<size_t>(got);
    if (std::memcmp(replyBuffer, sent.data() + pos, n) != 0)
        Fail("replyBuffer does not hold the reply's characters", sent, got);
    if (replyBuffer[n] != '\r')
        Fail("no CR after the reply's characters", sent, got);
    for (size_t i = n + 1; i < REPLY_BUFFER_SIZE; ++i) {
        if (replyBuffer[i] != 0xFF)
            Fail("replyBuffer not filled with 0xFF behind the CR", sent, got);
    }
    return 0;
}
