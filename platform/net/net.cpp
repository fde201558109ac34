// TCP listeners on POSIX sockets, driven from the UI thread's event loop by
// Qt Core's socket notifiers and timers. See platform/net.h for the
// contract.
#include "platform/net.h"

#include "platform/net/socket_address.h"
#include "platform/thread/uithread.h"
#include "platform/utility.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace rtnet {
namespace {

// How often held events are tried again while the UI thread is inside a
// wait, and how often the bounds are looked at.
constexpr int RETRY_MS = 10;
constexpr int WATCH_MS = 250;
// A closing connection gets this long to send what it has queued.
constexpr int CLOSE_GRACE_MS = 3000;
constexpr int ACCEPT_REST_MS = 100;

enum : unsigned {
    DUE_CONNECTED = 1u << 0,
    DUE_DATA = 1u << 1,
    DUE_WRITTEN = 1u << 2,
    DUE_CLOSED = 1u << 3,
};

// A socket with its notifiers; the notifiers go before the descriptor they
// watch.
struct Socket {
    Fd fd;
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;

    void Close()
    {
        read.reset();
        write.reset();
        fd.Reset();
    }
    ~Socket() { Close(); }
};

struct Connection {
    int listener = 0;
    Socket socket;
    // The peer has gone (end of stream or an error): what it sent before
    // can still be read, nothing more goes out.
    bool peerGone = false;
    // Dropped by a bound or with its listener: the handle only waits for
    // its closed event.
    bool dropped = false;
    std::string input;
    std::string output;
    size_t outputSent = 0;
    std::string peer;
    unsigned due = 0;
    double lastInput = 0.0;
    double lastOutputMove = 0.0;
    // The output has piled up past a quarter of its bound since it was last
    // empty: its going out is worth an event.
    bool piledUp = false;

