// The run's data file: one CSV file per monitoring run in the runs folder
// (GetRunsFolder), named by the run's start time, one line per reading.
//
// Each line is handed to the system as soon as it is written, so a crash or
// a kill of the program keeps every line; the file is synced to the disk
// every few seconds (RUN_SYNC_INTERVAL_S, off the worker's thread) and at the
// end of the run, so a power cut loses at most the last few seconds. Numbers
// are written with a point whatever the user's locale. Nothing is kept in
// memory per reading.
//
// Threads: StartRunLog runs on the UI thread before the worker is started;
// LogRunReading and EndRunLog run on the worker (EndRunLog also on the UI
// thread when no worker was started). Never two at once.
#pragma once

#include "platform/utility.h"

#include <cstdint>
#include <string>
#include <string_view>

// "run-2026-12-15T16-20-05.csv"; a second file started in the same second
// gets "-2" before the extension, a third "-3", and so on (attempt 1, 2, ...).
std::string RunFileName(const LocalDateTime& start, int attempt);
// "2026-12-15T16:20:05.123+01:00".
std::string IsoLocalTime(const LocalDateTime& when);
// The two lines that open a file: what was driven, over which port, since
// when, and the column names.
std::string RunLogHeader(std::string_view controllerType, int port, std::string_view device,
                         const LocalDateTime& start);
// One reading: local time, seconds since GO (three decimals), set value and
// process value at the controller's resolution of a tenth ("25.0"), unit
// letter C or F, and the step of a temperature program that is running
// (from 1; empty for 0, outside a program).
std::string RunLogLine(const LocalDateTime& when, double secondsSinceGo, float setValue,
                       float processValue, uint8_t celsius, int programStep);

// Opens a new file for the run that starts now and writes its header.
// Returns 0, or a negative file status (the run goes on without a file; the
// caller tells the operator, RunLogFailureText gives the words).
int StartRunLog(std::string_view controllerType, int port, std::string_view device);
std::string RunLogFailureText(int status);
// The comment line that stands in the file where readings could not be
// written: how many, from when to when (IsoLocalTime texts), and why.
std::string RunLogGapComment(int lines, std::string_view from, std::string_view to,
                             std::string_view cause);
// The program step that the next lines name (0: none). Any thread; the
// program run sets it as its steps begin.
void SetRunLogStep(int step);
// Writes one reading. A reading the file does not take (a full disk) is
// counted and the recording alarm raised (see recording_alarm.h); each later
// reading tries again, and the first one that goes in is preceded by the
// gap's comment line and clears the alarm. A failed sync gives the file up
// for the rest of the run (the alarm says so).
void LogRunReading(float setValue, float processValue, uint8_t celsius);
// Syncs and closes the file (after a sync under way); nothing when none is
// open. A run that ends inside a gap says so in the history.
void EndRunLog();
// The file of the current or last run ("" when none was opened).
std::string RunLogPath();
// Test seam: how many more bytes the run's file may grow by before it
// meets a full disk (SetFileRoomForTest; -1: no limit). Returns 0, or
// FILE_ERR_BAD_HANDLE when no file is open. The writing thread's alone.
int SetRunLogRoomForTest(long bytes);
