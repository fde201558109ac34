/*
 * Checks temperature programs, converts them between Celsius and Fahrenheit, and works out how
 * long they take and which setpoints they pass through. ValidateProgram tests the program as a
 * whole and then each step through ValidateProgramStep, stopping at the first fault with a code
 * and a sentence for the user. The planning functions follow the steps with a running set value,
 * since a ramp given by its rate takes longer the further it has to go. They index steps straight
 * from the loops' fields, so a program has to pass validation before it is planned.
 */
#include "program/program.h"

#include "app/state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace {

// Rates and bands are degrees, so their limits scale with the unit: a
// program converted from one unit into the other stays acceptable.
constexpr float RATE_MIN_C = 0.01f;  // a degree in 100 minutes
// In Fahrenheit this becomes 0.09, through PerUnit.
constexpr float BAND_MIN_C = 0.05f;  // the at-setpoint band's narrowest

// Scales a difference of degrees, so there is no offset of 32 as there is for a temperature. It
// must not be used on setpoints.
float PerUnit(float celsiusDegrees, uint8_t celsius)
{
    return celsius != 0 ? celsiusDegrees : celsiusDegrees * 1.8f;
}

// Writes a point whatever the user's locale is. A number too long for the buffer, possible for a
// huge double, gives "?" instead of being cut.
std::string Fixed(double v, int decimals)
{
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// A value for a message: one decimal, or more when one decimal would show a
// different number than the one meant (0.004 is not "0.0").
std::string Shown(double v)
{
    // Goes first because the comparison below can never succeed for NaN or infinity.
    if (!std::isfinite(v))
        return "not a number";
    for (int decimals = 1; decimals < 4; ++decimals) {
        const std::string text = Fixed(v, decimals);
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Near enough for a number a person reads.
        if (std::fabs(back - v) <= 5e-4 * std::max(1.0, std::fabs(v)))
            return text;
    }
    return Fixed(v, 4);
}

// A refused value beside the limit it passes: as many decimals as it takes
// to tell them apart (125.04 is not "125.0").
std::string ShownApart(double v, double limit)
{
    std::string text = Shown(v);
    // For 125.04 against 125.0 both read "125.0" at first, as 0.04 is within the tolerance at that
    // size; the first round then gives "125.04". It stops at four decimals even if the texts are
    // still equal.
    for (int decimals = 2; decimals <= 4 && text == Shown(limit); ++decimals)
        text = Fixed(v, decimals);
    return text;
}

std::string Degrees(double v, uint8_t celsius)
{
    return Shown(v) + (celsius != 0 ? " \u00b0C" : " \u00b0F");
}

// The index counts from 0 and must be valid; the label counts from 1, as the user does. A kind
// without a name leaves out the brackets.
std::string StepLabel(const TempProgram& program, int index)
{
    const char* kind = StepKindName(program.steps[static_cast<size_t>(index)].kind);
    return "Step " + std::to_string(index + 1) +
           (kind[0] != '\0' ? std::string(" (") + kind + ")" : "") + ": ";
}

// Returns the code it is given, so a check can set the message and leave in one statement. The
// message may be nullptr when only the code matters.
int Refuse(int code, std::string* message, const std::string& text)
{
    if (message != nullptr)
        *message = text;
    return code;
}

// "" when v is a setpoint of the unit, else why not.
std::string OutsideLimits(float v, uint8_t celsius)
{
    // Has to come before the limits: NaN is neither below nor above anything and would pass both
    // comparisons. The texts begin with a space because the caller puts the subject in front.
    if (!std::isfinite(v))
        return " is not a number.";
    const float lo = UnitLowest(celsius);
    const float hi = UnitHighest(celsius);
    const char* letter = celsius != 0 ? " \u00b0C" : " \u00b0F";
    if (v < lo)
        return " " + ShownApart(v, lo) + letter + " is below the lowest setpoint, " +
               Degrees(lo, celsius) + ".";
    if (v > hi)
        return " " + ShownApart(v, hi) + letter + " is above the highest setpoint, " +
               Degrees(hi, celsius) + ".";
    return "";
}

// The finite test also keeps NaN out, and the upper limit belongs to the allowed range.
bool GoodSeconds(double s) { return std::isfinite(s) && s > 0.0 && s <= PROGRAM_MAX_STEP_SECONDS; }

// Only for a time that GoodSeconds refused: whatever is finite and above 0 is taken to be too
// long.
std::string SecondsFault(double s)
{
    if (!std::isfinite(s) || s <= 0.0)
        return "must be more than 0 s.";
    return "is longer than the longest step, " + DurationText(PROGRAM_MAX_STEP_SECONDS) + ".";
}

// The span of a loop: its first repeated step to the loop step itself.
struct Span {
    int from;
    int to;
};

// Turns the loop's first step, counted from 1, into an index from 0. The end is the loop step's
// own index, so the loop step lies within its span.
Span LoopSpan(const ProgramStep& loop, int index) { return {loop.first - 1, index}; }

// Checks the range first, then the count, then the position, and the other loops last, because
// LoopSpan makes sense only for a range that has passed.
int CheckLoop(const TempProgram& program, int index, std::string* message)
{
    const ProgramStep& s = program.steps[static_cast<size_t>(index)];
    const std::string label = StepLabel(program, index);
    // index counts from 0, so as a number from 1 it names the step just before the loop. For the
    // loop in step 4 index is 3, and steps 1 to 3 may be repeated. A loop as the first step has
    // nothing to repeat and always fails here.
    if (s.first < 1 || s.last < s.first || s.last > index)
        return Refuse(PROGRAM_ERR_LOOP, message,
                      label + "the steps repeated must be steps before the loop (" +
                          std::to_string(s.first) + " to " + std::to_string(s.last) +
                          " is not within 1 to " + std::to_string(index) + ").");
    if (s.times < 1 || s.times > PROGRAM_MAX_LOOP_TIMES)
        return Refuse(PROGRAM_ERR_LOOP, message,
                      label + "the steps run " + std::to_string(s.times) +
                          " times; it must be 1 to " + std::to_string(PROGRAM_MAX_LOOP_TIMES) +
                          ".");
    // The repeat jumps back from the loop step itself, so the steps it
    // repeats are the ones just before it; a gap would be repeated too.
    if (s.last != index)
        return Refuse(PROGRAM_ERR_LOOP, message,
                      label +
                          "a loop repeats the steps just before it: the last one must be step " +
                          std::to_string(index) + ", not " + std::to_string(s.last) + ".");
    const Span mine = LoopSpan(s, index);
    for (int k = 0; k < static_cast<int>(program.steps.size()); ++k) {
        const ProgramStep& other = program.steps[static_cast<size_t>(k)];
        // A loop whose first step is out of range has no usable span. It is passed over here and
        // refused by its own check.
        if (k == index || other.kind != STEP_LOOP || other.first < 1 || other.first > k)
            continue;
        const Span theirs = LoopSpan(other, k);
        // A loop in step 3 over steps 1 to 2 spans 0 to 2. One in step 5 over 2 to 4 spans 1 to 4,
        // which is neither apart nor inside, so it is refused; over 1 to 4 it spans 0 to 4 and
        // encloses the first.
        const bool disjoint = theirs.to < mine.from || mine.to < theirs.from;
        const bool nested = (theirs.from >= mine.from && theirs.to <= mine.to) ||
                            (mine.from >= theirs.from && mine.to <= theirs.to);
        if (!disjoint && !nested)
            return Refuse(PROGRAM_ERR_LOOP, message,
                          label + "its steps cross those of the loop in step " +
                              std::to_string(k + 1) + "; loops may only lie inside each other.");
    }
    return PROGRAM_OK;
}

}  // namespace

