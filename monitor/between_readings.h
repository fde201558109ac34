// What a monitoring run does between two readings beyond the cycle of the
// GO run: each reading (failed ones too) is handed to a listener on the UI
// thread with its time; the remote side's per-reading call runs (it counts
// the reading and, after a complete one, writes the setpoint queued in
// remote/between_readings.h, a client's or a temperature program's); and a
// run that is told to ride out failed readings keeps reading, a pause after
// each failure, instead of ending at the first.
//
// A GO run with nothing queued and nothing to ride out makes no frame and no
// history line here: its exchanges, lines and popups stay exactly those of
// the GO run.
//
// Threads: BetweenReadings runs on the monitoring worker (once a cycle,
// after the reading); everything else on the UI thread, where the listener's
// calls are posted.
#pragma once

#include "link/values.h"

#include <functional>

// Seconds between a failed reading and the next try while riding it out.
constexpr double RIDE_OUT_PAUSE_S = 1.0;

struct RunListener {
    // Every reading of a run and its time (Timer()), right after the
    // reading was shown.
    std::function<void(const Reading& reading, double t)> reading;
    // The run's worker has ended (value: its result, 1 stopped, 0 a failed
    // reading), before the end is logged.
    std::function<void(int value)> ended;
};
// Replaces the listener (an empty one listens to nothing).
void SetRunListener(RunListener listener);

// While on, a failed reading does not end the run: the worker pauses
// RIDE_OUT_PAUSE_S and reads again until a reading comes, the run is
// stopped or this is turned off. Off by default.
void SetRideOutFailedReadings(bool on);
bool RidingOutFailedReadings();

// The end notification's call (UI thread).
void NoteRunEnded(int value);

// The worker's one call a cycle, with the count of the reading it just made
// and the reading itself (alsoShow as for ReadControllerValues). Returns
// the count the run goes on with: the reading that came after riding out
// failures, or the failure that ended it.
int BetweenReadings(int count, Reading* reading, void (*alsoShow)(const Reading&));
