// The program model: which programs are refused and with which words, the
// conversion between the units, the planned duration, and the alarms.
#include "program/alarms.h"
#include "tests/program/engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace enginetest;

// A program that must not validate. `words` may stand anywhere in the message, so a case can quote
// just the part that matters.
struct RefusedCase {
    const char* name;
    TempProgram program;
    int code;
    const char* words;  // part of the message
};

TempProgram WithName(TempProgram p, std::string name)
{
    p.name = std::move(name);
    return p;
}

TempProgram WithStandby(TempProgram p, float standby, bool alarmAborts)
{
    p.standby = standby;
    p.alarmAborts = alarmAborts;
    return p;
}

// Changes one field of an otherwise good step, for faults the helpers cannot build, such as a ramp
// with both a rate and a duration. Lambdas passed here must capture nothing, as they become plain
// function pointers.
ProgramStep Bad(ProgramStep s, void (*change)(ProgramStep&))
{
    change(s);
    return s;
}

// Built once on the first call and shared by reference afterwards.
const std::vector<RefusedCase>& RefusedCases()
{
    // In "loops crossing", the loop in step 4 repeats step 3, which is itself a loop going back to
    // step 2, outside that range. In "loop leaving a gap", the loop in step 3 repeats step 1 and
    // leaves out step 2.
    static const std::vector<RefusedCase> cases = {
        {"target above Celsius", Program({StepTo(40.0f), RampAt(125.1f, 1.0f)}), PROGRAM_ERR_TARGET,
         "Step 2 (ramp): the target 125.1 \u00b0C is above the highest setpoint, 125.0 \u00b0C."},
        {"target below Celsius", Program({StepTo(-10.5f)}), PROGRAM_ERR_TARGET,
         "Step 1 (step): the target -10.5 \u00b0C is below the lowest setpoint, -10.0 \u00b0C."},
        {"target below Fahrenheit", Program({StepTo(13.9f)}, 0), PROGRAM_ERR_TARGET,
         "Step 1 (step): the target 13.9 \u00b0F is below the lowest setpoint, 14.0 \u00b0F."},
        {"target not a number", Program({StepTo(NAN)}), PROGRAM_ERR_TARGET,
         "Step 1 (step): the target is not a number."},
        {"rate of zero and no time", Program({RampAt(50.0f, 0.0f)}), PROGRAM_ERR_RATE,
         "Step 1 (ramp): the rate 0.0 \u00b0C/min is outside 0.01 to 135.0 \u00b0C/min."},
        {"rate too fast", Program({RampAt(50.0f, 136.0f)}), PROGRAM_ERR_RATE,
         "Step 1 (ramp): the rate 136.0"},
        {"negative rate", Program({RampAt(50.0f, -1.0f)}), PROGRAM_ERR_RATE,
         "Step 1 (ramp): the rate -1.0"},
        {"rate and duration",
         Program({Bad(RampAt(50.0f, 1.0f), [](ProgramStep& s) { s.seconds = 60; })}),
         PROGRAM_ERR_RATE, "Step 1 (ramp): give a rate or a duration, not both."},
        {"soak of no time", Program({StepTo(30.0f), Soak(0.0)}), PROGRAM_ERR_TIME,
         "Step 2 (soak): the soak time must be more than 0 s."},
        {"soak longer than a week", Program({Soak(8 * 24 * 3600.0)}), PROGRAM_ERR_TIME,
         "Step 1 (soak): the soak time is longer than the longest step"},
        {"band too wide", Program({Soak(60.0, 10.5f)}), PROGRAM_ERR_BAND,
         "Step 1 (soak): the band"},
        {"negative band", Program({Soak(60.0, -1.0f)}), PROGRAM_ERR_BAND,
         "Step 1 (soak): the band"},
        {"loop of later steps", Program({StepTo(30.0f), Loop(1, 3, 2), StepTo(40.0f)}),
         PROGRAM_ERR_LOOP, "Step 2 (loop): the steps repeated must be steps before the loop"},
        {"loop leaving a gap", Program({StepTo(30.0f), StepTo(40.0f), Loop(1, 1, 2)}),
         PROGRAM_ERR_LOOP, "Step 3 (loop): a loop repeats the steps just before it"},
        {"loop run no times", Program({StepTo(30.0f), Loop(1, 1, 0)}), PROGRAM_ERR_LOOP,
         "Step 2 (loop): the steps run 0 times"},
        {"loops crossing", Program({StepTo(30.0f), StepTo(40.0f), Loop(2, 2, 2), Loop(3, 3, 2)}),
         PROGRAM_ERR_LOOP, "Step 3 (loop): its steps cross those of the loop in step 4"},
        {"end before the last step", Program({End(END_HOLD), StepTo(30.0f)}), PROGRAM_ERR_END,
         "Step 1 (end): only the last step may be an end."},
        {"standby end without a standby", Program({StepTo(30.0f), End(END_STANDBY)}),
         PROGRAM_ERR_STANDBY,
         "Step 2 (end): it goes to standby, but the program has no standby temperature."},
        {"standby out of range", WithStandby(Program({StepTo(30.0f)}), 130.0f, false),
         PROGRAM_ERR_STANDBY, "The standby temperature 130.0 \u00b0C is above"},
        {"alarm to standby without one", WithStandby(Program({StepTo(30.0f)}), NAN, true),
         PROGRAM_ERR_STANDBY, "has no standby temperature"},
        {"unknown kind", Program({Bad(StepTo(30.0f), [](ProgramStep& s) { s.kind = 9; })}),
         PROGRAM_ERR_KIND, "Step 1: the kind of step is unknown."},
        {"no steps", Program({}), PROGRAM_ERR_EMPTY, "The program has no steps."},
        {"no name", WithName(Program({StepTo(30.0f)}), ""), PROGRAM_ERR_NAME, "name"},
        {"control character in the name", WithName(Program({StepTo(30.0f)}), "a\nb"),
         PROGRAM_ERR_NAME, "control character"},
        {"too many steps", Program(std::vector<ProgramStep>(100, StepTo(30.0f))),
         PROGRAM_ERR_TOO_MANY_STEPS, "100 steps; at most 99"},
    };
    return cases;
}

