// The metrics endpoint: HTTP GET /metrics on its own listener, answered
// from the program's state as it is on the UI thread at that moment, then
// closed. Read-only: nothing a scraper sends changes anything.
#include "app/state.h"
#include "display/atsetpoint.h"
#include "link/commands.h"
#include "link/linkstate.h"
#include "link/values.h"
#include "platform/net.h"
#include "program/run.h"
#include "remote/between_readings.h"
#include "remote/metrics.h"
#include "remote/program_commands.h"
#include "remote/remote.h"

#include <array>
#include <cmath>
#include <map>
#include <string>

namespace {

// One entry of received exists per accepted connection, from its connect event until it is
// answered or closed, and holds the request bytes read so far. The map's size doubles as the
// client count, so an entry left behind would use up a place for good.
struct MetricsServer {
    int listener = 0;
    std::map<int, std::string> received;
};

MetricsServer& server()
{
    static MetricsServer s;
    return s;
}

// What a scrape answers: the program's state on the UI thread now.
MetricsSnapshot MetricsNow()
{
    const ProgramState& p = programState;
    const uint8_t celsius = p.tempUnit.load() != 0 ? 1 : 0;
    MetricsSnapshot m;
    m.hasProcessValue = !firstReading;
    m.processCelsius = ToCelsius(p.processValue, celsius);
    // Loaded once, so the NaN test and the conversion see the same value even if it changes in
    // between.
    const float sv = p.controllerSetValue.load();
    m.hasSetValue = !std::isnan(sv);
    m.setCelsius = ToCelsius(sv, celsius);
    m.monitoring = p.monitorState.load() == 2;
    m.programStep = ProgramStepNow();
    m.stable = AtSetpointState() == AT_STABLE;
    m.alarm = StandingAlarms() != 0;
    m.linkUp = GetLinkState() == LINK_CONNECTED;
    m.readings = RunReadingCount();
    m.failedReadings = FailedRunReadingCount();
    m.setpointWrites = SetpointFramesWritten();
    m.port = "COM" + std::to_string(p.comPort);
    // The length is counted within the array, so a type that fills it without a terminator is not
    // read past its end.
    size_t n = 0;
    while (n < sizeof p.controllerType && p.controllerType[n] != '\0')
        ++n;
    m.controllerType.assign(p.controllerType, n);
    return m;
}

// Sends one response, closes the connection and drops its entry. The erase invalidates the
// caller's iterator, so OnMetricsEvent must not touch it afterwards.
void Answer(int connection, const HttpRequest& request)
{
    std::string response;
    if (request.verdict == HTTP_METRICS)
        response =
            HttpResponse(200, METRICS_CONTENT_TYPE, MetricsText(MetricsNow()), request.headOnly);
    else
        response = HttpResponse(request.verdict, "text/plain; charset=utf-8",
                                request.verdict == HTTP_NOT_FOUND ? "Not found: try /metrics\n"
                                                                  : "Bad request\n",
                                request.headOnly);
    NetWrite(connection, response);
    NetCloseConnection(connection);
    server().received.erase(connection);
}

void OnMetricsEvent(int /*listener*/, int connection, int event, void* /*data*/)
{
    MetricsServer& s = server();
    switch (event) {
    case NET_EVENT_CONNECTED:
        // A refused connection gets no entry, so a later data event for it finds nothing and a
        // closed event erases nothing.
        if (s.received.size() >= static_cast<size_t>(METRICS_MAX_CLIENTS)) {
            NetCloseConnection(connection);
            return;
        }
        // Indexing creates the empty entry that data events look for.
        s.received[connection];
        return;
    case NET_EVENT_DATA: {
        const auto it = s.received.find(connection);
        if (it == s.received.end())
            return;
        std::array<char, 2048> buf{};
        // Reads until NetRead has nothing more to give. Bytes beyond the kept limit are still
        // read, then discarded.
        for (;;) {
            const int got = NetRead(connection, buf);
            if (got <= 0)
                break;
            // Never more than a head's worth is kept.
            const size_t room = HTTP_MAX_HEAD + 1 - std::min(it->second.size(), HTTP_MAX_HEAD + 1);
            // The text can grow to one byte past HTTP_MAX_HEAD, which keeps a head over the limit
            // distinct from one exactly at it. With HTTP_MAX_HEAD bytes held, room is 1; with one
            // more, it is 0.
            it->second.append(buf.data(), std::min(room, static_cast<size_t>(got)));
        }
        // A request may arrive in pieces, so the whole text is parsed again after each event and
        // an incomplete one waits for more.
        const HttpRequest request = ParseHttpRequest(it->second);
        if (request.verdict != HTTP_INCOMPLETE)
            Answer(connection, request);
        return;
    }
    case NET_EVENT_CLOSED: s.received.erase(connection); return;
    default: return;
    }
}

}  // namespace

// Returns 0 both when the endpoint is off and when it listens. On a negative status the stored
// handle is left as it was.
int StartMetricsService(const RemoteSettings& settings)
{
    if (settings.metrics == 0)
        return 0;
    NetLimits limits;
    limits.maxInput = static_cast<int>(HTTP_MAX_HEAD) * 2;
    limits.maxOutput = 256 * 1024;
    limits.stallSeconds = 10.0;
    // A scraper sends its request at once; a connection that sends
    // nothing only holds a place.
    limits.idleSeconds = 10.0;
    const int listener =
        NetListen(settings.metricsAddress, settings.metricsPort, limits, OnMetricsEvent, nullptr);
    if (listener < 0)
        return listener;
    server().listener = listener;
    return 0;
}

void StopMetricsService()
{
    MetricsServer& s = server();
    if (s.listener > 0)
        NetCloseListener(s.listener);
    // Zero stands for no listener, so a second stop closes nothing and MetricsListeningPort
    // answers 0.
    s.listener = 0;
    s.received.clear();
}

int MetricsListeningPort()
{
    const int listener = server().listener;
    return listener > 0 ? NetListenerPort(listener) : 0;
}