    size_t Pending() const { return output.size() - outputSent; }
};

// A connection its owner has closed, sending what was left.
struct Lingering {
    Socket socket;
    std::string output;
    size_t outputSent = 0;
};

struct Listener {
    Socket socket;
    NetLimits limits;
    NetCallbackPtr callback = nullptr;
    void* data = nullptr;
    std::unique_ptr<QTimer> watch;
};

struct Ticker {
    std::unique_ptr<QTimer> timer;
};

struct Net {
    int nextHandle = 1;
    int nextLingering = 1;
    std::map<int, Listener> listeners;
    std::map<int, Connection> connections;
    std::map<int, Lingering> lingering;
    std::map<int, Ticker> tickers;
    std::unique_ptr<QTimer> retry;
};

Net& net()
{
    static Net n;
    return n;
}

std::unique_ptr<QSocketNotifier> Notifier(int fd, QSocketNotifier::Type type,
                                          std::function<void()> activated)
{
    auto notifier = std::make_unique<QSocketNotifier>(fd, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, std::move(activated));
    return notifier;
}

void ScheduleDelivery();

void Deliver()
{
    Net& n = net();
    if (!rtthread::AtMainLoopTop()) {
        ScheduleDelivery();
        return;
    }
    std::vector<int> handles;
    for (const auto& [handle, c] : n.connections)
        if (c.due != 0)
            handles.push_back(handle);
    for (const int handle : handles) {
        auto it = n.connections.find(handle);
        if (it == n.connections.end())
            continue;
        const unsigned due = std::exchange(it->second.due, 0u);
        const int listenerHandle = it->second.listener;
        const auto li = n.listeners.find(listenerHandle);
        if (li == n.listeners.end())
            continue;
        const NetCallbackPtr cb = li->second.callback;
        void* data = li->second.data;
        constexpr std::pair<unsigned, int> kEvents[] = {{DUE_CONNECTED, NET_EVENT_CONNECTED},
                                                        {DUE_DATA, NET_EVENT_DATA},
                                                        {DUE_WRITTEN, NET_EVENT_WRITTEN},
                                                        {DUE_CLOSED, NET_EVENT_CLOSED}};
        // The handler may close the connection or the listener: look again
        // before each event.
        for (const auto& [bit, event] : kEvents)
            if ((due & bit) != 0 && n.connections.count(handle) != 0)
                cb(listenerHandle, handle, event, data);
        if ((due & DUE_CLOSED) != 0)
            n.connections.erase(handle);
    }
}

void ScheduleDelivery()
{
    Net& n = net();
    if (!n.retry) {
        n.retry = std::make_unique<QTimer>();
        n.retry->setSingleShot(true);
        QObject::connect(n.retry.get(), &QTimer::timeout, [] { Deliver(); });
    }
    if (!n.retry->isActive())
        n.retry->start(rtthread::AtMainLoopTop() ? 0 : RETRY_MS);
}

void MarkDue(int handle, unsigned what)
{
    auto it = net().connections.find(handle);
    if (it == net().connections.end())
        return;
    // Nothing more of a connection that has closed.
    if ((it->second.due & DUE_CLOSED) != 0)
        return;
    it->second.due |= what;
    ScheduleDelivery();
}

// The peer has closed or the socket failed. Called from the socket's own
// notifiers, so they are only switched off here; the socket goes with the
// handle after the closed event.
void PeerGone(int handle, Connection& c)
{
    c.peerGone = true;
    c.output.clear();
    c.outputSent = 0;
    if (c.socket.read)
        c.socket.read->setEnabled(false);
    if (c.socket.write)
        c.socket.write->setEnabled(false);
    MarkDue(handle, DUE_CLOSED);
}

// Takes what has arrived, up to the input bound; at the bound the socket is
// no longer read, and the peer's sending stops on a full TCP window.
void ReadSocket(int handle)
{
    auto it = net().connections.find(handle);
    if (it == net().connections.end())
        return;
    Connection& c = it->second;
    const auto li = net().listeners.find(c.listener);
    if (li == net().listeners.end() || c.peerGone || !c.socket.fd.Valid())
        return;
    const size_t bound = static_cast<size_t>(std::max(1, li->second.limits.maxInput));
    bool got = false;
    bool gone = false;
    std::array<char, 16384> chunk{};
    while (c.input.size() < bound) {
        const size_t room = std::min(chunk.size(), bound - c.input.size());
        const ssize_t r = recv(c.socket.fd.Get(), chunk.data(), room, 0);
        if (r > 0) {
            c.input.append(chunk.data(), static_cast<size_t>(r));
            got = true;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        gone = !(r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    if (got) {
        c.lastInput = Timer();
        MarkDue(handle, DUE_DATA);
    }
    if (gone)
        PeerGone(handle, c);
    else if (c.input.size() >= bound)
        c.socket.read->setEnabled(false);
}

// Sends what the socket takes now. Returns false when the socket failed.
bool Send(int fd, const std::string& output, size_t& sent, bool& moved)
{
    moved = false;
    while (sent < output.size()) {
        const ssize_t w = send(fd, output.data() + sent, output.size() - sent, MSG_NOSIGNAL);
        if (w > 0) {
            sent += static_cast<size_t>(w);
            moved = true;
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        return w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void WriteSocket(int handle)
{
    auto it = net().connections.find(handle);
    if (it == net().connections.end())
        return;
    Connection& c = it->second;
    if (c.peerGone || !c.socket.fd.Valid())
        return;
    bool moved = false;
    if (!Send(c.socket.fd.Get(), c.output, c.outputSent, moved)) {
        PeerGone(handle, c);
        return;
    }
    if (moved)
        c.lastOutputMove = Timer();
    if (c.Pending() > 0) {
        // Output that keeps coming never empties the queue: what has gone
        // is dropped from its front once it is half of it.
        if (c.outputSent >= c.output.size() / 2) {
            c.output.erase(0, c.outputSent);
            c.outputSent = 0;
        }
        return;
    }
    c.output.clear();
    c.outputSent = 0;
    c.socket.write->setEnabled(false);
    if (std::exchange(c.piledUp, false))
        MarkDue(handle, DUE_WRITTEN);
}

// Not from the connection's own notifiers: the socket closes at once, so
// the peer sees it without waiting for the event.
void Drop(Connection& c)
{
    c.dropped = true;
    c.socket.Close();
}

void Watch(int listenerHandle)
{
    Net& n = net();
    const auto li = n.listeners.find(listenerHandle);
    if (li == n.listeners.end())
        return;
    const NetLimits& limits = li->second.limits;
    const double now = Timer();
    for (auto& [handle, c] : n.connections) {
        if (c.listener != listenerHandle || c.dropped || c.peerGone || (c.due & DUE_CLOSED) != 0)
            continue;
        const bool stalled = c.Pending() > 0 && now - c.lastOutputMove > limits.stallSeconds;
        const bool idle = limits.idleSeconds > 0.0 && now - c.lastInput > limits.idleSeconds;
        if (stalled || idle) {
            Drop(c);
            MarkDue(handle, DUE_CLOSED);
        }
    }
}

void Accept(int listenerHandle)
{
    Net& n = net();
    const auto li = n.listeners.find(listenerHandle);
    if (li == n.listeners.end())
        return;
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(li->second.socket.fd.Get(), reinterpret_cast<sockaddr*>(&peer),
                               &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors: the waiting connection would wake the
            // notifier at once again, so it rests a while.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                li->second.socket.read->setEnabled(false);
                QTimer::singleShot(ACCEPT_REST_MS, [listenerHandle] {
                    const auto l = net().listeners.find(listenerHandle);
                    if (l != net().listeners.end())
                        l->second.socket.read->setEnabled(true);
                });
            }
            return;
        }
        const int handle = n.nextHandle++;
        Connection& c = n.connections[handle];
        c.listener = listenerHandle;
        c.socket.fd.Reset(fd);
        c.peer = PeerName(peer);
        c.lastInput = c.lastOutputMove = Timer();
        c.socket.read = Notifier(fd, QSocketNotifier::Read, [handle] { ReadSocket(handle); });
        c.socket.write = Notifier(fd, QSocketNotifier::Write, [handle] { WriteSocket(handle); });
        c.socket.write->setEnabled(false);
        MarkDue(handle, DUE_CONNECTED);
    }
}

// A lingering socket is done with: it goes once its notifier has returned.
void EndLingering(int key)
{
    QTimer::singleShot(0, [key] { net().lingering.erase(key); });
}

void WriteLingering(int key)
{
    auto it = net().lingering.find(key);
    if (it == net().lingering.end())
        return;
    Lingering& l = it->second;
    bool moved = false;
    if (!Send(l.socket.fd.Get(), l.output, l.outputSent, moved) ||
        l.outputSent == l.output.size()) {
        l.socket.write->setEnabled(false);
        EndLingering(key);
    }
}

// What `use` returns for a connection that is still the owner's, called on
// the UI thread; `function` names the public call for UiThreadOnly.
template <typename Use>
int OnConnection(const char* function, int connection, Use use)
{
    if (!rtthread::UiThreadOnly(function))
        return NET_ERR_NOT_INITIALIZED;
    auto it = net().connections.find(connection);
    if (it == net().connections.end() || it->second.dropped)
        return NET_ERR_BAD_HANDLE;
    return use(it->second);
}

}  // namespace
}  // namespace rtnet

using namespace rtnet;

const char* GetNetErrorString(int status)
{
    switch (status) {
    case NET_ERR_NOT_INITIALIZED: return "The network run-time is not available here.";
    case NET_ERR_BAD_ADDRESS: return "The listen address is not an IP address.";
    case NET_ERR_ADDRESS_IN_USE: return "The port is already in use on that address.";
    case NET_ERR_LISTEN_FAILED: return "The system refused to listen on that address and port.";
    case NET_ERR_BAD_HANDLE: return "No such listener or connection.";
    case NET_ERR_OUTPUT_FULL: return "The connection's output is full.";
    case NET_ERR_CLOSED: return "The connection is closing.";
    default: return "Unknown network error.";
    }
}

int NetListen(std::string_view address, int port, const NetLimits& limits, NetCallbackPtr callback,
              void* callbackData)
{
    if (!rtthread::UiThreadOnly(__func__) || callback == nullptr)
        return NET_ERR_NOT_INITIALIZED;
    ListenAddress host;
    if (!ParseListenAddress(address, port, host))
        return NET_ERR_BAD_ADDRESS;
    if (port < 0 || port > 65535)
        return NET_ERR_LISTEN_FAILED;
    const int fd = OpenListener(host);
    if (fd < 0)
        return fd;
    Net& n = net();
    const int handle = n.nextHandle++;
    Listener& l = n.listeners[handle];
    l.socket.fd.Reset(fd);
    l.limits = limits;
    l.callback = callback;
    l.data = callbackData;
    l.socket.read = Notifier(fd, QSocketNotifier::Read, [handle] { Accept(handle); });
    l.watch = std::make_unique<QTimer>();
    QObject::connect(l.watch.get(), &QTimer::timeout, [handle] { Watch(handle); });
    l.watch->start(WATCH_MS);
    return handle;
}

int NetListenerPort(int listener)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    const auto it = net().listeners.find(listener);
    if (it == net().listeners.end())
        return NET_ERR_BAD_HANDLE;
    return std::max(0, BoundPort(it->second.socket.fd.Get()));
}

int NetCloseListener(int listener)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Net& n = net();
    const auto it = n.listeners.find(listener);
    if (it == n.listeners.end())
        return NET_ERR_BAD_HANDLE;
    std::erase_if(n.connections,
                  [listener](const auto& c) { return c.second.listener == listener; });
    n.listeners.erase(it);
    return 0;
}

int NetRead(int connection, std::span<char> buffer)
{
    return OnConnection(__func__, connection, [buffer](Connection& c) {
        const size_t got = std::min(buffer.size(), c.input.size());
        std::copy_n(c.input.data(), got, buffer.data());
        c.input.erase(0, got);
        // Below the bound again: the socket is read again.
        if (got > 0 && !c.peerGone && c.socket.read)
            c.socket.read->setEnabled(true);
        return static_cast<int>(got);
    });
}

int NetWrite(int connection, std::string_view bytes)
{
    return OnConnection(__func__, connection, [bytes](Connection& c) -> int {
        const auto li = net().listeners.find(c.listener);
        const size_t bound = li == net().listeners.end()
                                 ? 0
                                 : static_cast<size_t>(std::max(0, li->second.limits.maxOutput));
        if (c.Pending() + bytes.size() > bound)
            return NET_ERR_OUTPUT_FULL;
        if (c.peerGone)
            return NET_ERR_CLOSED;
        if (c.Pending() == 0) {
            c.lastOutputMove = Timer();
            c.output.clear();
            c.outputSent = 0;
        }
        c.output.append(bytes);
        // Sent from the event loop, as a batch of writes in one handler goes
        // out together.
        if (c.Pending() > 0)
            c.socket.write->setEnabled(true);
        if (c.Pending() > bound / 4)
            c.piledUp = true;
        return static_cast<int>(bytes.size());
    });
}

int NetPendingOutput(int connection)
{
    return OnConnection(__func__, connection,
                        [](const Connection& c) { return static_cast<int>(c.Pending()); });
}

int NetCallAgain(int connection)
{
    return OnConnection(__func__, connection, [connection](Connection&) {
        MarkDue(connection, DUE_DATA);
        return 0;
    });
}

int NetPeerName(int connection, std::string& name)
{
    return OnConnection(__func__, connection, [&name](const Connection& c) {
        name = c.peer;
        return 0;
    });
}

int NetCloseConnection(int connection)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Net& n = net();
    auto it = n.connections.find(connection);
    if (it == n.connections.end())
        return NET_ERR_BAD_HANDLE;
    Connection& c = it->second;
    if (!c.dropped && !c.peerGone && c.Pending() > 0) {
        // What is queued still goes out; a peer that takes nothing loses
        // it after the grace time.
        bool moved = false;
        if (Send(c.socket.fd.Get(), c.output, c.outputSent, moved) && c.Pending() > 0) {
            const int key = n.nextLingering++;
            Lingering& l = n.lingering[key];
            l.output = std::move(c.output);
            l.outputSent = c.outputSent;
            c.socket.read.reset();
            c.socket.write.reset();
            l.socket.fd = std::move(c.socket.fd);
            l.socket.write =
                Notifier(l.socket.fd.Get(), QSocketNotifier::Write, [key] { WriteLingering(key); });
            QTimer::singleShot(CLOSE_GRACE_MS, [key] { net().lingering.erase(key); });
        }
    }
    n.connections.erase(it);
    return 0;
}

int NetStartTicker(double seconds, NetTickPtr fn, void* callbackData)
{
    if (!rtthread::UiThreadOnly(__func__) || fn == nullptr)
        return NET_ERR_NOT_INITIALIZED;
    Net& n = net();
    const int handle = n.nextHandle++;
    Ticker& t = n.tickers[handle];
    t.timer = std::make_unique<QTimer>();
    QObject::connect(t.timer.get(), &QTimer::timeout, [fn, callbackData] {
        if (rtthread::AtMainLoopTop())
            fn(callbackData);
    });
    t.timer->start(std::max(1, static_cast<int>(seconds * 1000.0)));
    return handle;
}

int NetStopTicker(int ticker)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    return net().tickers.erase(ticker) != 0 ? 0 : NET_ERR_BAD_HANDLE;
}