const char* StepKindName(int kind)
{
    switch (kind) {
    case STEP_STEP: return "step";
    case STEP_RAMP: return "ramp";
    case STEP_SOAK: return "soak";
    case STEP_LOOP: return "loop";
    case STEP_END: return "end";
    default: return "";
    }
}

// Compares with the names StepKindName gives, so the two cannot drift apart. The case of the
// letters matters, and an empty or unknown name gives 0. A new kind has to be added to this list
// as well.
int StepKindFromName(const std::string& name)
{
    for (const int kind : {STEP_STEP, STEP_RAMP, STEP_SOAK, STEP_LOOP, STEP_END})
        if (name == StepKindName(kind))
            return kind;
    return 0;
}

float UnitLowest(uint8_t celsius) { return celsius != 0 ? CELSIUS_MIN : FAHRENHEIT_MIN; }

float UnitHighest(uint8_t celsius) { return celsius != 0 ? CELSIUS_MAX : FAHRENHEIT_MAX; }

// Checks one step by itself, yet needs the whole program: the unit sets the limits, a loop is
// compared with the other loops, and an end looks at the standby temperature. The message is left
// untouched when the step is good.
int ValidateProgramStep(const TempProgram& program, int index, std::string* message)
{
    if (index < 0 || index >= static_cast<int>(program.steps.size()))
        return Refuse(PROGRAM_ERR_KIND, message,
                      "There is no step " + std::to_string(index + 1) + ".");
    const ProgramStep& s = program.steps[static_cast<size_t>(index)];
    const uint8_t c = program.celsius;
    const std::string label = StepLabel(program, index);
    switch (s.kind) {
    case STEP_STEP:
    case STEP_RAMP:
        // A ramp's target is checked before its rate or duration, so a ramp with both wrong
        // reports the target.
        if (const std::string why = OutsideLimits(s.target, c); !why.empty())
            return Refuse(PROGRAM_ERR_TARGET, message, label + "the target" + why);
        if (s.kind == STEP_STEP)
            return PROGRAM_OK;
        // A ramp has either a rate or a duration, and 0 means not given. With neither, this branch
        // is taken too, and the rate of 0 is refused as below the lowest.
        if (s.rate != 0.0f || !(s.seconds > 0.0)) {
            if (s.seconds > 0.0)
                return Refuse(PROGRAM_ERR_RATE, message,
                              label + "give a rate or a duration, not both.");
            const float lo = PerUnit(RATE_MIN_C, c);
            // The fastest rate allowed crosses the whole setpoint range in one minute.
            const float hi = (UnitHighest(c) - UnitLowest(c));
            const char* per = c != 0 ? " \u00b0C/min" : " \u00b0F/min";
            if (!std::isfinite(s.rate) || s.rate < lo || s.rate > hi)
                return Refuse(PROGRAM_ERR_RATE, message,
                              label + "the rate " + Shown(s.rate) + per + " is outside " +
                                  Shown(lo) + " to " + Shown(hi) + per + ".");
            return PROGRAM_OK;
        }
        if (!GoodSeconds(s.seconds))
            return Refuse(PROGRAM_ERR_TIME, message,
                          label + "the duration " + SecondsFault(s.seconds));
        return PROGRAM_OK;
    case STEP_SOAK: {
        if (!GoodSeconds(s.seconds))
            return Refuse(PROGRAM_ERR_TIME, message,
                          label + "the soak time " + SecondsFault(s.seconds));
        const float lo = PerUnit(BAND_MIN_C, c);
        const float hi = PerUnit(PROGRAM_MAX_BAND_C, c);
        // A band of exactly 0 is a choice and not a fault, so it skips the limits. NaN differs
        // from 0 and is caught by the finite test.
        if (s.band != 0.0f && (!std::isfinite(s.band) || s.band < lo || s.band > hi))
            return Refuse(PROGRAM_ERR_BAND, message,
                          label + "the band \u00b1" + Degrees(s.band, c) + " is outside \u00b1" +
                              Degrees(lo, c) + " to \u00b1" + Degrees(hi, c) +
                              " (0 takes the at-setpoint band).");
        return PROGRAM_OK;
    }
    case STEP_LOOP: return CheckLoop(program, index, message);
    case STEP_END:
        // As the end must be last and a loop repeats only steps before itself, an end can never
        // lie inside a loop. A program without an end step is accepted too.
        if (index != static_cast<int>(program.steps.size()) - 1)
            return Refuse(PROGRAM_ERR_END, message, label + "only the last step may be an end.");
        if (s.endAction != END_HOLD && s.endAction != END_STANDBY)
            return Refuse(PROGRAM_ERR_END, message, label + "the end must hold or go to standby.");
        if (s.endAction == END_STANDBY && std::isnan(program.standby))
            return Refuse(PROGRAM_ERR_STANDBY, message,
                          label +
                              "it goes to standby, but the program has no standby temperature.");
        return PROGRAM_OK;
    default:
        return Refuse(PROGRAM_ERR_KIND, message,
                      "Step " + std::to_string(index + 1) + ": the kind of step is unknown.");
    }
}

