// Remote control against the simulated controller: the session listening on
// a port of the system's choice, clients that are plain non-blocking
// sockets of the test, and the run-time's main loop turning (events of the
// network run-time are delivered only from there).
#pragma once

#include "remote/remote.h"
#include "tests/common/sim_fixture.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace remotetest {

// One TCP connection to 127.0.0.1:port. Never blocks: the main loop must
// keep turning while it waits for the program.
class TcpClient {
public:
    explicit TcpClient(int port);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;
    // Hands the bytes to the system as far as it takes them now; returns
    // the count taken.
    size_t SendSome(std::string_view bytes);
    // All the bytes, running the main loop while the system's buffer is
    // full (at most `seconds`).
    bool Send(std::string_view bytes, double seconds = 5.0);
    // Lines received so far, without their LF.
    const std::vector<std::string>& Lines();
    std::string Received();
    bool Closed();
    void Close();

private:
    void Pump();
    int fd_ = -1;
    std::string buffer_;
    std::string all_;
    std::vector<std::string> lines_;
    bool closed_ = false;
};

// Runs RunUserInterface until pred() holds (true) or seconds pass (false).
bool RunLoopUntil(const std::function<bool()>& pred, double seconds);

class RemoteTest : public linktest::LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Puts settings in force with both ports picked by the system.
    void Listen(int mode, const std::string& passwordHash = {});
    int port() const { return RemoteListeningPort(); }
    // Sends one line and waits for `replies` reply lines; returns the
    // reply lines that came.
    std::vector<std::string> Ask(TcpClient& client, const std::string& line, size_t replies = 1,
                                 double seconds = 10.0);
    // The client's next error-queue entry.
    std::string NextError(TcpClient& client, double seconds = 10.0);
    // Frames the simulator received from index `from` on that start with
    // "#01E01".
    std::vector<std::string> SetpointFrames(size_t from = 0) const;
};

}  // namespace remotetest
