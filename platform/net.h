// Network run-time: TCP listeners and their connections, addressed by
// integer handles, event-driven from the UI thread's event loop, and a
// ticker for the services built on them.
//
// Threads: UI thread only, like the run-time's UI functions (a call from
// another thread stops test builds). Nothing here blocks: reads take what
// has arrived, writes queue within a bound.
//
// Events are delivered only from the top of RunUserInterface's loop, never
// from inside a wait, a serial read on the UI thread or a popup's loop:
// a service's handler may therefore start a controller exchange, and no
// handler ever runs in the middle of a callback. Events that come while the
// UI thread is inside such a wait are held and delivered when it returns.
//
// Bounds, per listener: input waiting to be read (the socket stops reading
// beyond it, so a flooding client is slowed by TCP itself), output waiting
// to be sent (NetWrite refuses more), a connection whose output has not
// moved for stallSeconds is closed, and one that has sent nothing for
// idleSeconds (when set) is closed.
#pragma once

#include <span>
#include <string>
#include <string_view>

enum {
    NET_EVENT_CONNECTED = 1,  // a new connection (its handle in `connection`)
    NET_EVENT_DATA = 2,       // bytes have arrived: NetRead them
    NET_EVENT_WRITTEN =
        3,  // output that had piled up (past a quarter of its bound) has all gone out
    NET_EVENT_CLOSED = 4,  // the peer closed, or a bound closed it; the handle is gone after
};

// Errors (negative) of this module.
enum {
    NET_ERR_NOT_INITIALIZED = -401,  // no run-time, or not the UI thread
    NET_ERR_BAD_ADDRESS = -402,      // the listen address is not an IP address or "localhost"
    NET_ERR_ADDRESS_IN_USE = -403,
    NET_ERR_LISTEN_FAILED = -404,  // the system refused for another reason (permissions)
    NET_ERR_BAD_HANDLE = -405,
    NET_ERR_OUTPUT_FULL = -406,  // the connection's output bound would be passed
    NET_ERR_CLOSED = -407,       // the connection is closing
};
const char* GetNetErrorString(int status);

struct NetLimits {
    int maxInput = 64 * 1024;
    int maxOutput = 64 * 1024;
    double stallSeconds = 10.0;
    double idleSeconds = 0.0;  // 0: an idle connection stays
};

using NetCallbackPtr = void (*)(int listener, int connection, int event, void* callbackData);

// Listens on address:port (port 0: the system picks one, see
// NetListenerPort). Returns a listener handle, or a negative status.
int NetListen(std::string_view address, int port, const NetLimits& limits, NetCallbackPtr callback,
              void* callbackData);
int NetListenerPort(int listener);
// Stops listening and drops every connection of the listener at once,
// without events.
int NetCloseListener(int listener);

// Takes up to buffer.size() bytes that have arrived; 0 when none are there.
int NetRead(int connection, std::span<char> buffer);
// Queues all the bytes, or none: NET_ERR_OUTPUT_FULL when the output
// waiting would pass the bound. Returns the count queued.
int NetWrite(int connection, std::string_view bytes);
// Bytes queued and not yet sent.
int NetPendingOutput(int connection);
// Delivers NET_EVENT_DATA for the connection again once the event loop has
// turned, for a handler that stopped with work left (its share of the UI
// thread used up) rather than keep the window waiting.
int NetCallAgain(int connection);
// "127.0.0.1:50214", or "[::1]:50214".
int NetPeerName(int connection, std::string& name);
// Sends what is queued (for a few seconds at most), then closes. The handle
// is gone at once; no event follows.
int NetCloseConnection(int connection);

using NetTickPtr = void (*)(void* callbackData);
// Calls fn every `seconds`, from the top of the main loop only (a tick that
// falls inside a wait is skipped). Returns a ticker handle.
int NetStartTicker(double seconds, NetTickPtr fn, void* callbackData);
int NetStopTicker(int ticker);