// Each program is tried twice, with ValidateProgram for the code and the words, and with a start,
// which must refuse it as well rather than rely on the caller having validated it.
TEST(ProgramTest, RefusedProgramsNameTheStepAndTheFault)
{
    for (const RefusedCase& c : RefusedCases()) {
        std::string message;
        EXPECT_EQ(ValidateProgram(c.program, &message), c.code) << c.name;
        EXPECT_NE(message.find(c.words), std::string::npos) << c.name << ": " << message;
        // A refused program never starts, and nothing is sent.
        Block b;
        EXPECT_NE(b.Start(c.program), PROGRAM_OK) << c.name;
        // Start passes the engine's output through Take, so a setpoint handed out despite the
        // refusal would be recorded here.
        EXPECT_TRUE(b.writes.empty()) << c.name;
        EXPECT_FALSE(ProgramRunActive(b.run)) << c.name;
    }
}

// The range includes its ends in both units: one step at the lowest setpoint and a ramp to the
// highest must pass.
TEST(ProgramTest, TheLimitsThemselvesAreSetpoints)
{
    for (const uint8_t celsius : {uint8_t{1}, uint8_t{0}}) {
        const TempProgram p = Program(
            {StepTo(UnitLowest(celsius)), RampAt(UnitHighest(celsius), 1.0f), Soak(60.0)}, celsius);
        std::string message;
        EXPECT_EQ(ValidateProgram(p, &message), PROGRAM_OK) << message;
    }
}

