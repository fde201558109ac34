#include "monitor/between_readings.h"

#include "app/state.h"
#include "link/commands.h"
#include "link/serial.h"
#include "platform/threadpool.h"
#include "platform/utility.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct Queued {
    bool has = false;
    float v = 0.0f;
    uint8_t celsius = 1;
};

std::mutex queuedMutex;
Queued queued;
std::atomic<bool> rideOut{false};

// UI thread. Shared so that a call posted before a new listener came still
// has the one it was posted for.
std::shared_ptr<const RunListener> listener = std::make_shared<RunListener>();

void PostReading(const Reading& reading, double t)
{
    rtthread::Post([reading, t] {
        const std::shared_ptr<const RunListener> l = listener;
        if (l->reading)
            l->reading(reading, t);
    });
}

void PostWritten(float v, int ok)
{
    rtthread::Post([v, ok] {
        const std::shared_ptr<const RunListener> l = listener;
        if (l->written)
            l->written(v, ok);
    });
}

bool StillRunning() { return programState.monitorState.load() == 2; }

// The queued setpoint, if any, as one exchange: the frame, then any reply
// (its content is not looked at, as after GO).
void WriteQueued()
{
    Queued q;
    {
        const std::lock_guard take(queuedMutex);
        q = std::exchange(queued, Queued{});
    }
    if (!q.has)
        return;
    const uint8_t unit = programState.tempUnit.load() != 0 ? 1 : 0;
    float v = q.v;
    if (q.celsius != unit) {
        const double d = v;
        v = static_cast<float>(unit != 0 ? (d - 32.0) / 1.8 : d * 1.8 + 32.0);
    }
    const float lo = unit != 0 ? CELSIUS_MIN : FAHRENHEIT_MIN;
    const float hi = unit != 0 ? CELSIUS_MAX : FAHRENHEIT_MAX;
    // Never clamped into the range: a value the unit cannot take is not
    // sent at all.
    if (!(v >= lo && v <= hi)) {
        PostWritten(q.v, 0);
        return;
    }
    std::array<char, MAX_FRAME> frame{};
    const int count = BuildControllerFrame(CMD_WRITE_SETPOINT, 0, v, unit, frame);
    int ok = 0;
    {
        const auto lock = LockControllerExchange();
        const int written = WriteComBytes(std::span<const unsigned char>(
            reinterpret_cast<const unsigned char*>(frame.data()), static_cast<size_t>(count)));
        ok = written == count && ReadControllerReply() != 0 ? 1 : 0;
    }
    PostWritten(q.v, ok);
}

}  // namespace

void SetRunListener(RunListener l) { listener = std::make_shared<const RunListener>(std::move(l)); }

void NoteRunEnded(int value)
{
    const std::shared_ptr<const RunListener> l = listener;
    if (l->ended)
        l->ended(value);
}

void QueueRunSetpoint(float v, uint8_t celsius)
{
    const std::lock_guard lock(queuedMutex);
    queued = Queued{true, v, celsius != 0 ? uint8_t{1} : uint8_t{0}};
}

void DropQueuedRunSetpoint()
{
    const std::lock_guard lock(queuedMutex);
    queued = Queued{};
}

bool RunSetpointQueued()
{
    const std::lock_guard lock(queuedMutex);
    return queued.has;
}

void SetRideOutFailedReadings(bool on) { rideOut = on; }

bool RidingOutFailedReadings() { return rideOut.load(); }

int BetweenReadings(int count, Reading* reading, void (*alsoShow)(const Reading&))
{
    PostReading(*reading, Timer());
    while (count < 2 && rideOut.load() && StillRunning() && !ControllerExchangesCancelled()) {
        SyncWait(Timer(), RIDE_OUT_PAUSE_S);
        if (!rideOut.load() || !StillRunning())
            break;
        count = ReadControllerValues(reading, alsoShow);
        PostReading(*reading, Timer());
    }
    if (count == 2)
        WriteQueued();
    return count;
}
