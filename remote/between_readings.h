// A setpoint on its way into a monitoring run (a remote client's, or a
// temperature program's), the run's reading counters, and the panel's STOP
// taking control back: the small part of remote control that the
// monitoring worker calls (once a reading) and GoCB notes.
//
// A setpoint set while a worker runs is queued here and written by the
// worker between two readings, under the exchange lock, as the
// CMD_WRITE_SETPOINT frame GO writes. Setpoints that come faster than one
// a reading replace the one queued: only the last is written. A setpoint
// queued with a `done` hears how it went (on the UI thread): written and
// answered, or not (its write failed, or another setpoint took its place,
// or the queue was dropped).
//
// Threads: RemoteBetweenReadings runs on the worker; WriteQueuedRemoteSetpoint
// on either thread (whichever takes the queued value writes it, once); the
// rest on the UI thread. Counters are atomics.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Queues v (in the unit `celsius`: 1 Celsius, 0 Fahrenheit) in place of any
// client's setpoint queued before. `who` begins the history line that the
// write makes ("Remote client 127.0.0.1:50214"): one line a write, however
// many setpoints a flooding client sent for it. A setpoint whose writer
// waits for its answer (a program's) is never replaced by a client's: false,
// and nothing is queued.
bool QueueRemoteSetpoint(float v, uint8_t celsius, std::string who);
// The same for any writer: an empty `who` writes no history line (a
// program's ramp writes a setpoint every reading and says what it does in
// lines of its own); `done` (may be empty) is posted to the UI thread with
// the value queued and 1 (written and answered) or 0.
using SetpointDone = std::function<void(float setpoint, int ok)>;
void QueueSetpoint(float v, uint8_t celsius, std::string who, SetpointDone done);
// Whether a setpoint waits; its value (in the controller's present unit)
// in *v when given.
bool RemoteSetpointQueued(float* v = nullptr);
void DropQueuedRemoteSetpoint();
// Takes the queued setpoint and writes it now, under the exchange lock,
// converted to the controller's present unit when that changed meanwhile,
// and posts its history line. 1 written and answered, 0 the write or its
// reply failed (reported as any serial error is), -1 nothing was queued.
int WriteQueuedRemoteSetpoint();

// The worker's one call a cycle, after each reading (count: the values it
// brought): counts the reading and, after a complete one, writes a queued
// setpoint.
void RemoteBetweenReadings(int readingCount);
uint64_t RunReadingCount();
uint64_t FailedRunReadingCount();

// GoCB's STOP from the panel (not a client's ABORt): the client holding
// control loses it. UI thread.
void NoteOperatorStop();
bool TakeOperatorStop();
// Held around GoCB calls made for a client, so they are not taken for the
// operator's.
class RemotePress {
public:
    RemotePress();
    ~RemotePress();
    RemotePress(const RemotePress&) = delete;
    RemotePress& operator=(const RemotePress&) = delete;
};
