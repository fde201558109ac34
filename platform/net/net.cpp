// TCP listeners on Qt's QTcpServer and QTcpSocket, on the UI thread. See
// platform/net.h for the contract.
#include "platform/net.h"

#include "platform/thread/uithread.h"
#include "platform/utility.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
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

enum : unsigned {
    DUE_CONNECTED = 1u << 0,
    DUE_DATA = 1u << 1,
    DUE_WRITTEN = 1u << 2,
    DUE_CLOSED = 1u << 3,
};

struct Connection {
    int listener = 0;
    QPointer<QTcpSocket> socket;
    unsigned due = 0;
    double lastInput = 0.0;
    double lastOutputMove = 0.0;
    bool closing = false;
    // The output has piled up past a quarter of its bound since it was last
    // empty: its going out is worth an event.
    bool piledUp = false;
};

struct Listener {
    std::unique_ptr<QTcpServer> server;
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
    std::map<int, Listener> listeners;
    std::map<int, Connection> connections;
    std::map<int, Ticker> tickers;
    std::unique_ptr<QTimer> retry;
};

Net& net()
{
    static Net n;
    return n;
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
        // The handler may close the connection or the listener: look again
        // before each event.
        const auto stillThere = [&] { return n.connections.count(handle) != 0; };
        if ((due & DUE_CONNECTED) != 0 && stillThere())
            cb(listenerHandle, handle, NET_EVENT_CONNECTED, data);
        if ((due & DUE_DATA) != 0 && stillThere())
            cb(listenerHandle, handle, NET_EVENT_DATA, data);
        if ((due & DUE_WRITTEN) != 0 && stillThere())
            cb(listenerHandle, handle, NET_EVENT_WRITTEN, data);
        if ((due & DUE_CLOSED) != 0 && stillThere()) {
            cb(listenerHandle, handle, NET_EVENT_CLOSED, data);
            auto gone = n.connections.find(handle);
            if (gone != n.connections.end()) {
                if (gone->second.socket)
                    gone->second.socket->deleteLater();
                n.connections.erase(gone);
            }
        }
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

// The socket goes with its handle; a deferred delete, since Qt may be in
// one of its signals.
void DropSocket(Connection& c)
{
    if (!c.socket)
        return;
    QTcpSocket* s = c.socket.data();
    s->disconnect();
    s->abort();
    s->deleteLater();
    c.socket.clear();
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
        if (c.listener != listenerHandle || !c.socket || (c.due & DUE_CLOSED) != 0)
            continue;
        const bool stalled =
            c.socket->bytesToWrite() > 0 && now - c.lastOutputMove > limits.stallSeconds;
        const bool idle = limits.idleSeconds > 0.0 && now - c.lastInput > limits.idleSeconds;
        if (stalled || idle) {
            DropSocket(c);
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
    while (QTcpSocket* socket = li->second.server->nextPendingConnection()) {
        const int handle = n.nextHandle++;
        socket->setReadBufferSize(li->second.limits.maxInput);
        Connection c;
        c.listener = listenerHandle;
        c.socket = socket;
        c.lastInput = c.lastOutputMove = Timer();
        n.connections[handle] = c;
        QObject::connect(socket, &QTcpSocket::readyRead, [handle] {
            auto it = net().connections.find(handle);
            if (it != net().connections.end())
                it->second.lastInput = Timer();
            MarkDue(handle, DUE_DATA);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, [handle](qint64) {
            auto it = net().connections.find(handle);
            if (it == net().connections.end() || !it->second.socket)
                return;
            it->second.lastOutputMove = Timer();
            if (it->second.socket->bytesToWrite() == 0 && std::exchange(it->second.piledUp, false))
                MarkDue(handle, DUE_WRITTEN);
        });
        QObject::connect(socket, &QTcpSocket::disconnected,
                         [handle] { MarkDue(handle, DUE_CLOSED); });
        QObject::connect(socket, &QTcpSocket::errorOccurred,
                         [handle](QAbstractSocket::SocketError) { MarkDue(handle, DUE_CLOSED); });
        MarkDue(handle, DUE_CONNECTED);
        // Bytes may have come with the connection itself.
        if (socket->bytesAvailable() > 0)
            MarkDue(handle, DUE_DATA);
    }
}

bool ParseAddress(std::string_view address, QHostAddress& out)
{
    const QString text = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    if (text.compare("localhost", Qt::CaseInsensitive) == 0) {
        out = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    QString bare = text;
    if (bare.startsWith('[') && bare.endsWith(']'))
        bare = bare.mid(1, bare.size() - 2);
    return out.setAddress(bare);
}

Connection* Find(int connection)
{
    auto it = net().connections.find(connection);
    if (it == net().connections.end() || !it->second.socket || it->second.closing)
        return nullptr;
    return &it->second;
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
    QHostAddress host;
    if (!ParseAddress(address, host))
        return NET_ERR_BAD_ADDRESS;
    if (port < 0 || port > 65535)
        return NET_ERR_LISTEN_FAILED;
    Net& n = net();
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(host, static_cast<quint16>(port)))
        return server->serverError() == QAbstractSocket::AddressInUseError ? NET_ERR_ADDRESS_IN_USE
                                                                           : NET_ERR_LISTEN_FAILED;
    const int handle = n.nextHandle++;
    Listener& l = n.listeners[handle];
    l.server = std::move(server);
    l.limits = limits;
    l.callback = callback;
    l.data = callbackData;
    QObject::connect(l.server.get(), &QTcpServer::newConnection, [handle] { Accept(handle); });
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
    return static_cast<int>(it->second.server->serverPort());
}

int NetCloseListener(int listener)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Net& n = net();
    const auto it = n.listeners.find(listener);
    if (it == n.listeners.end())
        return NET_ERR_BAD_HANDLE;
    for (auto c = n.connections.begin(); c != n.connections.end();) {
        if (c->second.listener == listener) {
            DropSocket(c->second);
            c = n.connections.erase(c);
        } else {
            ++c;
        }
    }
    it->second.server->close();
    n.listeners.erase(it);
    return 0;
}

int NetRead(int connection, std::span<char> buffer)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Connection* c = Find(connection);
    if (c == nullptr)
        return NET_ERR_BAD_HANDLE;
    const qint64 got = c->socket->read(buffer.data(), static_cast<qint64>(buffer.size()));
    return got < 0 ? 0 : static_cast<int>(got);
}

int NetWrite(int connection, std::string_view bytes)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Connection* c = Find(connection);
    if (c == nullptr)
        return NET_ERR_BAD_HANDLE;
    const auto li = net().listeners.find(c->listener);
    const qint64 bound = li == net().listeners.end() ? 0 : li->second.limits.maxOutput;
    if (c->socket->bytesToWrite() + static_cast<qint64>(bytes.size()) > bound)
        return NET_ERR_OUTPUT_FULL;
    if (c->socket->bytesToWrite() == 0)
        c->lastOutputMove = Timer();
    const qint64 put = c->socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (c->socket->bytesToWrite() > bound / 4)
        c->piledUp = true;
    return put < 0 ? NET_ERR_CLOSED : static_cast<int>(put);
}

