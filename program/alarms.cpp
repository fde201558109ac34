/*
 * Turns a stream of readings into alarm onsets and clearings, and words the standing alarms for
 * display. UpdateAlarms brings limits and hysteresis into the reading's unit and hands each alarm
 * to Judge, which flips its bit and adds an event when it begins or ends. The caller's AlarmState
 * is the only memory between readings, so the same one must be passed each time, until ResetAlarms
 * or EndAlarmsWithRun empties it.
 */
#include "program/alarms.h"

#include "app/state.h"
#include "program/program.h"

#include <algorithm>
#include <cmath>

namespace {

// Worked in double and rounded to float once at the end; 100 °C gives 212.
float Temp(float celsiusValue, uint8_t celsius)
{
    return celsius != 0 ? celsiusValue
                        : static_cast<float>(static_cast<double>(celsiusValue) * 1.8 + 32.0);
}

float Span(float celsiusDegrees, uint8_t celsius)
{
    return celsius != 0 ? celsiusDegrees : celsiusDegrees * 1.8f;
}

// Swaps the last byte of TemperatureText for the degree sign and unit, so it counts on that text
// ending in a one-byte unit letter.
std::string Deg(float v, uint8_t celsius)
{
    std::string text = TemperatureText(v, celsius);
    return text.substr(0, text.size() - 1) + (celsius != 0 ? "\u00b0C" : "\u00b0F");
}

// One alarm: beyond (onset) and back inside by the hysteresis (clearing).
void Judge(AlarmState& state, int bit, bool beyond, bool backInside, std::string onsetText,
           std::string clearText, std::vector<AlarmEvent>& events)
{
    // At most one event per alarm and reading. Between the limit and the hysteresis point neither
    // branch runs and the alarm stays as it was; a NaN reading likewise changes nothing for an
    // alarm that is on.
    const bool active = (state.active & bit) != 0;
    if (!active && beyond) {
        state.active |= bit;
        events.push_back({bit, true, std::move(onsetText)});
    } else if (active && backInside) {
        state.active &= ~bit;
        events.push_back({bit, false, std::move(clearText)});
    }
}

}  // namespace

AlarmSettings SaneAlarmSettings(const AlarmSettings& s)
{
    AlarmSettings out = s;
    const float lo = CELSIUS_MIN - 50.0f;
    const float hi = CELSIUS_MAX + 50.0f;
    // NaN would pass through clamp unchanged, so anything not finite takes the fallback instead.
    auto fix = [lo, hi](float v, float fallback) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    out.lowC = fix(s.lowC, 0.0f);
    out.highC = fix(s.highC, 100.0f);
    // Tested after the clamping, which can make two different limits equal: if both lie above hi,
    // both become hi. The high alarm is then kept and the low one switched off.
    if (out.lowOn && out.highOn && !(out.lowC < out.highC))
        out.lowOn = false;
    out.deviationC = std::isfinite(s.deviationC)
                         ? std::clamp(s.deviationC, ALARM_MIN_DEVIATION_C, ALARM_MAX_DEVIATION_C)
                         : 2.0f;
    return out;
}

std::vector<AlarmEvent> UpdateAlarms(AlarmState& state, const AlarmSettings& s, float pv, float sv,
                                     uint8_t celsius, bool deviationWatched)
{
    std::vector<AlarmEvent> events;
    const float hys = Span(ALARM_HYSTERESIS_C, celsius);
    const std::string pvText = TemperatureText(pv, celsius);

    const float low = Temp(s.lowC, celsius);
    const std::string lowText = TemperatureText(low, celsius);
    // With a low limit of 50 °C the alarm begins below 50 and clears at 50.2 or more. Switching it
    // off counts as back inside, so a standing alarm ends at the next reading.
    Judge(state, ALARM_LOW, s.lowOn && pv < low, !s.lowOn || pv >= low + hys,
          "Alarm: process value " + pvText + " below the low limit " + lowText,
          "Alarm cleared: process value " + pvText + " back above the low limit " + lowText,
          events);

    const float high = Temp(s.highC, celsius);
    const std::string highText = TemperatureText(high, celsius);
    Judge(state, ALARM_HIGH, s.highOn && pv > high, !s.highOn || pv <= high - hys,
          "Alarm: process value " + pvText + " above the high limit " + highText,
          "Alarm cleared: process value " + pvText + " back below the high limit " + highText,
          events);

    const float band = Span(s.deviationC, celsius);
    const double dev = std::fabs(static_cast<double>(pv) - sv);
    // Once the deviation is no longer watched, a standing alarm clears whatever its size, with a
    // text of its own. While watched, a 2 °C band alarms above 2 and clears at 1.8.
    const bool watched = s.deviationOn && deviationWatched;
    const std::string bandText = TemperatureText(band, celsius);
    Judge(state, ALARM_DEVIATION, watched && dev > band, !watched || dev <= band - hys,
          "Alarm: process value " + pvText + " deviates from the set value " +
              TemperatureText(sv, celsius) + " by more than " + bandText,
          watched ? "Alarm cleared: process value " + pvText + " back within " + bandText +
                        " of the set value " + TemperatureText(sv, celsius)
                  : "Alarm cleared: the deviation is no longer watched (the set value moves or "
                    "the run ended)",
          events);
    return events;
}

void ResetAlarms(AlarmState& state) { state.active = 0; }

std::vector<AlarmEvent> EndAlarmsWithRun(AlarmState& state)
{
    std::vector<AlarmEvent> events;
    const std::pair<int, const char*> names[] = {
        {ALARM_LOW, "low limit"}, {ALARM_HIGH, "high limit"}, {ALARM_DEVIATION, "deviation"}};
    for (const auto& [bit, name] : names)
        if ((state.active & bit) != 0)
            events.push_back(
                {bit, false, std::string("Alarm cleared: ") + name + "; the run ended"});
    // Cleared after the loop, which still needs the bits; a second call then returns no events.
    state.active = 0;
    return events;
}

// The limits come from the settings passed in, not from those at the onset. ALARM_LINK must be put
// into active by the caller, since UpdateAlarms does not judge it.
std::string AlarmIndicatorText(int active, const AlarmSettings& s, uint8_t celsius)
{
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if ((active & ALARM_LINK) != 0)
        add("ALARM: no reading, program aborted");
    if ((active & ALARM_HIGH) != 0)
        add("ALARM: PV above " + Deg(Temp(s.highC, celsius), celsius));
    if ((active & ALARM_LOW) != 0)
        add("ALARM: PV below " + Deg(Temp(s.lowC, celsius), celsius));
    if ((active & ALARM_DEVIATION) != 0)
        add("ALARM: PV off the set value by more than " +
            Deg(Span(s.deviationC, celsius), celsius));
    return text;
}
