// The remote-control listener and its clients: lines in, commands run in
// order, replies out, under the bounds that keep a bad client from the
// window: a line longer than SCPI_MAX_LINE is dropped with -363, a client
// whose replies pile up unread is not read from until they go out (and is
// dropped by the network run-time when they never do), and each turn of
// work is cut short after a few milliseconds so the window's own events
// come between.
#include "remote/remote.h"

#include "app/state.h"
#include "history/Histbuf.h"
#include "link/linkstate.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/net.h"
#include "platform/threadpool.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "remote/between_readings.h"
#include "remote/program_commands.h"
#include "remote/session.h"
#include "ui/launchexe.h"

#include <sodium.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace {

constexpr double TICK_S = 0.2;
// The least time between two controller exchanges made for clients on the
// UI thread.
constexpr double EXCHANGE_SPACING_S = 0.25;
// One turn of work for a client: this long at most, then the event loop.
constexpr double TURN_S = 0.005;
// The bound of a client's replies waiting to go out; past a quarter of it
// the client's commands wait until they have gone (the network run-time's
// NET_EVENT_WRITTEN says when).
constexpr int OUTPUT_BOUND = 64 * 1024;
constexpr int OUTPUT_PAUSE = OUTPUT_BOUND / 4;
constexpr size_t READ_CHUNK = 4096;
// Connection lines in the history at most per minute; the rest are counted.
constexpr int CONNECTION_LINES_PER_MINUTE = 20;
// A wrong password costs the client this long before its next command.
constexpr double WRONG_PASSWORD_PAUSE_S = 1.0;

// The panel's setpoint entry, which SYSTem:RWLock dims.
constexpr std::array LOCKED_CONTROLS{
    MAIN_PRESET_15,      MAIN_PRESET_14,         MAIN_PRESET_13, MAIN_PRESET_12,
    MAIN_PRESET_11,      MAIN_PRESET_10,         MAIN_PRESET_9,  MAIN_PRESET_8,
    MAIN_PRESET_7,       MAIN_PRESET_6,          MAIN_SETPOINT,  MAIN_KNOB,
    MAIN_CELSIUS_ONLY_1, MAIN_FAHRENHEIT_ONLY_1, MAIN_FINE_DOWN, MAIN_FINE_UP,
};

struct Session {
    RemoteSettings settings;
    int listener = 0;
    int ticker = 0;
    std::map<int, RemoteClient> clients;
    int holder = 0;  // connection in control, 0 nobody
    bool locked = false;
    double nextExchange = 0.0;
    double minuteStart = 0.0;
    int connectionLines = 0;
    int unlistedConnections = 0;
    // The password check off the UI thread: one at a time.
    std::thread verifier;
    std::atomic<bool> stopping{false};

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // An end without the quit (the display gone) must not leave a check
    // running into the program's exit.
    ~Session()
    {
        stopping = true;
        if (verifier.joinable())
            verifier.join();
    }
};

Session& session()
{
    static Session s;
    return s;
}

void ShowStatusNote()
{
    Session& s = session();
    std::string note;
    if (s.listener > 0) {
        const auto it = s.clients.find(s.holder);
        if (it != s.clients.end())
            note = "remote: " + it->second.peer + (s.locked ? " (panel locked)" : "");
        else
            note = std::string("remote: ") + (s.settings.mode == REMOTE_FULL ? "on" : "read-only");
    }
    SetLinkStatusNote(note);
}

void SetLocked(bool locked)
{
    Session& s = session();
    s.locked = locked;
    // During a run the run's own look keeps them dimmed.
    if (mainPanel <= 0 || programState.monitorState.load() != 1)
        return;
    for (const int control : LOCKED_CONTROLS)
        SetCtrlAttribute(mainPanel, control, ATTR_DIMMED, locked ? 1 : 0);
}

