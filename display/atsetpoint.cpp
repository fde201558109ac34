/*
 * Judges each reading of a run against the set value and shows the verdict on the main panel.
 * UpdateAtSetpoint converts the band to the reading's unit, hands the reading to TrackSample and
 * writes the resulting text and colour. TrackSample stores the reading in a ring, decides by band
 * and hold time, and calls FitSlope for an estimate only while the value is outside the band.
 * StartAtSetpointRun has to come before a run's first reading, or readings of the previous run
 * could enter the fit and the hold time.
 */
#include "display/atsetpoint.h"

#include "app/state.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

// Fewer readings, or a shorter span, give a slope that noise dominates.
constexpr int MIN_FIT_SAMPLES = 4;
// Four readings one second apart span exactly 3 s and are just enough, since the test refuses only
// shorter spans.
constexpr double MIN_FIT_SPAN_S = 3.0;
// Slower than this (degrees per second) is no approach worth estimating:
// it would take over a day for a degree.
constexpr double MIN_SLOPE = 1.0e-5;

float bandCelsius = AT_DEFAULT_BAND_C;
int holdSeconds = AT_DEFAULT_HOLD_S;
// The sound switch as it stood at GO, followed by the settings dialog.
bool soundOn = false;

AtSetpointTracker tracker;
// The state of the previous reading, kept so that the sound marks the change to stable and not
// each stable reading.
int shownState = AT_NONE;

constexpr int COLOR_APPROACHING = 0xE3B341;
constexpr int COLOR_SETTLING = 0x7FDBFF;
constexpr int COLOR_STABLE = 0x3FB950;

std::string OneDecimal(double v)
{
    // to_chars writes no terminating zero, so the string is built up to end. A number too long for
    // the buffer becomes "?" instead of being cut short.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string Degrees(double v, uint8_t celsius)
{
    return OneDecimal(v) + (celsius != 0 ? " \u00b0C" : " \u00b0F");
}

// Least-squares slope of the readings of the last AT_FIT_WINDOW_S seconds,
// and the fitted value at the newest one. False when there are too few.
bool FitSlope(const AtSetpointTracker& tr, double& slope, double& fittedNow)
{
    // next is the slot to be written next, so the newest reading lies one before it. Adding size
    // keeps the index from going negative: next 0 gives slot 63. At least one reading must have
    // been stored.
    const int size = static_cast<int>(tr.samples.size());
    const auto& newest = tr.samples[static_cast<size_t>((tr.next + size - 1) % size)];
    double n = 0.0, st = 0.0, sp = 0.0, stt = 0.0, stp = 0.0, oldest = newest.t;
    for (int i = 0; i < tr.count; ++i) {
        const auto& s = tr.samples[static_cast<size_t>((tr.next + size - 1 - i) % size)];
        if (newest.t - s.t > AT_FIT_WINDOW_S)
            break;
        // Relative times keep the sums small and exact enough.
        const double t = s.t - newest.t;
        n += 1.0;
        st += t;
        sp += s.pv;
        stt += t * t;
        stp += t * s.pv;
        oldest = s.t;
    }
    if (n < MIN_FIT_SAMPLES || newest.t - oldest < MIN_FIT_SPAN_S)
        return false;
    // Zero when all times are equal, where no slope exists. The negated test below also refuses
    // NaN.
    const double denom = n * stt - st * st;
    if (!(denom > 0.0))
        return false;
    slope = (n * stp - st * sp) / denom;
    // The newest reading has t = 0, so the intercept is the fitted value now. Readings 20, 21, 22,
    // 23 at t = -3 to 0 give sums st -6, sp 86, stt 14, stp -124, hence denom 20, slope 1 and
    // fittedNow 23.
    fittedNow = (sp - slope * st) / n;
    return true;
}

}  // namespace

void ResetTracker(AtSetpointTracker& tr) { tr = AtSetpointTracker{}; }

AtSetpointStatus TrackSample(AtSetpointTracker& tr, double t, float setValue, float processValue,
                             uint8_t celsius, float band, double hold)
{
    if (!tr.started || tr.setValue != setValue || tr.celsius != celsius) {
        ResetTracker(tr);
        tr.started = true;
        tr.setValue = setValue;
        tr.celsius = celsius;
    }
    const int size = static_cast<int>(tr.samples.size());
    tr.samples[static_cast<size_t>(tr.next)] = {t, processValue};
    tr.next = (tr.next + 1) % size;
    // Stops at 64; from then on each new reading overwrites the oldest.
    tr.count = std::min(tr.count + 1, size);

    AtSetpointStatus status;
    // The edge of the band counts as inside. A NaN process value compares false and so counts as
    // outside.
    const bool inBand = std::fabs(static_cast<double>(processValue) - setValue) <= band;
    // The hold time runs from the first reading inside and starts again after any reading outside.
    // Entering at t = 100 with a hold of 30 gives stable at the first reading from t = 130 on.
    if (inBand && !tr.inBand)
        tr.inBandSince = t;
    tr.inBand = inBand;
    if (inBand) {
        status.heldSeconds = t - tr.inBandSince;
        status.state = status.heldSeconds >= hold ? AT_STABLE : AT_SETTLING;
        return status;
    }

    status.state = AT_APPROACHING;
    double slope = 0.0;
    double fitted = 0.0;
    if (FitSlope(tr, slope, fitted)) {
        const double gap = static_cast<double>(setValue) - fitted;
        // Gap and slope of the same sign mean the value is heading for the set value, from below
        // or above. Set value 100, fitted 90 and slope 0.5 per second give 20 s.
        if (std::fabs(slope) >= MIN_SLOPE && gap * slope > 0.0)
            status.etaSeconds = gap / slope;
        else if (gap * slope <= 0.0 && std::fabs(gap) <= band)
            // The fitted line is already in the band: due any moment.
            status.etaSeconds = 0.0;
    }
    return status;
}

