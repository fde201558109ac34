// A program run: a temperature program driving a monitoring run. The run
// is started as GO starts one (the worker, the run file, the chart, the
// at-setpoint indicator, the STOP look with the setpoint controls dimmed);
// the program's engine is fed every reading of it on the UI thread, and
// each setpoint it asks for is queued for the worker (the queue a remote
// client's setpoints take, remote/between_readings.h), which writes it
// between two readings.
//
// While a program runs, the run rides out failed readings (the block holds
// its setpoint by itself): serial errors are quiet (link status only), the
// engine logs the loss once, the worker keeps trying (each write reopens a
// device that went away, under the name the port is mapped to), and the
// current setpoint is sent again when readings return. Past the grace time
// the program aborts with an alarm and the run ends. A GO run is not
// touched by any of this.
//
// The program ends the monitoring run when it finishes or aborts (the
// chart is kept); STOP, a quit or a failed reading that ends the run abort
// the program. Every reading of any run is also judged by the alarms, and
// while any run goes the system is asked to hold off sleep.
//
// Threads: UI thread only (the worker's readings and write results arrive
// through the run listener, posted there).
#pragma once

#include "link/values.h"
#include "program/engine.h"

#include <string>

// Installs the run listener and reads the settings; at main-window
// construction.
void InitProgramRuns();

// Starts a run of program (in its own unit; it runs converted into the
// controller's). Needs the block ready (parameters read, no run going).
// Returns 0, or negative with the reason in *message (nothing started; a
// refused program's message names the step).
int RunProgram(const TempProgram& program, std::string* message);
void PauseProgram();
void ResumeProgram();
void SkipProgramStepNow();
// The operator's Abort: the block stays at the setpoint it has.
void AbortProgram();

// From Run to the end of its monitoring run.
bool ProgramRunGoing();
// The run's record (the last one's once it ended).
const ProgramRun& CurrentProgramRun();
// The question a Quit asks while a program runs ("" when none runs): it
// names the program, its step and the temperature the block stays at.
std::string ProgramQuitQuestion();
// The quit's end of a running program, logged with how it came (the
// operator's Quit, or a quit request from outside: SIGTERM, logout).
void EndProgramForQuit(const std::string& how);

// The listener's calls and the queue's answer, public for the tests that
// drive a run on a clock of their own.
void ProgramOnReading(const Reading& reading, double t);
// What the engine is fed of a reading taken at t: a reading is good when it
// brought both values.
ProgramReading ProgramReadingOf(const Reading& reading, double t);
void ProgramOnWritten(float setpoint, int ok);
void ProgramOnRunEnded(int value);

// The alarms standing now (ALARM_ bits) and the indicator's text.
int StandingAlarms();
std::string AlarmIndicatorNow();