// Temperatures are scaled by 1.8 and shifted by 32, while rates and bands are differences and are
// only scaled: 125 becomes 257, but a rate of 2 becomes 3.6 and a band of 0.5 becomes 0.9.
TEST(ProgramTest, ConversionUsesTheUnitChangeFormulasAndRefusesWhatFallsOutside)
{
    TempProgram c = Program({StepTo(-10.0f), RampAt(125.0f, 2.0f), Soak(60.0, 0.5f)});
    c.standby = 25.0f;
    const TempProgram f = ConvertProgram(c, 0);
    EXPECT_EQ(f.celsius, 0);
    EXPECT_FLOAT_EQ(f.steps[0].target, 14.0f);
    EXPECT_FLOAT_EQ(f.steps[1].target, 257.0f);
    EXPECT_FLOAT_EQ(f.steps[1].rate, 3.6f);
    EXPECT_FLOAT_EQ(f.steps[2].band, 0.9f);
    EXPECT_FLOAT_EQ(f.standby, 77.0f);
    EXPECT_EQ(ValidateProgram(f, nullptr), PROGRAM_OK);
    // The way back must return the original values, within float rounding.
    const TempProgram back = ConvertProgram(f, 1);
    EXPECT_FLOAT_EQ(back.steps[1].target, 125.0f);
    EXPECT_FLOAT_EQ(back.steps[1].rate, 2.0f);

    // 258 °F is 125.6 °C: refused in Celsius, never clamped to 125.
    const TempProgram hot = ConvertProgram(Program({StepTo(50.0f), StepTo(258.0f)}, 0), 1);
    std::string message;
    // ConvertProgram itself reports nothing; the value out of range stays in the program and
    // validation finds it. (258 - 32) / 1.8 is 125.56, shown as 125.6, and the step keeps its
    // number.
    EXPECT_EQ(ValidateProgram(hot, &message), PROGRAM_ERR_TARGET);
    EXPECT_NE(message.find("Step 2 (step): the target 125.6"), std::string::npos) << message;
}

// The planned duration, nested loops included, is what the engine takes on
// a block that follows at once.
TEST(ProgramTest, PlannedDurationMatchesARunWithLoopsInside)
{
    // Steps 3 and 4 run twice within each of the three outer passes. The ramp by duration takes
    // its 120 s also on the second inner pass, where the setpoint is at 30 already.
    const TempProgram p = Program({RampAt(40.0f, 5.0f), Soak(60.0), RampOver(30.0f, 120.0),
                                   Soak(30.0), Loop(3, 4, 2), RampAt(60.0f, 10.0f), Loop(1, 6, 3)});
    // 3 min up, 1 min, 2 min down, 30 s, again 2 min and 30 s, 3 min up;
    // passes 2 and 3 start at 60: 4 min down to 40.
    const double planned = PlannedProgramSeconds(p, 25.0f);
    // The first pass takes 720 s and the other two 780 s each, 2280 s in all. Only the first ramp
    // differs: 15 degrees at 5 a minute are 180 s, 20 degrees are 240 s.
    EXPECT_DOUBLE_EQ(planned, (180 + 60 + 150 + 150 + 180) + 2 * (240 + 60 + 150 + 150 + 180));
    Block b;
    ASSERT_EQ(b.Start(p), PROGRAM_OK);
    b.RunFor(24 * 3600.0);
    // Each step that changes the setpoint costs the reading its last write
    // waits for.
    EXPECT_NEAR(b.endedAt, planned, 3 * 8 + 2);
    const std::vector<PlanPoint> plan = PlannedSetpoints(p, 25.0f, 1000);
    // Guards the calls to back() below, which need at least one point.
    ASSERT_FALSE(plan.empty());
    EXPECT_DOUBLE_EQ(plan.back().t, planned);
    // The plan ends at the target of the last ramp in the last pass, not at the first target or
    // the starting value.
    EXPECT_FLOAT_EQ(plan.back().setpoint, 60.0f);
}

// Seconds are left out when they are zero, and minutes after an hour have two digits: 3900 s is 1
// h 05 min. The temperature text here has no degree sign, unlike the validation messages.
TEST(ProgramTest, DurationAndTemperatureTexts)
{
    EXPECT_EQ(DurationText(45.0), "45 s");
    EXPECT_EQ(DurationText(750.0), "12 min 30 s");
    EXPECT_EQ(DurationText(600.0), "10 min");
    EXPECT_EQ(DurationText(3900.0), "1 h 05 min");
    EXPECT_EQ(TemperatureText(-5.0f, 1), "-5.0 C");
    EXPECT_EQ(TemperatureText(212.0f, 0), "212.0 F");
}

