// The network run-time below the services: which listen addresses it takes,
// how it names a peer, how it holds a client that sends faster than the
// handler reads, and that a connection closed with output queued still
// hands all of it over before the close.
#include "tests/remote/remote_fixture.h"

#include "platform/net.h"
#include "platform/util/unique_fd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace remotetest {
namespace {

using NetRuntime = RemoteTest;

// What a listener's events were, for handlers that only note them.
struct Seen {
    // Connection handles in the order they were accepted; the tests wait for the first and then
    // use it to read, write or close.
    std::vector<int> connected;
    int dataEvents = 0;
    int closed = 0;
    std::string peer;
};

// The data pointer is the Seen given to NetListen, so that object has to outlive the listener.
// Data events are counted but never read, which is what lets input pile up in the test of the
// input bound.
void NoteEvent(int, int connection, int event, void* data)
{
    Seen& seen = *static_cast<Seen*>(data);
    if (event == NET_EVENT_CONNECTED) {
        seen.connected.push_back(connection);
        NetPeerName(connection, seen.peer);
    } else if (event == NET_EVENT_DATA) {
        ++seen.dataEvents;
    } else if (event == NET_EVENT_CLOSED) {
        ++seen.closed;
    }
}

// A raw client socket of either family on the loopback address.
class RawClient {
public:
    // Starts a connection without waiting for it, so the test can go on to run the loop that
    // accepts it. Callers wait for the connected event before they use the server's side.
    RawClient(int family, int port, int receiveBuffer = 0)
    {
        fd_.Reset(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd_.Valid())
            return;
        // Set before connect because TCP settles its window scaling in the handshake; a small
        // buffer set later would not hold the window down in the same way.
        if (receiveBuffer > 0)
            ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_storage a{};
        socklen_t length = 0;
        if (family == AF_INET) {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            v4.sin_port = htons(static_cast<uint16_t>(port));
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            std::memcpy(&a, &v4, sizeof v4);
            length = sizeof v4;
        } else {
            sockaddr_in6 v6{};
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(static_cast<uint16_t>(port));
            v6.sin6_addr = in6addr_loopback;
            std::memcpy(&a, &v6, sizeof v6);
            length = sizeof v6;
        }
        // On a non-blocking socket EINPROGRESS means the connection is under way; any other error
        // drops the socket.
        if (::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&a), length) != 0 &&
            errno != EINPROGRESS)
            fd_.Reset();
    }
    int fd() const { return fd_.Get(); }
    // The port the system gave this end, which is the one the server should see in the peer's
    // name.
    int LocalPort() const
    {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&a), &length);
        return a.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port)
                                      : ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    }
    // Reads what has come; false once the server has closed.
    bool Pump(std::string& into)
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_.Get(), buf, sizeof buf, 0);
            if (n > 0) {
                into.append(buf, static_cast<size_t>(n));
                continue;
            }
            // Only "nothing to read now" means still open. A result of 0 is the server's orderly
            // close, and any other error, such as a reset, ends the reading too.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

private:
    rtsys::Fd fd_;
};

bool HasIpv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    // A host may hand out IPv6 sockets and still have no ::1 address, so the probe binds to it,
    // with port 0 for any free port.
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

TEST_F(NetRuntime, ListenAddressesAreReadAsTheSettingsAlwaysWere)
{
    struct Case {
        const char* address;
        bool taken;
    };
    // Numeric addresses may be short, hexadecimal or octal: 127.1, 0x7f.1 and 0177.0.0.1 all mean
    // 127.0.0.1. That is why 08 fails, 8 being no octal digit, and 4294967296 is 2^32, one more
    // than 32 bits hold. Blanks around a numeric address are dropped, but not around localhost,
    // and brackets are for IPv6 addresses, not for names.
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.1", true},
        {"0x7f.1", true},
        {"0177.0.0.1", true},
        {" 127.0.0.1\t", true},
        {"localhost", true},
        {"LocalHost", true},
        {"::1", true},
        {"[::1]", true},
        {"[ ::1 ]", true},
        {"::ffff:127.0.0.1", true},
        {"", false},
        {" localhost", false},
        {"[localhost]", false},
        {"localhost.example", false},
        {"127.0.0.256", false},
        {"08.0.0.1", false},
        {"1.2.3.4.", false},
        {"127..0.1", false},
        {"127.0.0.1:80", false},
        {"1 .2.3.4", false},
        {"4294967296", false},
        {"1::2::3", false},
    };
    Seen seen;
    for (const Case& c : cases) {
        // Port 0 lets the system choose, so no case can fail over a port that is already taken.
        const int listener = NetListen(c.address, 0, NetLimits{}, NoteEvent, &seen);
        if (c.taken) {
            // An IPv6 address may still be refused by a host without IPv6.
            EXPECT_NE(listener, NET_ERR_BAD_ADDRESS) << "'" << c.address << "'";
        } else {
            EXPECT_EQ(listener, NET_ERR_BAD_ADDRESS) << "'" << c.address << "'";
        }
        if (listener > 0)
            NetCloseListener(listener);
    }
}

TEST_F(NetRuntime, APortInUseIsReportedAsSuch)
{
    Seen seen;
    const int first = NetListen("127.0.0.1", 0, NetLimits{}, NoteEvent, &seen);
    ASSERT_GT(first, 0);
    // The first listener is still open and holds the port the system picked for it, so asking for
    // that same number has to fail.
    EXPECT_EQ(NetListen("127.0.0.1", NetListenerPort(first), NetLimits{}, NoteEvent, &seen),
              NET_ERR_ADDRESS_IN_USE);
    EXPECT_EQ(NetCloseListener(first), 0);
}

