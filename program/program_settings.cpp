/*
 * Keeps the grace time and the alarm settings in two variables of this file and moves them to and
 * from the registry store. Loading offers the values in force as a start, replaces those whose
 * read succeeds, and passes the result through the public setters, so a stored value meets the
 * same limits as one set by a caller. Saving writes what the variables hold at that moment.
 */
#include "program/program_settings.h"

#include "app/registry_settings.h"
#include "platform/registry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

double grace = DEFAULT_GRACE_S;
AlarmSettings alarms;

// Rounds to the nearest thousandth and lets a negative value wrap: -5.5 becomes -5500 and is
// stored as 4294961796, which FromThousandths casts back to -5500 and divides to -5.5.
unsigned Thousandths(float celsius)
{
    return static_cast<unsigned>(static_cast<int32_t>(std::lround(celsius * 1000.0f)));
}

float FromThousandths(unsigned v) { return static_cast<float>(static_cast<int32_t>(v)) / 1000.0f; }

void ReadFlag(const char* name, bool& flag)
{
    // A failed read or a number above 1 leaves the flag as the caller had it.
    unsigned v = flag ? 1u : 0u;
    if (RegReadULong(REGISTRY_ROOT, ALARM_SETTINGS_KEY, name, v, 0) == 0 && v <= 1)
        flag = v == 1;
}

void ReadTemperature(const char* name, float& celsius)
{
    unsigned v = Thousandths(celsius);
    if (RegReadULong(REGISTRY_ROOT, ALARM_SETTINGS_KEY, name, v, 0) == 0)
        celsius = FromThousandths(v);
}

}  // namespace

void LoadProgramSettings()
{
    unsigned seconds = static_cast<unsigned>(grace);
    if (RegReadULong(REGISTRY_ROOT, PROGRAM_SETTINGS_KEY, "GRACE", seconds, 0) == 0)
        SetProgramGraceSeconds(seconds);
    // Read into a copy, so the limits are applied once to the whole set and not to a half-read
    // one.
    AlarmSettings a = alarms;
    ReadFlag("LOW_ON", a.lowOn);
    ReadFlag("HIGH_ON", a.highOn);
    ReadFlag("DEVIATION_ON", a.deviationOn);
    ReadTemperature("LOW", a.lowC);
    ReadTemperature("HIGH", a.highC);
    ReadTemperature("DEVIATION", a.deviationC);
    SetAlarmSettings(a);
}

int SaveProgramSettings()
{
    struct Value {
        const char* key;
        const char* name;
        unsigned v;
    };
    const Value values[] = {
        {PROGRAM_SETTINGS_KEY, "GRACE", static_cast<unsigned>(std::lround(grace))},
        {ALARM_SETTINGS_KEY, "LOW_ON", alarms.lowOn ? 1u : 0u},
        {ALARM_SETTINGS_KEY, "LOW", Thousandths(alarms.lowC)},
        {ALARM_SETTINGS_KEY, "HIGH_ON", alarms.highOn ? 1u : 0u},
        {ALARM_SETTINGS_KEY, "HIGH", Thousandths(alarms.highC)},
        {ALARM_SETTINGS_KEY, "DEVIATION_ON", alarms.deviationOn ? 1u : 0u},
        {ALARM_SETTINGS_KEY, "DEVIATION", Thousandths(alarms.deviationC)},
    };
    int status = 0;
    // A failed write does not stop the others; the first negative status is the one returned.
    for (const Value& v : values) {
        const int rc = RegWriteULong(REGISTRY_ROOT, v.key, v.name, v.v, 0);
        if (rc < 0 && status == 0)
            status = rc;
    }
    return status;
}

double ProgramGraceSeconds() { return grace; }

void SetProgramGraceSeconds(double seconds)
{
    // std::clamp would let a NaN through, so anything not finite becomes the default, infinity
    // included. In range terms, 5 becomes 10 and 100000 becomes 86400.
    grace =
        std::isfinite(seconds) ? std::clamp(seconds, MIN_GRACE_S, MAX_GRACE_S) : DEFAULT_GRACE_S;
}

const AlarmSettings& CurrentAlarmSettings() { return alarms; }

void SetAlarmSettings(const AlarmSettings& settings) { alarms = SaneAlarmSettings(settings); }
