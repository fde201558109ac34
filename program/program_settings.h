// The settings of temperature programs and alarms: the grace time a lost
// link gets during a program, and the three alarms. Each is a value of its
// own in the settings store, under subkeys of the program's key, so the six
// values of that key (and the start-up check of their count) stay as they
// are:
//   ...\Program  GRACE        seconds (default 300)
//   ...\Alarms   LOW_ON, HIGH_ON, DEVIATION_ON   0 or 1 (default 0: off)
//                LOW, HIGH    thousandths of a degree Celsius, two's
//                             complement for temperatures below zero
//                DEVIATION    thousandths of a degree Celsius
// Read once at start-up; written when the alarm settings' dialog is
// confirmed. A missing or absurd value keeps its default.
//
// Threads: UI thread.
#pragma once

#include "program/alarms.h"

constexpr const char* PROGRAM_SETTINGS_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Program";
constexpr const char* ALARM_SETTINGS_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Alarms";
constexpr double DEFAULT_GRACE_S = 300.0;
constexpr double MIN_GRACE_S = 10.0;
constexpr double MAX_GRACE_S = 24.0 * 3600.0;

void LoadProgramSettings();
// 0, or the store's negative status of the first write that failed.
int SaveProgramSettings();

double ProgramGraceSeconds();
void SetProgramGraceSeconds(double seconds);  // brought into range
const AlarmSettings& CurrentAlarmSettings();
void SetAlarmSettings(const AlarmSettings& settings);  // made sane