std::string EtaText(double seconds)
{
    if (seconds < 0.0)
        return "no estimate yet";
    const long s = std::lround(seconds);
    if (s < 60)
        return "about " + std::to_string(std::max(1L, s)) + " s";
    if (s < 3600) {
        // Ten-second steps: the estimate is not better than that.
        const long r = (s + 5) / 10 * 10;
        const long sec = r % 60;
        return "about " + std::to_string(r / 60) + " min" +
               (sec != 0 ? " " + std::to_string(sec) + " s" : "");
    }
    // Rounded to whole minutes before the day test: 5430 s becomes 91 min, shown as 1 h 31 min,
    // and 86370 s already counts as 1440 min.
    const long m = (s + 30) / 60;
    if (m >= 24 * 60)
        return "more than a day";
    return "about " + std::to_string(m / 60) + " h " + std::to_string(m % 60) + " min";
}

std::string AtSetpointText(const AtSetpointStatus& status, float setValue, uint8_t celsius,
                           float band, double hold)
{
    const std::string target = Degrees(setValue, celsius);
    switch (status.state) {
    case AT_APPROACHING: return "Approaching " + target + ": " + EtaText(status.etaSeconds);
    case AT_SETTLING:
        return "Within \u00b1" + Degrees(band, celsius) + " of " + target + " for " +
               std::to_string(static_cast<long>(status.heldSeconds)) + " s of " +
               std::to_string(static_cast<long>(hold)) + " s";
    case AT_STABLE:
        return "Stable at setpoint " + target + " (\u00b1" + Degrees(band, celsius) + ")";
    default: return "";
    }
}

float BandInUnit(float band, uint8_t celsius) { return celsius != 0 ? band : band * 1.8f; }

void SetAtSetpointSettings(float band, int hold)
{
    // clamp would let NaN through, and no reading would then ever be inside the band.
    if (!std::isfinite(band))
        band = AT_DEFAULT_BAND_C;
    bandCelsius = std::clamp(band, AT_MIN_BAND_C, AT_MAX_BAND_C);
    holdSeconds = std::clamp(hold, 0, AT_MAX_HOLD_S);
}

float AtSetpointBandCelsius() { return bandCelsius; }

int AtSetpointHoldSeconds() { return holdSeconds; }

void FollowSoundSwitch(int soundEnabled) { soundOn = soundEnabled == 1; }

void StartAtSetpointRun()
{
    FollowSoundSwitch(programState.soundEnabled);
    ResetTracker(tracker);
    shownState = AT_NONE;
}

void UpdateAtSetpoint(float setValue, float processValue, uint8_t celsius)
{
    const float band = BandInUnit(bandCelsius, celsius);
    const double hold = holdSeconds;
    const AtSetpointStatus status =
        TrackSample(tracker, Timer(), setValue, processValue, celsius, band, hold);
    // Exchanged before the panel test, so the state follows the readings even without a panel.
    const int before = std::exchange(shownState, status.state);
    if (mainPanel <= 0)
        return;
    SetCtrlVal(mainPanel, MAIN_AT_SETPOINT, AtSetpointText(status, setValue, celsius, band, hold));
    const int color = status.state == AT_STABLE     ? COLOR_STABLE
                      : status.state == AT_SETTLING ? COLOR_SETTLING
                                                    : COLOR_APPROACHING;
    SetCtrlAttribute(mainPanel, MAIN_AT_SETPOINT, ATTR_TEXT_COLOR, color);
    // Leaving the band and becoming stable again plays the sound again. SND_ASYNC returns at once,
    // so the UI thread does not wait for the sound to end.
    if (status.state == AT_STABLE && before != AT_STABLE && soundOn)
        sndPlaySoundA("Get Ready.wav", SND_ASYNC | SND_NODEFAULT);
}

void ClearAtSetpointIndicator()
{
    shownState = AT_NONE;
    if (mainPanel > 0)
        SetCtrlVal(mainPanel, MAIN_AT_SETPOINT, std::string_view(""));
}

int AtSetpointState() { return shownState; }