int ValidateProgram(const TempProgram& program, std::string* message)
{
    // The checks run from the cheap ones on the whole program to the single steps, and the first
    // fault found is the one reported.
    if (program.name.empty() || program.name.size() > static_cast<size_t>(PROGRAM_MAX_NAME))
        return Refuse(PROGRAM_ERR_NAME, message,
                      "The program's name must have 1 to " + std::to_string(PROGRAM_MAX_NAME) +
                          " characters.");
    // The cast keeps the bytes of UTF-8 letters, negative in a signed char, from looking like
    // control characters.
    for (const char ch : program.name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return Refuse(PROGRAM_ERR_NAME, message,
                          "The program's name holds a control character.");
    if (program.steps.empty())
        return Refuse(PROGRAM_ERR_EMPTY, message, "The program has no steps.");
    if (program.steps.size() > static_cast<size_t>(PROGRAM_MAX_STEPS))
        return Refuse(PROGRAM_ERR_TOO_MANY_STEPS, message,
                      "The program has " + std::to_string(program.steps.size()) +
                          " steps; at most " + std::to_string(PROGRAM_MAX_STEPS) + " are allowed.");
    // NaN stands for "no standby temperature" and is allowed as long as nothing needs one; any
    // other value has to be a setpoint of the unit.
    if (!std::isnan(program.standby))
        if (const std::string why = OutsideLimits(program.standby, program.celsius); !why.empty())
            return Refuse(PROGRAM_ERR_STANDBY, message, "The standby temperature" + why);
    if (program.alarmAborts && std::isnan(program.standby))
        return Refuse(PROGRAM_ERR_STANDBY, message,
                      "An alarm is to abort the program to standby, but the program has no standby "
                      "temperature.");
    for (int i = 0; i < static_cast<int>(program.steps.size()); ++i)
        if (const int rc = ValidateProgramStep(program, i, message); rc != PROGRAM_OK)
            return rc;
    return PROGRAM_OK;
}

// Returns a copy and leaves the program given as it was. It does not validate, so a caller checks
// the result when the limits matter.
TempProgram ConvertProgram(const TempProgram& program, uint8_t toCelsius)
{
    const bool toC = toCelsius != 0;
    if ((program.celsius != 0) == toC)
        return program;
    // Temperatures move with the offset and differences without it: a target of 50 °C becomes 122
    // °F, while a rate of 2 °C/min becomes 3.6 °F/min. The sums are done in double and rounded to
    // float once.
    auto temperature = [toC](float v) {
        const double d = v;
        return static_cast<float>(toC ? (d - 32.0) / 1.8 : d * 1.8 + 32.0);
    };
    auto degrees = [toC](float v) {
        const double d = v;
        return static_cast<float>(toC ? d / 1.8 : d * 1.8);
    };
    TempProgram out = program;
    out.celsius = toC ? 1 : 0;
    // NaN would survive the sum as well, but the test states that a missing standby stays missing.
    if (!std::isnan(out.standby))
        out.standby = temperature(out.standby);
    for (ProgramStep& s : out.steps) {
        if (s.kind == STEP_STEP || s.kind == STEP_RAMP)
            s.target = temperature(s.target);
        // Scaling leaves 0 at 0, so a ramp given by its duration and a soak that takes the
        // at-setpoint band keep their meaning.
        s.rate = degrees(s.rate);
        s.band = degrees(s.band);
    }
    return out;
}

namespace {

// With a rate, the time follows from the distance, up or down: from 25 to 50 at 5 a minute is 25 /
// 5 * 60 = 300 s. Without one the duration holds, wherever the ramp starts.
double RampSeconds(const ProgramStep& s, float from)
{
    if (s.rate > 0.0f)
        return std::fabs(static_cast<double>(s.target) - from) / s.rate * 60.0;
    return s.seconds;
}

// Seconds of steps first..last (0-based, inclusive) run once, from the set
// value sv, which is left at where they end. done gives the passes each loop
// has made already (nullptr: none). A loop's later passes all start where
// its steps end, so they are alike: one of them, times the passes left.
double WalkSeconds(const TempProgram& p, int first, int last, float& sv,
                   const std::vector<int>* done)
{
    double total = 0.0;
    for (int i = first; i <= last; ++i) {
        const ProgramStep& s = p.steps[static_cast<size_t>(i)];
        switch (s.kind) {
        case STEP_STEP: sv = s.target; break;
        case STEP_RAMP:
            total += RampSeconds(s, sv);
            sv = s.target;
            break;
        case STEP_SOAK: total += s.seconds; break;
        case STEP_LOOP: {
            const int made = done != nullptr && static_cast<size_t>(i) < done->size()
                                 ? (*done)[static_cast<size_t>(i)]
                                 : 0;
            // The walk has already counted one pass on its way to the loop step, hence the 1 taken
            // off. A 60 s soak repeated 3 times gives 60 + 2 * 60 = 180 s; with one jump back
            // already made, one more pass is left.
            const int left = s.times - 1 - made;
            // Passes no counts down, because inner loops start afresh in each later pass. The
            // multiplication keeps the work independent of how often a loop runs.
            if (left > 0)
                total += left * WalkSeconds(p, s.first - 1, s.last - 1, sv, nullptr);
            break;
        }
        default: break;
        }
    }
    return total;
}

}  // namespace

double PlannedProgramSeconds(const TempProgram& program, float startSetpoint)
{
    float sv = startSetpoint;
    return WalkSeconds(program, 0, static_cast<int>(program.steps.size()) - 1, sv, nullptr);
}

// Counts the step at from in full, so time already spent in it is for the caller to take off. A
// from past the last step gives 0.
double PlannedSecondsFrom(const TempProgram& program, int from, float sv,
                          const std::vector<int>& loopsDone)
{
    return WalkSeconds(program, std::max(from, 0), static_cast<int>(program.steps.size()) - 1, sv,
                       &loopsDone);
}

// Plays the program out pass by pass, unlike WalkSeconds, because every repeat needs its own
// points. The result begins with the start setpoint at time 0 and is cut off after maxPoints.
std::vector<PlanPoint> PlannedSetpoints(const TempProgram& program, float startSetpoint,
                                        int maxPoints)
{
    std::vector<PlanPoint> points;
    if (maxPoints <= 0)
        return points;
    double t = 0.0;
    float sv = startSetpoint;
    points.push_back({t, sv});
    std::vector<int> done(program.steps.size(), 0);
    const int n = static_cast<int>(program.steps.size());
    // The limit on points also ends the walk early for a program with many repeats. i moves on at
    // the bottom, so that a loop can set it instead.
    for (int i = 0; i < n && static_cast<int>(points.size()) < maxPoints;) {
        const ProgramStep& s = program.steps[static_cast<size_t>(i)];
        switch (s.kind) {
        case STEP_STEP:
            // The new point has the same time as the one before, which draws the step as an
            // upright jump.
            sv = s.target;
            points.push_back({t, sv});
            break;
        case STEP_RAMP:
            t += RampSeconds(s, sv);
            sv = s.target;
            points.push_back({t, sv});
            break;
        case STEP_SOAK:
            t += s.seconds;
            points.push_back({t, sv});
            break;
        case STEP_LOOP:
            // done counts the jumps back. With times at 3 it goes 0 to 1 and 1 to 2, then the test
            // fails and the walk moves past the loop after three passes.
            if (done[static_cast<size_t>(i)] < s.times - 1) {
                ++done[static_cast<size_t>(i)];
                // Loops inside this one must run in full again on the next pass, so their counts
                // go back to 0.
                for (int k = s.first - 1; k < i; ++k)
                    if (program.steps[static_cast<size_t>(k)].kind == STEP_LOOP)
                        done[static_cast<size_t>(k)] = 0;
                i = s.first - 1;
                // Skips the ++i below, which would otherwise leave out the first repeated step.
                continue;
            }
            done[static_cast<size_t>(i)] = 0;
            break;
        case STEP_END:
            // Going to standby is one more jump at the end time. An end that holds adds no point,
            // as the set value stays where it is.
            if (s.endAction == END_STANDBY && !std::isnan(program.standby)) {
                sv = program.standby;
                points.push_back({t, sv});
            }
            break;
        default: break;
        }
        ++i;
    }
    if (static_cast<int>(points.size()) > maxPoints)
        points.resize(static_cast<size_t>(maxPoints));
    return points;
}

std::string DurationText(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        return "?";
    // Rounded to whole seconds before the unit is chosen, so 59.6 s reads "1 min" and never "60
    // s".
    const long long s = std::llround(seconds);
    if (s < 60)
        return std::to_string(s) + " s";
    if (s < 3600) {
        const long long sec = s % 60;
        return std::to_string(s / 60) + " min" + (sec != 0 ? " " + std::to_string(sec) + " s" : "");
    }
    // From an hour up, seconds are rounded into the minutes before hours are split off: 7170 s is
    // 120 minutes and reads "2 h 00 min", not "1 h 60 min".
    const long long m = (s + 30) / 60;
    const long long mm = m % 60;
    return std::to_string(m / 60) + " h " + (mm < 10 ? "0" : "") + std::to_string(mm) + " min";
}

// Always one decimal and a plain letter without the degree sign, unlike Degrees, which adds
// decimals when a value needs them.
std::string TemperatureText(float value, uint8_t celsius)
{
    return Fixed(value, 1) + (celsius != 0 ? " C" : " F");
}
