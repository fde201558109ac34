// The program engine on a clock the test owns: ramps, guaranteed soaks,
// loops, end actions, a lost link, the operator's commands, and a six-hour
// program, each judged by the setpoints handed out and the lines logged.
#include "tests/program/engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace enginetest;

// One ramp with the conditions it runs under. A rate above 0 makes the test build the ramp by
// rate, otherwise by `seconds`; the engine refuses a ramp that gives both.
struct RampCase {
    const char* name;
    float from;
    float to;
    float rate;      // degrees per minute, or 0
    double seconds;  // when rate is 0
    float resolution;
    // Seconds between readings. With 1.07 no reading falls on the end of the 720 s fall from 80 to
    // 20, so the engine must still finish on the exact target.
    double period;
    uint8_t celsius;
};

const RampCase rampCases[] = {
    {"slow rise in tenths", 25.0f, 80.0f, 2.0f, 0.0, 0.1f, 1.0, 1},
    {"fall at an odd period", 80.0f, 20.0f, 5.0f, 0.0, 0.1f, 1.07, 1},
    {"whole degrees to a target between them", 25.0f, 31.5f, 1.0f, 0.0, 1.0f, 1.0, 1},
    {"faster than a step a reading", 20.0f, 100.0f, 120.0f, 0.0, 0.1f, 1.0, 1},
    {"by duration, below zero", 30.0f, -10.0f, 0.0f, 600.0, 0.1f, 1.0, 1},
    {"Fahrenheit across the range", 14.0f, 257.0f, 10.0f, 0.0, 0.1f, 1.0, 0},
};

class RampTest : public ::testing::TestWithParam<RampCase> {};

// The program is a single ramp without an end step, so the run finishes by itself when the ramp is
// done. Every accepted write is then compared with the ideal straight line.
TEST_P(RampTest, SetpointsFollowTheLineWithinOneStepAndNeverPassTheTarget)
{
    const RampCase& c = GetParam();
    Block b;
    b.sv = c.from;
    b.celsius = c.celsius;
    b.period = c.period;
    ProgramRunConfig config;
    config.resolution = c.resolution;
    const ProgramStep ramp = c.rate > 0.0f ? RampAt(c.to, c.rate) : RampOver(c.to, c.seconds);
    ASSERT_EQ(b.Start(Program({ramp}, c.celsius), config), PROGRAM_OK);
    // A day is just an upper bound that keeps a stuck run from looping forever; RunFor stops as
    // soon as the run ends.
    b.RunFor(24 * 3600.0);

    const double span = std::fabs(static_cast<double>(c.to) - c.from);
    // 25 to 80 is a span of 55 degrees; at 2 a minute that is 55 / 2 * 60 = 1650 s.
    const double length = c.rate > 0.0f ? span / c.rate * 60.0 : c.seconds;
    // The sign turns a fall into a rise, so the same inequalities judge both directions.
    const double dir = c.to > c.from ? 1.0 : -1.0;
    ASSERT_FALSE(b.writes.empty());
    EXPECT_EQ(b.writes.back().value, c.to) << "the last setpoint is the target exactly";
    float previous = c.from;
    for (const Written& w : b.writes) {
        // For the first case at t = 300 the line is at 25 + 55 * 300 / 1650 = 35. The inner min
        // keeps the line at the target for a write that comes after the planned length.
        const double line =
            std::clamp(c.from + dir * span * std::min(1.0, w.t / length),
                       std::min<double>(c.from, c.to), std::max<double>(c.from, c.to));
        // Positive when the setpoint lags. On a fall with the line at 70 and 70.1 sent, -1 * (70 -
        // 70.1) gives 0.1 behind.
        const double behind = dir * (line - w.value);
        EXPECT_GE(behind, -1e-4) << "ahead of the line at t=" << w.t;
        EXPECT_LT(behind, c.resolution + 1e-4) << "more than a step behind at t=" << w.t;
        EXPECT_LE(dir * (w.value - c.to), 1e-6) << "past the target at t=" << w.t;
        // Only a change at the display's resolution is sent, and never back.
        EXPECT_GE(dir * (w.value - previous), w.value == c.to ? 0.0 : c.resolution - 1e-4)
            << "at t=" << w.t;
        // Starting from `c.from` means the first write too must be a full step away from the value
        // the block already had.
        previous = w.value;
    }
    // The ramp is over within a reading of its planned length.
    EXPECT_GE(b.endedAt, length - 1e-6);
    // Two periods of slack leave room for the final write and for the reading after it: the 720 s
    // fall at 1.07 s must be over by 722.14 s.
    EXPECT_LE(b.endedAt, length + 2 * c.period + 1e-6);
}