int NetPendingOutput(int connection)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Connection* c = Find(connection);
    return c == nullptr ? NET_ERR_BAD_HANDLE : static_cast<int>(c->socket->bytesToWrite());
}

int NetCallAgain(int connection)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    if (Find(connection) == nullptr)
        return NET_ERR_BAD_HANDLE;
    MarkDue(connection, DUE_DATA);
    return 0;
}

int NetPeerName(int connection, std::string& name)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Connection* c = Find(connection);
    if (c == nullptr)
        return NET_ERR_BAD_HANDLE;
    QHostAddress a = c->socket->peerAddress();
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped)
        a = QHostAddress(v4);
    const QString host =
        a.protocol() == QAbstractSocket::IPv6Protocol ? "[" + a.toString() + "]" : a.toString();
    name = (host + ":" + QString::number(c->socket->peerPort())).toStdString();
    return 0;
}

int NetCloseConnection(int connection)
{
    if (!rtthread::UiThreadOnly(__func__))
        return NET_ERR_NOT_INITIALIZED;
    Net& n = net();
    auto it = n.connections.find(connection);
    if (it == n.connections.end())
        return NET_ERR_BAD_HANDLE;
    if (QTcpSocket* s = it->second.socket.data()) {
        s->disconnect();
        // What is queued still goes out; a peer that takes nothing loses
        // it after the grace time.
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        s->disconnectFromHost();
        if (s->state() == QAbstractSocket::UnconnectedState)
            s->deleteLater();
        else
            QTimer::singleShot(CLOSE_GRACE_MS, s, [s] {
                s->abort();
                s->deleteLater();
            });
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