// A series of process values fed in order, with the events expected from them. The index counts
// from 0, and true marks an onset, false a clearing.
struct AlarmCase {
    const char* name;
    AlarmSettings settings;
    uint8_t celsius;
    std::vector<float> pvs;  // set value 50 (Celsius) or 122 (Fahrenheit)
    bool watched;
    std::vector<std::pair<int, bool>> events;  // (reading index, onset)
};

// The limit is in Celsius whatever unit the readings have. The other alarms keep their defaults,
// which the case "off" shows to be off.
AlarmSettings High(float c)
{
    AlarmSettings s;
    s.highOn = true;
    s.highC = c;
    return s;
}

AlarmSettings Low(float c)
{
    AlarmSettings s;
    s.lowOn = true;
    s.lowC = c;
    return s;
}

// The limit is a distance from the set value in degrees Celsius, not a temperature.
AlarmSettings Deviation(float c)
{
    AlarmSettings s;
    s.deviationOn = true;
    s.deviationC = c;
    return s;
}

// An alarm clears only some way back inside its limit, so noise at the limit does not repeat the
// lines. With a high limit of 60, 60.2 raises it, 59.9 and 60.1 change nothing, and 59.7 clears
// it. In Fahrenheit 60 °C is 140, so 140.5 raises it and 139.5 clears it.
TEST(AlarmTest, EachAlarmGivesOneLineAtOnsetAndOneAtClearing)
{
    const std::vector<AlarmCase> cases = {
        {"high, with noise at the limit",
         High(60.0f),
         1,
         {59.0f, 60.2f, 59.9f, 60.1f, 59.7f, 59.0f},
         false,
         {{1, true}, {4, false}}},
        {"high in Fahrenheit means the same temperature",
         High(60.0f),
         0,
         {139.0f, 140.5f, 139.5f},
         false,
         {{1, true}, {2, false}}},
        {"low", Low(20.0f), 1, {25.0f, 19.0f, 19.5f, 20.3f}, false, {{1, true}, {3, false}}},
        {"equal to the limit is no alarm", High(60.0f), 1, {60.0f, 60.0f}, false, {}},
        {"deviation only while watched", Deviation(1.0f), 1, {52.0f, 52.0f}, false, {}},
        {"deviation while watched",
         Deviation(1.0f),
         1,
         {50.5f, 51.5f, 50.9f, 50.7f},
         true,
         {{1, true}, {3, false}}},
        {"off", AlarmSettings{}, 1, {-50.0f, 200.0f}, true, {}},
    };
    for (const AlarmCase& c : cases) {
        // The state remembers between readings which alarms are active, so every case needs its
        // own, and the values must be fed in order.
        AlarmState state;
        std::vector<std::pair<int, bool>> seen;
        // 122 °F is 50 °C, so the set value is the same temperature in both units.
        const float sv = c.celsius != 0 ? 50.0f : 122.0f;
        for (size_t i = 0; i < c.pvs.size(); ++i)
            for (const AlarmEvent& e :
                 UpdateAlarms(state, c.settings, c.pvs[i], sv, c.celsius, c.watched)) {
                seen.emplace_back(static_cast<int>(i), e.onset);
                // A result of 0 means the prefix opens the text, which ties the wording to the
                // onset flag.
                EXPECT_EQ(e.text.find(e.onset ? "Alarm: " : "Alarm cleared: "), 0u) << e.text;
            }
        // Comparing the whole list also catches an extra event, such as a second onset while the
        // alarm is still active.
        EXPECT_EQ(seen, c.events) << c.name;
    }
    // A deviation alarm that is no longer watched clears, with its line.
    AlarmState state;
    EXPECT_EQ(UpdateAlarms(state, Deviation(1.0f), 53.0f, 50.0f, 1, true).size(), 1u);
    // The same readings as before, 3 degrees off with a limit of 1; only the watched flag has
    // changed, so the clearing can come from nothing else.
    const std::vector<AlarmEvent> ended =
        UpdateAlarms(state, Deviation(1.0f), 53.0f, 50.0f, 1, false);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].onset);
    // No alarm may stay marked as active, or the next onset would be taken for one already
    // reported.
    EXPECT_EQ(state.active, 0);
}

}  // namespace