// CaseName is needed because gtest accepts only letters, digits and underscores in a test name,
// while the case names contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(Engine, RampTest, ::testing::ValuesIn(rampCases), CaseName<RampCase>);

// A step to 50 and a 600 s soak in ±0.5; the process value is 2 degrees off
// at the readings inside each excursion [from, to).
struct SoakCase {
    const char* name;
    // Half-open intervals on the test's clock, so with one reading a second {400, 401} spoils
    // exactly one reading.
    std::vector<std::pair<double, double>> excursions;
    int pausedLines;  // excursions that began after the band was reached
};

const SoakCase soakCases[] = {
    {"never leaves the band", {}, 0},
    {"one excursion", {{100.0, 200.0}}, 1},
    {"two excursions", {{50.0, 110.0}, {300.0, 345.0}}, 2},
    {"still approaching at the start", {{0.0, 120.0}}, 0},
    {"approaching, then an excursion", {{0.0, 30.0}, {400.0, 401.0}}, 1},
};

class SoakTest : public ::testing::TestWithParam<SoakCase> {};

// The soak's clock must stand still while the process value is out of the band, so the end moves
// by the sum of the excursions and nothing else.
TEST_P(SoakTest, LastsLongerByExactlyTheTimeOutsideTheBand)
{
    const SoakCase& c = GetParam();
    Block b;
    // An offset of 2 degrees is well outside the 0.5 band. It is added to the current set value,
    // so it holds whatever setpoint is in force.
    b.pv = [&c](double t, float sv) {
        for (const auto& [from, to] : c.excursions)
            if (t >= from && t < to)
                return sv + 2.0f;
        return sv;
    };
    ASSERT_EQ(b.Start(Program({StepTo(50.0f), Soak(600.0, 0.5f)})), PROGRAM_OK);
    b.RunFor(3600.0);

    // No reading exists before t = 1, so an excursion from 0 counts from 1. For {0, 120} that is
    // 119 s, and the end comes at 1 + 600 + 119 = 720.
    double outside = 0.0;
    for (const auto& [from, to] : c.excursions)
        outside += std::max(0.0, to - std::max(from, 1.0));
    // The step's write goes at the start; the soak begins on the first
    // reading (t = 1).
    EXPECT_DOUBLE_EQ(b.endedAt, 1.0 + 600.0 + outside);
    // An excursion that is there from the first reading is still the approach to the band, so it
    // lengthens the run without a pause or a resume line.
    EXPECT_EQ(b.LinesWith("Program soak paused"), c.pausedLines);
    EXPECT_EQ(b.LinesWith("Program soak resumed"), c.pausedLines);
    ASSERT_EQ(b.writes.size(), 1u) << "a soak sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Engine, SoakTest, ::testing::ValuesIn(soakCases), CaseName<SoakCase>);

TEST(EngineTest, SoakThatWaitsForStableCountsFromTheHoldTimesEnd)
{
    Block b;
    // The block is there from t = 50.
    b.pv = [](double t, float sv) { return t < 50.0 ? sv - 5.0f : sv + 0.1f; };
    ProgramRunConfig config;
    // The early offset of -5 is outside both this band and the soak's 2.0, and the later +0.1 is
    // inside both, so the hold time can begin only at t = 50.
    config.atBand = 0.5f;
    config.holdSeconds = 30.0;
    ASSERT_EQ(b.Start(Program({StepTo(50.0f), Soak(100.0, 2.0f, true)}), config), PROGRAM_OK);
    b.RunFor(3600.0);
    // Stable at t = 80 (in the band from 50, held 30 s); then 100 s count.
    EXPECT_DOUBLE_EQ(b.endedAt, 180.0);
    EXPECT_EQ(b.LinesWith("stable at 50.0 C"), 1);
}

// The inner loop's pass counter has to be reset whenever the outer loop comes round again,
// otherwise the inner steps would run twice in the first outer pass only.
TEST(EngineTest, LoopsRunTheirStepsTheGivenNumberOfTimesAndNestedLoopsStartAfresh)
{
    Block b;
    // Outer: steps 1..6 three times; inner: steps 2..5 twice.
    ASSERT_EQ(b.Start(Program({StepTo(30.0f), StepTo(40.0f), Soak(5.0), StepTo(45.0f), Soak(5.0),
                               Loop(2, 5, 2), Loop(1, 6, 3), End(END_HOLD)})),
              PROGRAM_OK);
    b.RunFor(3600.0);
    std::vector<float> values;
    for (const Written& w : b.writes)
        values.push_back(w.value);
    // One outer pass: 30, then 40 and 45 twice from the inner loop. Neighbouring values differ,
    // also from the last 45 to the next 30, so each step gives a write and three passes give 15.
    const std::vector<float> pass{30.0f, 40.0f, 45.0f, 40.0f, 45.0f};
    std::vector<float> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), pass.begin(), pass.end());
    EXPECT_EQ(values, expected);
    EXPECT_EQ(b.LinesWith("pass 3 of 3 of steps 1 to 6"), 1);
    // One line for each of the three outer passes, which shows that the inner count began again
    // each time.
    EXPECT_EQ(b.LinesWith("pass 2 of 2 of steps 2 to 5"), 3);
    EXPECT_EQ(b.LinesWith("pass 3 of 2"), 0);
    EXPECT_EQ(b.run.state, RUN_FINISHED);
}

