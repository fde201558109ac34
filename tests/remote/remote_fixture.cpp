/*
 * Drives the program's remote services from inside the test process, with one main loop serving
 * both the listener and the test's client sockets. TcpClient does no waiting of its own: Send and
 * Ask leave that to RunLoopUntil, which turns the loop until a condition holds or time runs out.
 * Lines, Received and Closed first drain the socket into the client's shared buffers. Listen comes
 * before a client is made, since the port is known only once the settings are applied.
 */
#include "tests/remote/remote_fixture.h"

#include "app/state.h"
#include "link/values.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace remotetest {

TcpClient::TcpClient(int port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A non-blocking connect may report EINPROGRESS and complete later, so that result keeps the
    // descriptor. After another error fd_ is -1, which turns sends and reads into no-ops.
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd_);
        fd_ = -1;
        closed_ = true;
    }
}

TcpClient::~TcpClient() { Close(); }

void TcpClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

size_t TcpClient::SendSome(std::string_view bytes)
{
    if (fd_ < 0)
        return 0;
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of ending the test by
    // SIGPIPE. An error counts as 0 bytes taken, like a full buffer, so Send retries until its
    // time is up.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool TcpClient::Send(std::string_view bytes, double seconds)
{
    const double until = Timer() + seconds;
    while (!bytes.empty()) {
        bytes.remove_prefix(SendSome(bytes));
        if (bytes.empty())
            break;
        if (Timer() > until || fd_ < 0)
            return false;
        RunLoopUntil([] { return false; }, 0.01);
    }
    return true;
}

void TcpClient::Pump()
{
    if (fd_ < 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            buffer_.append(buf, static_cast<size_t>(n));
            all_.append(buf, static_cast<size_t>(n));
            continue;
        }
        // 0 is the peer's orderly close; the four errno values mean that nothing has arrived yet
        // or the connection is still being made.
        if (n == 0 ||
            (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS && errno != ENOTCONN))
            closed_ = true;
        break;
    }
    // An unfinished line stays in buffer_: "ab\ncd" yields "ab" and keeps "cd" for the next call.
    size_t end = 0;
    while ((end = buffer_.find('\n')) != std::string::npos) {
        lines_.push_back(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
    }
}

const std::vector<std::string>& TcpClient::Lines()
{
    Pump();
    return lines_;
}

std::string TcpClient::Received()
{
    Pump();
    return all_;
}

bool TcpClient::Closed()
{
    Pump();
    return closed_;
}

bool RunLoopUntil(const std::function<bool()>& pred, double seconds)
{
    if (pred())
        return true;
    bool met = false;
    const double until = Timer() + seconds;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The condition is looked at before the clock, so one that has come true by the last tick
        // still counts as met.
        if (pred()) {
            met = true;
            QuitUserInterface(0);
        } else if (Timer() > until) {
            QuitUserInterface(0);
        }
    });
    look.start();
    RunUserInterface();
    return met;
}

void RemoteTest::SetUp()
{
    LinkTest::SetUp();
    // A fatal assertion in the base only returns from the base's SetUp, so it has to be checked
    // for here.
    if (HasFatalFailure())
        return;
    // Ready as a start-up retrieval leaves the program: the values read.
    ASSERT_EQ(ReadControllerValues(), 2);
    testutil::PumpEvents(20);
    programState.monitorState = 1;
}

void RemoteTest::TearDown()
{
    StopRemoteServices();
    LinkTest::TearDown();
}

void RemoteTest::Listen(int mode, const std::string& passwordHash)
{
    RemoteSettings s;
    s.mode = mode;
    s.port = 0;
    s.metrics = 1;
    s.metricsPort = 0;
    s.passwordHash = passwordHash;
    ASSERT_EQ(ApplyRemoteSettings(s), 0);
    if (mode != REMOTE_OFF) {
        ASSERT_GT(RemoteListeningPort(), 0);
    }
    ASSERT_GT(MetricsListeningPort(), 0);
}

std::vector<std::string> RemoteTest::Ask(TcpClient& client, const std::string& line, size_t replies,
                                         double seconds)
{
    // Lines already held are not replies to this one: with 3 held and 2 replies wanted, the wait
    // is for 5 and the result starts at index 3.
    const size_t before = client.Lines().size();
    EXPECT_TRUE(client.Send(line + "\n")) << line;
    RunLoopUntil([&] { return client.Lines().size() >= before + replies; }, seconds);
    const std::vector<std::string>& all = client.Lines();
    return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
}

std::string RemoteTest::NextError(TcpClient& client, double seconds)
{
    const std::vector<std::string> got = Ask(client, "SYST:ERR?", 1, seconds);
    return got.empty() ? std::string("(no reply)") : got.back();
}

std::vector<std::string> RemoteTest::SetpointFrames(size_t from) const
{
    std::vector<std::string> out;
    // Works on one copy of the frames; the cut below drops the closing CR, so "#01E01 034.0C\r"
    // comes out as "#01E01 034.0C".
    const std::vector<std::string> frames = sim->Frames();
    for (size_t i = from; i < frames.size(); ++i)
        if (frames[i].rfind("#01E01", 0) == 0)
            out.push_back(frames[i].substr(0, frames[i].size() - 1));
    return out;
}

}  // namespace remotetest
