#include "remote/between_readings.h"

#include "app/state.h"
#include "history/Histbuf.h"
#include "link/commands.h"
#include "link/serial.h"
#include "platform/threadpool.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

struct Queued {
    bool has = false;
    float v = 0.0f;
    uint8_t celsius = 1;
    std::string who;
    SetpointDone done;
};

// Taken only for the copy in or out, never across the write.
std::mutex queuedMutex;
Queued queued;

std::atomic<uint64_t> runReadings{0};
std::atomic<uint64_t> failedRunReadings{0};

// UI thread only.
bool operatorStopped = false;
int remotePresses = 0;

std::string OneDecimal(float v)
{
    char buf[32];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

float InUnit(float v, uint8_t from, uint8_t to)
{
    if ((from != 0) == (to != 0))
        return v;
    return UnitChangeSetValue(v, from, to);
}

// Tells the writer of a setpoint how it went, on the UI thread.
void Tell(const Queued& q, int ok)
{
    if (q.has && q.done)
        rtthread::Post([done = q.done, v = q.v, ok] { done(v, ok); });
}

}  // namespace

bool QueueRemoteSetpoint(float v, uint8_t celsius, std::string who)
{
    const std::lock_guard lock(queuedMutex);
    if (queued.has && queued.done)
        return false;
    // A client's value replaced by a client's: nobody waits to hear of it.
    queued = Queued{true, v, celsius != 0 ? uint8_t{1} : uint8_t{0}, std::move(who), {}};
    return true;
}

void QueueSetpoint(float v, uint8_t celsius, std::string who, SetpointDone done)
{
    Queued replaced;
    {
        const std::lock_guard lock(queuedMutex);
        replaced = std::exchange(queued, Queued{true, v, celsius != 0 ? uint8_t{1} : uint8_t{0},
                                                std::move(who), std::move(done)});
    }
    Tell(replaced, 0);
}

bool RemoteSetpointQueued(float* v)
{
    Queued q;
    {
        const std::lock_guard lock(queuedMutex);
        q = queued;
    }
    if (q.has && v != nullptr)
        *v = InUnit(q.v, q.celsius, programState.tempUnit.load());
    return q.has;
}

void DropQueuedRemoteSetpoint()
{
    Queued dropped;
    {
        const std::lock_guard lock(queuedMutex);
        dropped = std::exchange(queued, Queued{});
    }
    Tell(dropped, 0);
}

int WriteQueuedRemoteSetpoint()
{
    const auto lock = LockControllerExchange();
    Queued q;
    {
        const std::lock_guard take(queuedMutex);
        q = std::exchange(queued, Queued{});
    }
    if (!q.has)
        return -1;
    // The frame's letter sets the controller's unit: a value queued before a
    // unit change goes out in the new unit, never switching it back.
    const uint8_t unit = programState.tempUnit.load() != 0 ? 1 : 0;
    const float v = InUnit(q.v, q.celsius, unit);
    if (SendSetpointFrame(v, unit) == 0 || ReadControllerReply() == 0) {
        Tell(q, 0);
        return 0;
    }
    // From the worker the line goes to the UI thread, where the history is.
    if (!q.who.empty())
        rtthread::Post([line = q.who + ": setpoint " + OneDecimal(v) + (unit != 0 ? " C" : " F") +
                               " written"] { SendStat(HIST_INFO, line, 0, 0); });
    Tell(q, 1);
    return 1;
}

void RemoteBetweenReadings(int readingCount)
{
    ++runReadings;
    if (readingCount < 2) {
        ++failedRunReadings;
        return;
    }
    WriteQueuedRemoteSetpoint();
}

uint64_t RunReadingCount() { return runReadings.load(); }
uint64_t FailedRunReadingCount() { return failedRunReadings.load(); }

void NoteOperatorStop()
{
    if (remotePresses == 0)
        operatorStopped = true;
}

bool TakeOperatorStop() { return std::exchange(operatorStopped, false); }

RemotePress::RemotePress() { ++remotePresses; }
RemotePress::~RemotePress() { --remotePresses; }