struct EndCase {
    int action;
    float lastWrite;
    const char* finishedLine;
};

class EndTest : public ::testing::TestWithParam<EndCase> {};

// The standby of 20 is set in both cases, so END_HOLD must leave it unused and keep the last
// target, 60.
TEST_P(EndTest, TheEndHoldsTheLastTargetOrGoesToStandby)
{
    const EndCase& c = GetParam();
    Block b;
    TempProgram p = Program({StepTo(60.0f), Soak(30.0), End(c.action)});
    p.standby = 20.0f;
    ASSERT_EQ(b.Start(p), PROGRAM_OK);
    b.RunFor(3600.0);
    ASSERT_FALSE(b.writes.empty());
    EXPECT_EQ(b.writes.back().value, c.lastWrite);
    EXPECT_EQ(b.run.state, RUN_FINISHED);
    EXPECT_EQ(b.LinesWith(c.finishedLine), 1);
    const size_t written = b.writes.size();
    // RunFor returns at once on a finished run. The readings after the end therefore come from
    // calling Step directly, which feeds the engine whatever its state.
    b.RunFor(60.0);
    for (int i = 0; i < 10; ++i)
        b.Step();
    EXPECT_EQ(b.writes.size(), written) << "nothing is sent after the end";
}

INSTANTIATE_TEST_SUITE_P(Engine, EndTest,
                         ::testing::Values(EndCase{END_HOLD, 60.0f, "the block holds 60.0 C"},
                                           EndCase{END_STANDBY, 20.0f, "the block holds 20.0 C"}));

struct LossCase {
    const char* name;
    double from;
    double length;
    bool aborts;
};

class LinkLossTest : public ::testing::TestWithParam<LossCase> {};

