#include "monitor/between_readings.h"

#include "app/state.h"
#include "link/serial.h"
#include "platform/threadpool.h"
#include "platform/utility.h"
#include "remote/between_readings.h"

#include <atomic>
#include <memory>
#include <utility>

namespace {

std::atomic<bool> rideOut{false};

// UI thread. Shared so that a call posted before a new listener came still
// has the one it was posted for.
std::shared_ptr<const RunListener> listener = std::make_shared<RunListener>();

bool StillRunning() { return programState.monitorState.load() == 2; }

// The reading to the listener, then what the remote side does after each
// reading: count it, and after a complete one write a queued setpoint.
void AfterReading(const Reading& reading)
{
    rtthread::Post([reading, t = Timer()] {
        const std::shared_ptr<const RunListener> l = listener;
        if (l->reading)
            l->reading(reading, t);
    });
    RemoteBetweenReadings(reading.count);
}

}  // namespace

void SetRunListener(RunListener l) { listener = std::make_shared<const RunListener>(std::move(l)); }

void SetRideOutFailedReadings(bool on) { rideOut = on; }

bool RidingOutFailedReadings() { return rideOut.load(); }

void NoteRunEnded(int value)
{
    const std::shared_ptr<const RunListener> l = listener;
    if (l->ended)
        l->ended(value);
}

int BetweenReadings(int count, Reading* reading, void (*alsoShow)(const Reading&))
{
    AfterReading(*reading);
    while (count < 2 && rideOut.load() && StillRunning() && !ControllerExchangesCancelled()) {
        SyncWait(Timer(), RIDE_OUT_PAUSE_S);
        if (!rideOut.load() || !StillRunning())
            break;
        count = ReadControllerValues(reading, alsoShow);
        AfterReading(*reading);
    }
    return count;
}
