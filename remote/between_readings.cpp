#include "remote/between_readings.h"

#include "app/state.h"
#include "link/commands.h"
#include "link/serial.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

struct Queued {
    bool has = false;
    float v = 0.0f;
    uint8_t celsius = 1;
};

// Taken only for the copy in or out, never across the write.
std::mutex queuedMutex;
Queued queued;

std::atomic<uint64_t> runReadings{0};
std::atomic<uint64_t> failedRunReadings{0};

// UI thread only.
bool operatorStopped = false;
int remotePresses = 0;

float InUnit(float v, uint8_t from, uint8_t to)
{
    if ((from != 0) == (to != 0))
        return v;
    return UnitChangeSetValue(v, from, to);
}

}  // namespace

void QueueRemoteSetpoint(float v, uint8_t celsius)
{
    const std::lock_guard lock(queuedMutex);
    queued = Queued{true, v, celsius != 0 ? uint8_t{1} : uint8_t{0}};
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
    const std::lock_guard lock(queuedMutex);
    queued = Queued{};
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
    if (SendSetpointFrame(InUnit(q.v, q.celsius, unit), unit) == 0)
        return 0;
    return ReadControllerReply() != 0 ? 1 : 0;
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