void LogConnection(const std::string& text)
{
    Session& s = session();
    const double now = Timer();
    if (now - s.minuteStart >= 60.0) {
        if (s.unlistedConnections > 0)
            SendStat(HIST_INFO,
                     "Remote: " + std::to_string(s.unlistedConnections) +
                         " more connections and departures in the last minute",
                     0, 0);
        s.minuteStart = now;
        s.connectionLines = 0;
        s.unlistedConnections = 0;
    }
    if (s.connectionLines++ < CONNECTION_LINES_PER_MINUTE)
        SendStat(HIST_INFO, text, 0, 0);
    else
        ++s.unlistedConnections;
}

void Drop(int connection, bool byPeer);

// Sends the finished line's replies; false when the client had to go.
bool EndLine(RemoteClient& c)
{
    if (!c.replyStarted)
        return true;
    c.reply.push_back('\n');
    const int put = NetWrite(c.connection, c.reply);
    c.reply.clear();
    c.replyStarted = false;
    return put >= 0;
}

// Takes what the client has sent (one chunk) into its waiting commands.
bool ReadSome(RemoteClient& c)
{
    std::array<char, READ_CHUNK> buf{};
    const int got = NetRead(c.connection, buf);
    if (got <= 0)
        return false;
    std::vector<ScpiLineBuffer::Item> items;
    c.lines.Feed(std::string_view(buf.data(), static_cast<size_t>(got)), items);
    for (ScpiLineBuffer::Item& item : items) {
        if (item.overrun) {
            ScpiCommand end;
            end.error = SCPI_ERR_INPUT_OVERRUN;
            c.waiting.push_back(end);
            continue;
        }
        for (ScpiCommand& cmd : ParseScpiLine(item.line))
            c.waiting.push_back(std::move(cmd));
        c.waiting.push_back(ScpiCommand{});
    }
    return true;
}

// Runs the client's commands for one turn. Returns false when it had to go.
bool Serve(int connection)
{
    Session& s = session();
    const double until = Timer() + TURN_S;
    for (;;) {
        const auto it = s.clients.find(connection);
        if (it == s.clients.end())
            return false;
        RemoteClient& c = it->second;
        if (c.verifying || NetPendingOutput(connection) > OUTPUT_PAUSE)
            return true;
        if (Timer() > until) {
            // The window's own events first, then the rest.
            NetCallAgain(connection);
            return true;
        }
        if (c.waiting.empty()) {
            if (!ReadSome(c))
                return true;
            continue;
        }
        const ScpiCommand& cmd = c.waiting.front();
        if (cmd.id == SCPI_NONE) {
            if (cmd.error != 0)
                PushScpiError(c.status, cmd.error,
                              "line longer than " + std::to_string(SCPI_MAX_LINE) + " bytes");
            c.waiting.pop_front();
            if (!EndLine(c)) {
                Drop(connection, false);
                return false;
            }
            continue;
        }
        std::string part;
        if (RunRemoteCommand(c, cmd, part) == REMOTE_LATER)
            return true;
        // The command may have ended the client's session (a popup's wait
        // cannot run here, but a run's end can drop control): look again.
        const auto again = s.clients.find(connection);
        if (again == s.clients.end())
            return false;
        RemoteClient& same = again->second;
        same.waiting.pop_front();
        if (!part.empty()) {
            if (same.replyStarted)
                same.reply.push_back(';');
            same.reply += part;
            same.replyStarted = true;
        }
    }
}

void Drop(int connection, bool byPeer)
{
    Session& s = session();
    const auto it = s.clients.find(connection);
    if (it == s.clients.end())
        return;
    const std::string peer = it->second.peer;
    if (s.holder == connection) {
        s.holder = 0;
        if (s.locked)
            SetLocked(false);
    }
    s.clients.erase(it);
    if (!byPeer)
        NetCloseConnection(connection);
    LogConnection("Remote client " + peer + " left");
    ShowStatusNote();
}

void OnScpiEvent(int /*listener*/, int connection, int event, void* /*data*/)
{
    Session& s = session();
    switch (event) {
    case NET_EVENT_CONNECTED: {
        if (s.clients.size() >= static_cast<size_t>(REMOTE_MAX_CLIENTS)) {
            NetCloseConnection(connection);
            return;
        }
        RemoteClient& c = s.clients[connection];
        c.connection = connection;
        NetPeerName(connection, c.peer);
        LogConnection("Remote client " + c.peer + " connected");
        ShowStatusNote();
        return;
    }
    case NET_EVENT_DATA:
    case NET_EVENT_WRITTEN: Serve(connection); return;
    case NET_EVENT_CLOSED: Drop(connection, true); return;
    default: return;
    }
}