// The grace time runs from the first failed reading. A run that survives sends its setpoint again
// and adds the lost time to the soak; otherwise it ends as soon as the grace is used up.
TEST_P(LinkLossTest, ShortLossResendsAndGoesOnLongLossAbortsWithAnAlarm)
{
    const LossCase& c = GetParam();
    Block b;
    // With a start of 100 and a length of 120, the readings from 100 to 219 fail and the one at
    // 220 is the first back.
    b.fails = [&c](double t) { return t >= c.from && t < c.from + c.length; };
    ProgramRunConfig config;
    config.graceSeconds = 300.0;
    TempProgram p = Program({StepTo(50.0f), Soak(600.0)});
    ASSERT_EQ(b.Start(p, config), PROGRAM_OK);
    b.RunFor(7200.0);

    // One line for the whole loss, not one for each failed reading.
    EXPECT_EQ(b.LinesWith("no reading from the controller; it holds its setpoint"), 1);
    if (c.aborts) {
        EXPECT_EQ(b.run.state, RUN_ABORTED);
        EXPECT_TRUE(b.alarm);
        // The loss goes on to t = 500, but the abort must come at 100 + 300 = 400.
        EXPECT_DOUBLE_EQ(b.endedAt, c.from + 300.0);
        EXPECT_EQ(b.LinesWith("aborted at step 2 of 2: no reading from the controller for 5 min"),
                  1);
        return;
    }
    EXPECT_EQ(b.run.state, RUN_FINISHED);
    EXPECT_FALSE(b.alarm);
    EXPECT_EQ(b.LinesWith("readings are back after"), 1);
    // The current setpoint went again on the first reading back.
    ASSERT_EQ(b.writes.size(), 2u);
    EXPECT_DOUBLE_EQ(b.writes[1].t, c.from + c.length);
    EXPECT_EQ(b.writes[1].value, 50.0f);
    // The soak stood still for the loss and the interval that ended it.
    EXPECT_DOUBLE_EQ(b.endedAt, 1.0 + 600.0 + c.length + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Engine, LinkLossTest,
                         ::testing::Values(LossCase{"short", 100.0, 120.0, false},
                                           LossCase{"just under the grace", 100.0, 299.0, false},
                                           LossCase{"past the grace", 100.0, 400.0, true}),
                         CaseName<LossCase>);

TEST(EngineTest, AlarmAbortGoesToStandbyWhenTheProgramSaysSo)
{
    Block b;
    TempProgram p = Program({StepTo(80.0f), Soak(600.0)});
    p.standby = 25.0f;
    p.alarmAborts = true;
    ASSERT_EQ(b.Start(p), PROGRAM_OK);
    b.RunFor(10.0);
    ProgramOutput out;
    // The abort is called here directly, with the program's `alarmAborts` passed on as the choice
    // of going to standby.
    AbortProgramRun(b.run, b.t, "alarm: process value above the high limit", p.alarmAborts, true,
                    out);
    // A command only fills `out`. Take carries out the write and reports it back to the engine, so
    // without this call the standby value would never reach `writes`.
    b.Take(out);
    EXPECT_EQ(b.writes.back().value, 25.0f);
    EXPECT_TRUE(b.alarm);
    EXPECT_EQ(b.LinesWith("the block goes to standby at 25.0 C"), 1);
}

// Two runs: one paused and resumed in the middle of a ramp, one that skips a ramp and then a soak.
TEST(EngineTest, PauseHoldsTheRampAndSkipEndsTheStepAtItsTarget)
{
    Block b;
    ASSERT_EQ(b.Start(Program({RampAt(35.0f, 1.0f), Soak(60.0), StepTo(20.0f)})), PROGRAM_OK);
    b.RunFor(300.0);  // halfway up: 30.0
    const float atPause = b.sv;
    EXPECT_NEAR(atPause, 30.0f, 0.11f);
    ProgramOutput out;
    PauseProgramRun(b.run, b.t, out);
    b.Take(out);
    const size_t written = b.writes.size();
    // Readings go on during the pause. RunFor stops on an inactive run, so the planned end below
    // holds only if a paused run still counts as active.
    b.RunFor(100.0);
    EXPECT_EQ(b.writes.size(), written) << "a paused ramp sends nothing";
    // Clearing the output keeps Take from adding the pause's lines a second time.
    out = {};
    ResumeProgramRun(b.run, b.t, out);
    b.Take(out);
    b.RunFor(3600.0);
    // The ramp went on where it stood: 600 s of ramp, 101 s paused (with
    // the interval that ended the pause), a reading each for the ramp's last
    // write and the step's, and the 60 s soak.
    EXPECT_DOUBLE_EQ(b.endedAt, 600.0 + 101.0 + 2.0 + 60.0);

    Block s;
    ASSERT_EQ(s.Start(Program({RampAt(35.0f, 1.0f), Soak(600.0), StepTo(20.0f)})), PROGRAM_OK);
    s.RunFor(60.0);
    out = {};
    SkipProgramStep(s.run, s.t, out);  // the ramp: to its target now
    s.Take(out);
    EXPECT_EQ(s.writes.back().value, 35.0f);
    out = {};
    SkipProgramStep(s.run, s.t, out);  // the soak
    s.Take(out);
    // Skipping the soak does not send the next target itself here; the step to 20 is checked after
    // one more reading.
    s.Step();
    EXPECT_EQ(s.writes.back().value, 20.0f);
    EXPECT_EQ(s.LinesWith("skipped"), 2);
}

TEST(EngineTest, AFailedWriteIsSentAgainAndAStepWaitsForIt)
{
    Block b;
    // The writes at t = 0, 1 and 2 are refused. Block records accepted writes only, so the single
    // entry is at t = 3; the soak starts on the next reading, at 4.
    b.refuses = [](double t) { return t < 3.0; };
    ASSERT_EQ(b.Start(Program({StepTo(40.0f), Soak(10.0)})), PROGRAM_OK);
    b.RunFor(3600.0);
    ASSERT_EQ(b.writes.size(), 1u);
    EXPECT_DOUBLE_EQ(b.writes[0].t, 3.0);
    EXPECT_DOUBLE_EQ(b.endedAt, 4.0 + 10.0);
}

TEST(EngineTest, AUnitChangeDuringTheRunAbortsIt)
{
    Block b;
    ASSERT_EQ(b.Start(Program({StepTo(40.0f), Soak(600.0)})), PROGRAM_OK);
    b.RunFor(10.0);
    // From here the readings report Fahrenheit, while the run was started in Celsius. A single
    // reading has to be enough to stop it.
    b.celsius = 0;
    b.Step();
    EXPECT_EQ(b.run.state, RUN_ABORTED);
    EXPECT_EQ(b.LinesWith("the controller's unit changed to F"), 1);
}

TEST(EngineTest, ProgramInTheOtherUnitRunsConverted)
{
    Block b;
    // 77 °F is 25 °C. The program stays in Celsius, so its 50 must reach the controller as 50 *
    // 1.8 + 32 = 122.
    b.sv = 77.0f;
    b.celsius = 0;
    ASSERT_EQ(b.Start(Program({StepTo(50.0f), Soak(10.0)}, 1)), PROGRAM_OK);
    b.RunFor(60.0);
    ASSERT_EQ(b.writes.size(), 1u);
    EXPECT_FLOAT_EQ(b.writes[0].value, 122.0f);
    EXPECT_EQ(b.LinesWith("in F (converted)"), 1);
}

// A six-hour program on the test's clock: it ends when planned, and the
// status's planned end agrees with the time that was really left.
TEST(EngineTest, SixHourProgramEndsWhenPlannedAndItsEstimateHolds)
{
    Block b;
    const TempProgram p =
        Program({RampAt(100.0f, 0.5f), Soak(3600.0), RampOver(40.0f, 3600.0), Soak(5400.0)});
    // 25 matches Block's initial set value. The first ramp takes 75 / 0.5 = 150 min or 9000 s, and
    // 9000 + 3600 + 3600 + 5400 = 21600 s.
    const double planned = PlannedProgramSeconds(p, 25.0f);
    ASSERT_DOUBLE_EQ(planned, 6 * 3600.0);
    ASSERT_EQ(b.Start(p), PROGRAM_OK);
    std::vector<std::pair<double, double>> estimates;
    while (ProgramRunActive(b.run) && b.t < 8 * 3600.0) {
        b.Step();
        // Sampled every half hour, which gives at least 11 estimates. The clock advances by
        // exactly 1.0, so the cast loses nothing.
        if (static_cast<long>(b.t) % 1800 == 0 && ProgramRunActive(b.run))
            estimates.emplace_back(b.t, GetProgramStatus(b.run).secondsLeft);
    }
    EXPECT_NEAR(b.endedAt, planned, 5.0);
    ASSERT_GE(estimates.size(), 10u);
    for (const auto& [t, left] : estimates)
        EXPECT_NEAR(t + left, b.endedAt, 5.0) << "at t=" << t;
}

TEST(EngineTest, StatusSaysStepLoopAndAStoppedSoak)
{
    Block b;
    // The readings from 21 to 39 are 3 degrees off, so stopping at t = 30 catches the soak in the
    // middle of an excursion.
    b.pv = [](double t, float sv) { return t > 20.0 && t < 40.0 ? sv + 3.0f : sv; };
    ASSERT_EQ(b.Start(Program({StepTo(50.0f), Soak(120.0), Loop(1, 2, 3)})), PROGRAM_OK);
    b.RunFor(30.0);
    ProgramStatus st = GetProgramStatus(b.run);
    EXPECT_EQ(st.step, 2);
    EXPECT_EQ(st.kind, STEP_SOAK);
    EXPECT_TRUE(st.soakOutOfBand);
    // The first pass is reported although the loop step itself, step 3, has not been reached yet.
    EXPECT_EQ(st.loopPass, 1);
    EXPECT_EQ(st.loopTimes, 3);
    // The last argument is the time of day in minutes, 14:00. With 340 s left the end is at
    // 14:05:40, which the text gives as 14:06.
    const std::string text = ProgramStatusText(st, "Cycle", 14 * 60);
    EXPECT_NE(text.find("Cycle: step 2 of 3, soak at 50.0 \u00b0C"), std::string::npos) << text;
    EXPECT_NE(text.find("(stopped: out of band)"), std::string::npos) << text;
    EXPECT_NE(text.find("loop 1 of 3"), std::string::npos) << text;
    // 120 s soak, 20 s counted before the excursion: 100 s, then two more
    // passes of 120 s.
    EXPECT_NEAR(st.secondsLeft, 100.0 + 240.0, 1e-6);
    EXPECT_NE(text.find("ends about 14:06"), std::string::npos) << text;
}

}  // namespace
