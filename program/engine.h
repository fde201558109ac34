// The engine that runs a temperature program on a run's readings. Fed each
// reading (set value, process value, unit) with its time on a clock the
// caller gives, it says which setpoint the controller should be sent next
// and which history lines the program writes; the caller sends the one and
// logs the others, and tells the engine how the write went.
//
// Pure code, no clock or thread of its own: a test runs a six-hour program
// in milliseconds by handing it the times it likes. The caller keeps the
// run record on one thread (in this program the UI thread).
//
// Rules the engine keeps (the tests hold it to them):
// - At most one setpoint per reading fed, and only when the value differs
//   from what the controller holds at the display resolution. A ramp's
//   setpoints step along the line by the resolution, rounded back towards
//   where the ramp began, so they never pass the target; its last one is the
//   target exactly.
// - Time counts only on readings: an interval counts when it lies between
//   two good readings while the program runs (not paused). A soak's time
//   counts only while |PV - SV| was within its band at the reading that
//   opens the interval, so a soak lasts longer by exactly the time the
//   process value spent outside (at the readings' resolution). A ramp's line
//   stands still while readings fail or the program is paused, so it never
//   jumps when they come back.
// - A failed reading is logged once; readings that stay away longer than the
//   grace time abort the program (an alarm). The first good reading after a
//   loss sends the current setpoint again.
// - "Stable at setpoint" is the at-setpoint indicator's rule: the process
//   value within the at-setpoint band of the set value for the hold time,
//   started afresh when the set value changes.
// - The run is in the controller's unit: a program in the other unit is
//   converted by ConvertProgram when it starts. A reading in another unit
//   during the run aborts it (nothing is sent in a unit the program was not
//   checked in).
#pragma once

#include "program/program.h"

#include <cstdint>
#include <string>
#include <vector>

enum {
    RUN_NONE = 0,
    RUN_RUNNING = 1,
    RUN_PAUSED = 2,
    RUN_FINISHED = 3,
    RUN_ABORTED = 4,
};

struct ProgramRunConfig {
    // The at-setpoint band (in the controller's unit) and hold time: a soak's
    // band when its own is 0, and the "stable" rule.
    float atBand = 0.5f;
    double holdSeconds = 30.0;
    // What one step of the display is: 0.1 in one-decimal mode, 1 in whole
    // degrees.
    float resolution = 0.1f;
    // How long readings may fail before the program is aborted.
    double graceSeconds = 300.0;
};

// One reading of the run, at time t (seconds on the caller's clock,
// increasing). ok: both values were read.
struct ProgramReading {
    double t = 0.0;
    bool ok = false;
    float setValue = 0.0f;
    float processValue = 0.0f;
    uint8_t celsius = 1;
};

struct ProgramLine {
    int kind;  // HIST_STAT, HIST_INFO, HIST_WARN, HIST_ERR
    std::string text;
};

struct ProgramOutput {
    // Send this setpoint (in the run's unit) before the next reading.
    bool write = false;
    float setpoint = 0.0f;
    std::vector<ProgramLine> lines;
    // The program ended with this call (finished or aborted).
    bool ended = false;
    // It was aborted for a fault of the block or the link (an alarm).
    bool alarm = false;
};

struct ProgramRun {
    TempProgram program;  // in the run's unit
    ProgramRunConfig config;
    int state = RUN_NONE;
    int step = 0;                // the current step, from 0
    std::vector<int> loopsDone;  // per loop step: jumps back made
    std::string endReason;

    // The setpoint the program holds (the last step's or ramp's target) and
    // what the controller should hold now (a ramp's point on its way).
    float target = 0.0f;
    float wanted = 0.0f;
    // What the controller was last sent with success (NaN: unknown, send
    // again), and a value handed out and not yet reported back.
    float sent = 0.0f;
    float pending = 0.0f;

    double startedAt = 0.0;
    double stepBegunAt = 0.0;
    // Time of this step that counted (a ramp's position on its line, a
    // soak's time in the band).
    double stepSeconds = 0.0;

    // Ramp.
    float rampFrom = 0.0f;
    double rampLength = 0.0;

    // Soak.
    bool soakCounting = false;  // past the wait for stable
    bool soakInBand = false;    // at the last reading
    bool soakWasInBand = false;
    bool soakPaused = false;  // an excursion was logged
    double excursionSince = 0.0;

    // The stable rule.
    bool stableIn = false;
    double stableSince = 0.0;
    float stableSv = 0.0f;

    // The last reading.
    bool havePrevious = false;  // the last reading was good and counted
    double previousT = 0.0;

    // The link.
    bool linkLost = false;
    double lostSince = 0.0;
};

// Starts a run of program at time t, from the controller's set value sv in
// the unit celsius. The program is converted into that unit and checked;
// a program that fails is refused with the message (nothing starts,
// PROGRAM_ERR_...). Otherwise logs the start and the first step's begin
// into out and returns 0.
int StartProgramRun(ProgramRun& run, const TempProgram& program, const ProgramRunConfig& config,
                    double t, float sv, uint8_t celsius, ProgramOutput& out, std::string* message);
// One reading of the run.
ProgramOutput FeedProgramRun(ProgramRun& run, const ProgramReading& reading);
// How the write of a setpoint the engine handed out went (ok: written and
// answered).
void ProgramWriteDone(ProgramRun& run, float setpoint, bool ok);

// The operator's commands. Each logs what it did into out; Abort with
// toStandby (and a standby temperature) also hands out the standby
// setpoint. Commands that do not apply (Pause while paused) do nothing.
void PauseProgramRun(ProgramRun& run, double t, ProgramOutput& out);
void ResumeProgramRun(ProgramRun& run, double t, ProgramOutput& out);
// Ends the current step now and begins the next: a step or ramp as if it
// had reached its target, a soak as if its time were over.
void SkipProgramStep(ProgramRun& run, double t, ProgramOutput& out);
void AbortProgramRun(ProgramRun& run, double t, const std::string& reason, bool toStandby,
                     bool alarm, ProgramOutput& out);

bool ProgramRunActive(const ProgramRun& run);

// What the main window shows of a run.
struct ProgramStatus {
    int state = RUN_NONE;
    int step = 0;  // from 1; 0 before the first
    int steps = 0;
    int kind = 0;
    float target = 0.0f;    // the step's target (a soak's: the one it holds)
    float setpoint = 0.0f;  // where the controller is sent now
    uint8_t celsius = 1;
    // Seconds left in the step; negative while unknown (a soak waiting for
    // the block, a step waiting for its write).
    double stepLeft = -1.0;
    bool soakWaiting = false;    // for stable, or for the band the first time
    bool soakOutOfBand = false;  // the count stands still
    bool linkLost = false;
    // The innermost loop around the step: pass loopPass of loopTimes; 0
    // when none.
    int loopPass = 0;
    int loopTimes = 0;
    // Seconds the program needs at least from now (its planned end).
    double secondsLeft = 0.0;
};
ProgramStatus GetProgramStatus(const ProgramRun& run);
// The status line: "Ramp and soak: step 3 of 5, soak at 50.0 °C, 4 min 10 s
// left (stopped: out of band), loop 2 of 3, ends about 14:35". nowMinute is
// the local time of day in minutes (the end's clock time is reckoned from
// it); negative leaves the clock time out ("ends in 1 h 05 min").
std::string ProgramStatusText(const ProgramStatus& status, const std::string& name, int nowMinute);