void Tick(void* /*data*/)
{
    Session& s = session();
    if (TakeOperatorStop() && s.holder != 0) {
        const auto it = s.clients.find(s.holder);
        s.holder = 0;
        SetLocked(false);
        SendStat(HIST_INFO,
                 "Remote control taken back at the panel" +
                     (it != s.clients.end() ? " from " + it->second.peer : std::string()),
                 0, 0);
        ShowStatusNote();
    }
    // A run's end gives the entry controls back; the lock holds.
    if (s.locked)
        SetLocked(true);
    // A setpoint queued for a run that has ended goes out now.
    if (!MonitorWorkerAlive() && RemoteSetpointQueued() && RemoteExchangeAllowedNow()) {
        float v = 0.0f;
        RemoteSetpointQueued(&v);
        programState.setValue = v;
        const int written = WriteQueuedRemoteSetpoint();
        RemoteExchangeMade();
        if (written == 1) {
            programState.controllerSetValue = v;
            ReadControllerValues();
        }
    }
    std::vector<int> connections;
    for (const auto& [connection, c] : s.clients)
        connections.push_back(connection);
    for (const int connection : connections)
        Serve(connection);
}

void PasswordChecked(int connection, bool ok)
{
    Session& s = session();
    if (s.verifier.joinable())
        s.verifier.join();
    const auto it = s.clients.find(connection);
    if (it == s.clients.end())
        return;
    RemoteClient& c = it->second;
    c.verifying = false;
    c.enabled = ok;
    if (ok) {
        RemoteLog(c, "control enabled with the password", HIST_INFO);
    } else {
        PushScpiError(c.status, SCPI_ERR_ILLEGAL_PARAMETER, "wrong password");
        RemoteLog(c, "wrong password", HIST_WARN);
    }
    // The client's next commands run from the next event or tick, never
    // from here: a posted call may run inside a wait.
}

void StopScpiService()
{
    Session& s = session();
    if (s.listener > 0)
        NetCloseListener(s.listener);
    s.listener = 0;
    if (s.ticker > 0)
        NetStopTicker(s.ticker);
    s.ticker = 0;
    s.stopping = true;
    if (s.verifier.joinable())
        s.verifier.join();
    s.stopping = false;
    for (const auto& [connection, c] : s.clients)
        LogConnection("Remote client " + c.peer + " left");
    s.clients.clear();
    s.holder = 0;
    if (s.locked)
        SetLocked(false);
    ForgetRemoteProgram();
    ShowStatusNote();
}

int StartScpiService(const RemoteSettings& settings)
{
    Session& s = session();
    s.settings = settings;
    if (settings.mode == REMOTE_OFF)
        return 0;
    NetLimits limits;
    limits.maxInput = 64 * 1024;
    limits.maxOutput = OUTPUT_BOUND;
    limits.stallSeconds = 10.0;
    const int listener = NetListen(settings.address, settings.port, limits, OnScpiEvent, nullptr);
    if (listener < 0)
        return listener;
    s.listener = listener;
    s.ticker = NetStartTicker(TICK_S, Tick, nullptr);
    s.minuteStart = Timer();
    s.connectionLines = 0;
    s.unlistedConnections = 0;
    ShowStatusNote();
    return 0;
}

}  // namespace

int RemoteMode() { return session().listener > 0 ? session().settings.mode : REMOTE_OFF; }

bool RemotePasswordSet() { return !session().settings.passwordHash.empty(); }

int RemoteMayChange(RemoteClient& client)
{
    Session& s = session();
    if (RemoteMode() != REMOTE_FULL)
        return SCPI_ERR_COMMAND_PROTECTED;
    if (RemotePasswordSet() && !client.enabled)
        return SCPI_ERR_COMMAND_PROTECTED;
    if (s.holder == client.connection)
        return 0;
    if (s.holder != 0 && s.clients.count(s.holder) != 0)
        return SCPI_ERR_SETTINGS_CONFLICT;
    s.holder = client.connection;
    RemoteLog(client, "holds remote control", HIST_INFO);
    ShowStatusNote();
    return 0;
}