TEST_F(NetRuntime, APeerIsNamedByItsOwnAddressAndPort)
{
    struct Case {
        const char* listen;
        int family;
        const char* host;
    };
    for (const Case& c :
         {Case{"127.0.0.1", AF_INET, "127.0.0.1"}, Case{"::1", AF_INET6, "[::1]"}}) {
        if (c.family == AF_INET6 && !HasIpv6Loopback())
            continue;
        // New for each round; otherwise the connection noted for IPv4 would end the wait for the
        // IPv6 one at once.
        Seen seen;
        const int listener = NetListen(c.listen, 0, NetLimits{}, NoteEvent, &seen);
        ASSERT_GT(listener, 0) << c.listen;
        RawClient client(c.family, NetListenerPort(listener));
        ASSERT_GE(client.fd(), 0);
        ASSERT_TRUE(RunLoopUntil([&] { return !seen.connected.empty(); }, 5.0)) << c.listen;
        // An IPv6 host stands in brackets so that its colons cannot be confused with the one
        // before the port, as in "[::1]:50000".
        EXPECT_EQ(seen.peer, std::string(c.host) + ":" + std::to_string(client.LocalPort()));
        NetCloseListener(listener);
    }
}

TEST_F(NetRuntime, AClientSendingFasterThanItIsReadIsHeldAtTheInputBoundAndLosesNothing)
{
    Seen seen;
    NetLimits limits;
    limits.maxInput = 4096;
    const int listener = NetListen("127.0.0.1", 0, limits, NoteEvent, &seen);
    ASSERT_GT(listener, 0);
    RawClient client(AF_INET, NetListenerPort(listener));
    ASSERT_TRUE(RunLoopUntil([&] { return !seen.connected.empty(); }, 5.0));
    const int connection = seen.connected.front();

    // The handler reads nothing: the client's sending stops once the
    // buffers on the way are full.
    std::string sent;
    int stuck = 0;
    RunLoopUntil(
        [&] {
            // The letter moves on with every 65536 bytes taken: 'a' at first, 'b' from byte 65536,
            // and 'a' again after 26 blocks. Blocks lost or out of order then show up in the final
            // comparison.
            const std::string chunk(65536, static_cast<char>('a' + sent.size() / 65536 % 26));
            const ssize_t n = ::send(client.fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n > 0) {
                sent.append(chunk, 0, static_cast<size_t>(n));
                stuck = 0;
            }
            // One failed send may only mean that the loop has not caught up yet. It takes 51 in a
            // row to count as held, and any byte taken starts the count again.
            return n <= 0 && ++stuck > 50;
        },
        20.0);
    ASSERT_GT(stuck, 50) << "the client was never held back (" << sent.size() << " bytes taken)";
    EXPECT_LT(sent.size(), 64u * 1024 * 1024);
    // Far larger than the 4096-byte bound, so the size of the first read is set by what was
    // waiting and not by this buffer.
    std::vector<char> buffer(1024 * 1024);
    EXPECT_EQ(NetRead(connection, buffer), limits.maxInput) << "more than the bound waited";

    // Taking what waits lets the rest come, in order and whole.
    std::string got(buffer.data(), static_cast<size_t>(limits.maxInput));
    const bool all = RunLoopUntil(
        [&] {
            // Reads until nothing waits, then returns to the loop so that the next bytes can come
            // in; one pass cannot fetch everything, as no more than the bound is held at a time.
            for (int n; (n = NetRead(connection, buffer)) > 0;)
                got.append(buffer.data(), static_cast<size_t>(n));
            return got.size() >= sent.size();
        },
        20.0);
    EXPECT_TRUE(all) << got.size() << " of " << sent.size();
    // Compared inside EXPECT_TRUE so that a failure does not print both long strings.
    EXPECT_TRUE(got == sent);
    NetCloseListener(listener);
}

TEST_F(NetRuntime, AConnectionClosedWithOutputQueuedSendsAllOfItThenCloses)
{
    Seen seen;
    NetLimits limits;
    limits.maxOutput = 4 * 1024 * 1024;
    const int listener = NetListen("127.0.0.1", 0, limits, NoteEvent, &seen);
    ASSERT_GT(listener, 0);
    // A small receive window, so most of the output is still queued here
    // when the connection is closed.
    RawClient client(AF_INET, NetListenerPort(listener), 4096);
    ASSERT_TRUE(RunLoopUntil([&] { return !seen.connected.empty(); }, 5.0));
    const int connection = seen.connected.front();
    std::string out;
    // Numbered lines make every part of the output different, so a gap or a repeat cannot go
    // unnoticed. The last line is then cut to make exactly 4194304 bytes.
    for (int i = 0; out.size() < static_cast<size_t>(limits.maxOutput); ++i)
        out += "line " + std::to_string(i) + "\n";
    out.resize(static_cast<size_t>(limits.maxOutput));
    ASSERT_EQ(NetWrite(connection, out), limits.maxOutput);
    // The bound itself was accepted in full just before; a single byte more is refused.
    EXPECT_EQ(NetWrite(connection, "x"), NET_ERR_OUTPUT_FULL);
    ASSERT_EQ(NetCloseConnection(connection), 0);
    EXPECT_EQ(NetPendingOutput(connection), NET_ERR_BAD_HANDLE) << "the handle is gone at once";

    std::string got;
    // Each turn of the loop empties the client's small buffer, which opens the window for more of
    // the queued output. Pump returns false only at the close, so the wait ends when the server
    // has finished.
    const bool closed = RunLoopUntil([&] { return !client.Pump(got); }, 10.0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(got.size(), out.size());
    EXPECT_TRUE(got == out);
    EXPECT_EQ(seen.closed, 0) << "no event after the owner's own close";
    NetCloseListener(listener);
}

}  // namespace
}  // namespace remotetest
