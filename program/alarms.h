// Process alarms: the process value below a low limit or above a high limit,
// and its deviation from the set value beyond a band while that deviation
// means something (a soak counts, or the block is stable at setpoint).
//
// Pure code: UpdateAlarms is fed each good reading and says which alarms
// began or ended with it, with the history line of each; the caller shows,
// sounds and logs them. Limits are kept in degrees Celsius and compared in
// the reading's unit (×1.8 + 32 for the limits, ×1.8 for the band), so they
// mean the same temperature whatever unit the controller shows.
//
// An alarm clears only once the value is back inside its limit by
// ALARM_HYSTERESIS_C, so noise at the limit gives one onset and one
// clearing, not a line a second. All off unless set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum { ALARM_LOW = 1, ALARM_HIGH = 2, ALARM_DEVIATION = 4 };
// The program aborted because its link stayed away: shown like an alarm.
enum { ALARM_LINK = 8 };

constexpr float ALARM_HYSTERESIS_C = 0.2f;
constexpr float ALARM_MIN_DEVIATION_C = 0.1f;
constexpr float ALARM_MAX_DEVIATION_C = 50.0f;

struct AlarmSettings {
    bool lowOn = false;
    float lowC = 0.0f;
    bool highOn = false;
    float highC = 100.0f;
    bool deviationOn = false;
    float deviationC = 2.0f;
};

struct AlarmEvent {
    int alarm;   // ALARM_LOW, ALARM_HIGH or ALARM_DEVIATION
    bool onset;  // began (else ended)
    std::string text;
};

// Which alarms stand (a set of ALARM_ bits).
struct AlarmState {
    int active = 0;
};

// The settings brought into sense: limits within the Celsius setpoint range
// widened by 50 degrees, low below high, deviation within its range.
AlarmSettings SaneAlarmSettings(const AlarmSettings& s);
// One good reading; deviationWatched: a soak counts or the block is stable.
// Returns the alarms that began or ended, in the order low, high, deviation.
std::vector<AlarmEvent> UpdateAlarms(AlarmState& state, const AlarmSettings& settings,
                                     float processValue, float setValue, uint8_t celsius,
                                     bool deviationWatched);
// Ends every standing alarm without a line.
void ResetAlarms(AlarmState& state);
// Ends every standing alarm because the run that judged it is over: one
// clearing each ("Alarm cleared: high limit; the run ended").
std::vector<AlarmEvent> EndAlarmsWithRun(AlarmState& state);
// "PV above 120.0 °C" for the window's indicator: the standing alarms, most
// severe first; "" when none.
std::string AlarmIndicatorText(int active, const AlarmSettings& settings, uint8_t celsius);