void RemoteReleaseControl(RemoteClient& client)
{
    Session& s = session();
    if (s.holder != client.connection)
        return;
    s.holder = 0;
    if (s.locked)
        SetLocked(false);
    RemoteLog(client, "gave remote control back", HIST_INFO);
    ShowStatusNote();
}

void RemoteLockPanel(RemoteClient& client, bool locked)
{
    if (session().locked == locked)
        return;
    SetLocked(locked);
    RemoteLog(client,
              locked ? "locked the panel's setpoint entry" : "unlocked the panel's setpoint entry",
              HIST_INFO);
    ShowStatusNote();
}

bool RemotePanelLocked() { return session().locked; }

bool RemoteExchangeAllowedNow() { return Timer() >= session().nextExchange; }

void RemoteExchangeMade() { session().nextExchange = Timer() + EXCHANGE_SPACING_S; }

bool RemoteStartPasswordCheck(RemoteClient& client, const std::string& typed)
{
    Session& s = session();
    if (s.verifier.joinable())
        return false;
    client.verifying = true;
    const int connection = client.connection;
    std::string hash = s.settings.passwordHash;
    std::string secret = typed;
    s.verifier =
        std::thread([connection, hash = std::move(hash), secret = std::move(secret)]() mutable {
            const bool ok = RemotePasswordMatches(hash, secret);
            sodium_memzero(secret.data(), secret.size());
            // Guessing costs time; the quit does not wait for all of it.
            const double until = Timer() + (ok ? 0.0 : WRONG_PASSWORD_PAUSE_S);
            while (Timer() < until && !session().stopping.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!session().stopping.load())
                rtthread::Post([connection, ok] { PasswordChecked(connection, ok); });
        });
    return true;
}

void RemoteLog(const RemoteClient& client, const std::string& text, int kind)
{
    SendStat(kind, "Remote client " + client.peer + ": " + text, 0, 0);
}

void StartRemoteServices()
{
    RemoteSettings settings = LoadRemoteSettings();
    if (!RemoteSettingsProblem(settings).empty() && settings.mode == REMOTE_FULL) {
        SendStat(HIST_WARN, RemoteSettingsProblem(settings) + " Remote control is read-only.", 0,
                 0);
        settings.mode = REMOTE_READ_ONLY;
    }
    ApplyRemoteSettings(settings);
}

void StopRemoteServices()
{
    StopScpiService();
    StopMetricsService();
}

int ApplyRemoteSettings(const RemoteSettings& settings)
{
    StopScpiService();
    StopMetricsService();
    int status = StartScpiService(settings);
    if (status < 0)
        SendStat(HIST_ERR,
                 "Remote control cannot listen on " + settings.address + ":" +
                     std::to_string(settings.port) + ": " + GetNetErrorString(status),
                 0, 0);
    const int metrics = StartMetricsService(settings);
    if (metrics < 0) {
        SendStat(HIST_ERR,
                 "Metrics cannot listen on " + settings.metricsAddress + ":" +
                     std::to_string(settings.metricsPort) + ": " + GetNetErrorString(metrics),
                 0, 0);
        if (status == 0)
            status = metrics;
    }
    return status;
}

const RemoteSettings& RemoteSettingsInForce() { return session().settings; }

int RemoteListeningPort()
{
    const int listener = session().listener;
    return listener > 0 ? NetListenerPort(listener) : 0;
}

std::string RemoteStateText()
{
    Session& s = session();
    if (s.listener <= 0)
        return "Remote control is off.";
    std::string text =
        "Listening on " + s.settings.address + ":" + std::to_string(RemoteListeningPort()) + ", " +
        std::to_string(s.clients.size()) + (s.clients.size() == 1 ? " client" : " clients");
    const auto it = s.clients.find(s.holder);
    if (it != s.clients.end())
        text += ", " + it->second.peer + " in control";
    return text + ".";
}
