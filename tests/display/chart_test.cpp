/*
 * Checks the chart's time axis, the plotting of points, the value range and the dialog callbacks
 * that take fixed limits, by reading attributes back from a loaded panel. The tests set fields of
 * the shared programState, call the chart functions directly and then drive plotting through Tick
 * and PlotOnePoint from the fixture. The order matters: chartTime has to be set before
 * ApplyChartTime, and monitorState has to be 2 before points are plotted. Most expectations sit in
 * case tables placed just above the test that walks them, so a changed rule usually means a
 * changed row.
 */
#include "tests/display/main_panel_fixture.h"

#include "display/chart.h"
#include "platform/userint_testing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ---- time-axis labels --------------------------------------------------------

struct LabelCase {
    uint16_t chartTime;
    size_t index;
    const char* text;
    double position;
};

// A label shows only its largest whole unit or the rest within it, while the position is the full
// time in seconds. At time base 1 labels are 10 s apart, so index 7 lies at 70 s and reads "10s",
// not "1m 10s". Base 10 steps by 60 s and never changes to hours (index 600 is "600m"), and base
// 60 steps by 600 s.
const LabelCase labelCases[] = {
    {1, 0, "0m", 0},       {1, 1, "10s", 10},        {1, 5, "50s", 50},
    {1, 6, "1m", 60},      {1, 7, "10s", 70},        {1, 12, "2m", 120},
    {1, 354, "59m", 3540}, {1, 359, "50s", 3590},    {1, 360, "60m", 3600},
    {10, 0, "0m", 0},      {10, 1, "1m", 60},        {10, 60, "60m", 3600},
    {10, 61, "61m", 3660}, {10, 600, "600m", 36000}, {60, 0, "0h", 0},
    {60, 1, "10m", 600},   {60, 5, "50m", 3000},     {60, 6, "1h", 3600},
    {60, 7, "10m", 4200},  {60, 143, "50m", 85800},  {60, 144, "24h", 86400},
};

TEST(TimeAxisLabels, CountsPerTimeBase)
{
    // Both ends carry a label, hence the extra one: 3600 / 10 + 1 = 361, 36000 / 60 + 1 = 601 and
    // 86400 / 600 + 1 = 145.
    EXPECT_EQ(TimeAxisLabels(1).size(), 361u);
    EXPECT_EQ(TimeAxisLabels(10).size(), 601u);
    EXPECT_EQ(TimeAxisLabels(60).size(), 145u);
    // A time base other than 1, 10 or 60 gives an empty list, so a caller has to expect no labels
    // at all.
    for (uint16_t other : {0, 2, 5, 30, 600})
        EXPECT_TRUE(TimeAxisLabels(other).empty()) << other;
}

TEST(TimeAxisLabels, TextAndPositionAtFirstBoundaryAndLast)
{
    for (const LabelCase& c : labelCases) {
        const auto labels = TimeAxisLabels(c.chartTime);
        // Guards the indexing below: a list that is too short ends the test here instead of being
        // read past its end.
        ASSERT_LT(c.index, labels.size());
        EXPECT_EQ(labels[c.index].text, c.text) << "time base " << c.chartTime << " #" << c.index;
        EXPECT_EQ(labels[c.index].position, c.position)
            << "time base " << c.chartTime << " #" << c.index;
    }
}

TEST(TimeAxisLabels, PositionsRiseAndLastIsTheWrapPoint)
{
    for (uint16_t tb : {1, 10, 60}) {
        const auto labels = TimeAxisLabels(tb);
        // Strictly rising, so two labels on one position fail as well. ASSERT stops at the first
        // bad pair, where EXPECT could print hundreds of lines.
        for (size_t i = 1; i < labels.size(); ++i)
            ASSERT_LT(labels[i - 1].position, labels[i].position) << tb << " #" << i;
        // The last label sits where the plot starts again: one hour, ten hours or one day of
        // points, one point per second of axis.
        const double wrapPoint = tb == 1 ? 3600 : tb == 10 ? 36000 : 86400;
        EXPECT_EQ(labels.back().position, wrapPoint);
    }
}

// ---- time base on the chart ------------------------------------------------------

struct TimeBaseCase {
    uint16_t chartTime;
    int xDivisions;
    // One screen holds its divisions times the seconds in each, plus the point on the right edge:
    // 6 * 10 + 1 = 61, 10 * 60 + 1 = 601, 6 * 600 + 1 = 3601.
    int pointsPerScreen;
    const char* xName;
    // Labels cover the whole time up to the wrap, not one screen. At base 1 a screen is 60 s wide,
    // but 361 labels reach to 3600 s.
    int labels;
};

const TimeBaseCase timeBaseCases[] = {
    {1, 6, 61, "10 Seconds/Div (1 Min/Frame)", 361},
    {10, 10, 601, "1 Minute/Div (10 Min/Frame)", 601},
    {60, 6, 3601, "10 Minutes/Div (1 Hour/Frame)", 145},
};

using ChartTest = MainPanelTest;

TEST_F(ChartTest, ApplyChartTimeSetsAxisAndLabels)
{
    for (const TimeBaseCase& c : timeBaseCases) {
        programState.chartTime = c.chartTime;
        // Neither counter starts at zero, so the zeros expected after the call show that
        // ApplyChartTime really resets them.
        programState.elapsedTicks = 17;
        programState.axisLabelCounter = 3;
        ApplyChartTime();
        EXPECT_EQ(IntAttr(MAIN_CHART, ATTR_XDIVISIONS), c.xDivisions) << c.chartTime;
        EXPECT_EQ(IntAttr(MAIN_CHART, ATTR_POINTS_PER_SCREEN), c.pointsPerScreen) << c.chartTime;
        EXPECT_EQ(TextAttr(MAIN_CHART, ATTR_XNAME), c.xName) << c.chartTime;
        EXPECT_STREQ(ChartTimeAxisName(c.chartTime), c.xName);
        EXPECT_EQ(NumLabels(), c.labels) << c.chartTime;
        EXPECT_EQ(programState.elapsedTicks, 0);
        EXPECT_EQ(programState.axisLabelCounter, 0);

        const auto expected = TimeAxisLabels(c.chartTime);
        // First label, seventh and last. Index 6 is where base 1 turns to "1m" and base 60 to
        // "1h", so a slip in the unit change shows here.
        for (int index : {0, 6, c.labels - 1}) {
            std::string text;
            // Minus one is no label position, so a read that leaves the variable alone cannot pass
            // for the first label at 0.
            double position = -1;
            GetAxisItem(panel, MAIN_CHART, VAL_XAXIS, index, text, position);
            EXPECT_EQ(text, expected[index].text) << c.chartTime << " #" << index;
            EXPECT_EQ(position, expected[index].position) << c.chartTime << " #" << index;
        }
    }
}

TEST_F(ChartTest, UnknownTimeBaseKeepsTheChartAsItIs)
{
    programState.chartTime = 10;
    ApplyChartTime();
    // Base 10 has been applied first, so there is a known state to keep. The 9 ticks set next must
    // survive, since an unknown base returns without the reset a known one makes.
    programState.chartTime = 5;
    programState.elapsedTicks = 9;
    ApplyChartTime();
    EXPECT_FALSE(SetChartTimeBase(5));
    EXPECT_EQ(ChartTimeAxisName(5), nullptr);
    EXPECT_EQ(IntAttr(MAIN_CHART, ATTR_XDIVISIONS), 10);
    EXPECT_EQ(IntAttr(MAIN_CHART, ATTR_POINTS_PER_SCREEN), 601);
    EXPECT_EQ(NumLabels(), 601);
    EXPECT_EQ(programState.elapsedTicks, 9);

    // Points are still plotted, and no wrap-around ever comes.
    programState.monitorState = 2;
    // 3600 is a multiple of all three frame lengths (60, 600 and 3600 points), so with any known
    // base the next point would change the counter. That it stays 59 shows no frame is counted
    // here.
    programState.elapsedTicks = 3599;
    programState.axisLabelCounter = 59;
    PlotOnePoint();
    EXPECT_EQ(programState.elapsedTicks, 3600);
    EXPECT_EQ(programState.axisLabelCounter, 59);
    EXPECT_EQ(blinkFlags & BLINK_BLINKER, 0);
}

TEST_F(ChartTest, RebuildClearsChartAndRestartsCounters)
{
    programState.chartTime = 1;
    ApplyChartTime();
    programState.monitorState = 2;
    for (int i = 0; i < 5; ++i)
        PlotOnePoint();
    EXPECT_EQ(NumPoints(), 5);
    // Set by hand, because five points are far from the 60 that complete a frame at base 1 and the
    // counter would still be zero.
    programState.axisLabelCounter = 4;
    RebuildTimeAxis();
    EXPECT_EQ(NumPoints(), 0);
    EXPECT_EQ(NumLabels(), 361);
    EXPECT_EQ(programState.elapsedTicks, 0);
    EXPECT_EQ(programState.axisLabelCounter, 0);
}

// ---- timer tick ------------------------------------------------------------------

TEST_F(ChartTest, GoButtonBlinksOnlyWhileBitZeroIsSet)
{
    // A colour the blinking never uses. It survives the first tick, so without the flag the button
    // is left alone rather than painted in a resting colour.
    SetCtrlAttribute(panel, MAIN_GO, ATTR_CMD_BUTTON_COLOR, 0x123456);
    Tick();
    EXPECT_EQ(IntAttr(MAIN_GO, ATTR_CMD_BUTTON_COLOR), 0x123456);

    blinkFlags = BLINK_GO;
    for (int i = 0; i < 4; ++i) {
        Tick();
        // Tick flips blinkPhase before the chart code runs, so the colour belongs to the phase as
        // it stands after the tick: light in phase 1, grey in phase 0.
        EXPECT_EQ(IntAttr(MAIN_GO, ATTR_CMD_BUTTON_COLOR), blinkPhase == 1 ? 0xE0E0E0 : 0xC0C0C0);
    }
    // Nothing is plotted while no run is going.
    EXPECT_EQ(NumPoints(), 0);
    EXPECT_EQ(programState.elapsedTicks, 0);
    // With no run going the divider stays at 2, the value PlotOnePoint waits for. Called in this
    // state, that helper would return after one tick without having plotted anything.
    EXPECT_EQ(plotDivider, 2);
}

TEST_F(ChartTest, OnePointEverySecondTick)
{
    programState.chartTime = 1;
    ApplyChartTime();
    programState.monitorState = 2;
    for (int tick = 1; tick <= 10; ++tick) {
        Tick();
        // Integer division gives the expected count: none after tick 1, one after ticks 2 and 3,
        // five after tick 10.
        EXPECT_EQ(NumPoints(), tick / 2) << tick;
        EXPECT_EQ(programState.elapsedTicks, tick / 2) << tick;
    }
}

struct RangeCase {
    float processValue;
    float setValue;
    int warning;
};

// The limits themselves still count as inside: 48.0 and 0.0 give no warning, 48.01 and -0.01 do.
// Either value being outside is enough, which is why each bad number appears once as process value
// and once as set value.
const RangeCase rangeCases[] = {
    {48.0f, 20.0f, 0},  {20.0f, 48.0f, 0},  {0.0f, 0.0f, 0},    {48.01f, 20.0f, 1},
    {20.0f, 48.01f, 1}, {-0.01f, 20.0f, 1}, {20.0f, -0.01f, 1}, {20.0f, 30.0f, 0},
};

TEST_F(ChartTest, RangeWarningFollowsEachPlottedPoint)
{
    programState.chartTime = 1;
    ApplyChartTime();
    programState.chartLower = 0.0f;
    programState.chartUpper = 48.0f;
    programState.monitorState = 2;
    for (const RangeCase& c : rangeCases) {
        programState.processValue = c.processValue;
        programState.controllerSetValue = c.setValue;
        Tick();  // no point yet: the warning keeps the last point's state
        // The single tick before was the first of the pair a point needs, so this call makes just
        // one more.
        PlotOnePoint();
        EXPECT_EQ(IntAttr(MAIN_RANGE_WARNING, ATTR_VISIBLE), c.warning)
            << "pv " << c.processValue << " sv " << c.setValue;
    }
}

TEST_F(ChartTest, WrapAroundAtPoint3600StartsNewFrameAndBlinker)
{
    programState.chartTime = 1;
    ApplyChartTime();
    programState.monitorState = 2;
    // Stops one point short of the wrap, at 3599 points and 3599 / 60 = 59 complete frames.
    for (int point = 1; point < 3600; ++point)
        PlotOnePoint();
    EXPECT_EQ(programState.elapsedTicks, 3599);
    EXPECT_EQ(programState.axisLabelCounter, 59);
    EXPECT_GT(NumPoints(), 0);
    // The chart drops points that no longer fit on one screen, so its count stays within 61
    // although 3599 were plotted.
    EXPECT_LE(NumPoints(), 61);
    EXPECT_EQ(blinkFlags & BLINK_BLINKER, 0);

    PlotOnePoint();
    EXPECT_EQ(NumPoints(), 1);  // the 3600th point opens the new frame
    EXPECT_EQ(programState.elapsedTicks, 0);
    EXPECT_EQ(programState.axisLabelCounter, 0);
    EXPECT_EQ(NumLabels(), 361);
    EXPECT_NE(blinkFlags & BLINK_BLINKER, 0);

    for (int i = 0; i < 4; ++i) {
        Tick();
        // The wrap has set the flag, and from then on the blinker is visible in phase 1 and hidden
        // in phase 0.
        EXPECT_EQ(IntAttr(MAIN_BLINKER, ATTR_VISIBLE), blinkPhase == 1 ? 1 : 0);
    }
}

struct WrapCase {
    uint16_t chartTime;
    int ticksBefore;
    int counterBefore;
    int ticksAfter;  // after one more point
    int counterAfter;
    bool wraps;
};

// The counter goes up when the ticks reach a multiple of the frame: 60 points at base 1, 600 at
// base 10, 3600 at base 60. The wrap comes with the frame that reaches the last label, for example
// at base 60 from tick 86399 with 23 hours counted. Both numbers then return to 0.
const WrapCase wrapCases[] = {
    {1, 59, 0, 60, 1, false},    {1, 3598, 59, 3599, 59, false}, {10, 599, 0, 600, 1, false},
    {10, 35999, 59, 0, 0, true}, {60, 3599, 0, 3600, 1, false},  {60, 86398, 23, 86399, 23, false},
    {60, 86399, 23, 0, 0, true},
};

TEST_F(ChartTest, FramesAreCountedAndWrapComesAtTheLastLabel)
{
    programState.monitorState = 2;
    for (const WrapCase& c : wrapCases) {
        programState.chartTime = c.chartTime;
        // Applying the time base also clears the chart, so points of the case before do not add to
        // the count checked at the end.
        ApplyChartTime();
        // Otherwise the flag left by a case that wraps would make the next one look as if it had
        // wrapped too.
        blinkFlags = 0;
        // Puts one point on the chart before the counters are overwritten. The next point then
        // leaves 2 when the plot goes on and 1 when a new frame begins, which tells the two apart.
        PlotOnePoint();
        programState.elapsedTicks = c.ticksBefore;
        programState.axisLabelCounter = c.counterBefore;
        PlotOnePoint();
        EXPECT_EQ(programState.elapsedTicks, c.ticksAfter)
            << c.chartTime << " from " << c.ticksBefore;
        EXPECT_EQ(programState.axisLabelCounter, c.counterAfter)
            << c.chartTime << " from " << c.ticksBefore;
        EXPECT_EQ((blinkFlags & BLINK_BLINKER) != 0, c.wraps)
            << c.chartTime << " from " << c.ticksBefore;
        EXPECT_EQ(NumPoints(), c.wraps ? 1 : 2) << c.chartTime << " from " << c.ticksBefore;
    }
}

// A day of points at the hour time base: the chart keeps one screen, not the
// whole day, and the day's last point opens a new frame.
TEST_F(ChartTest, DayOfPointsKeepsOneScreen)
{
    programState.chartTime = 60;
    ApplyChartTime();
    programState.monitorState = 2;
    for (int point = 1; point < 86400; ++point) {
        programState.processValue = static_cast<float>(point % 100);
        PlotOnePoint();
    }
    EXPECT_EQ(programState.elapsedTicks, 86399);
    EXPECT_GT(NumPoints(), 0);
    EXPECT_LE(NumPoints(), 3601);
    PlotOnePoint();
    EXPECT_EQ(NumPoints(), 1);
    EXPECT_NE(blinkFlags & BLINK_BLINKER, 0);
}

// ---- automatic range ------------------------------------------------------------

struct InitCase {
    int autoScale;
    uint8_t celsius;
    float setValue;
    float processValue;
    float lower;
    float upper;
};

// The range runs from the smaller value less a margin to the larger plus the same margin, 25 in
// Celsius and 50 in Fahrenheit. For 212 and 70 in Fahrenheit that is 70 - 50 = 20 and 212 + 50 =
// 262. A lower end below zero is raised to 0, as with 20 - 25 = -5. Which of the two values is
// larger does not matter.
const InitCase initCases[] = {
    {1, 1, 23.0f, 20.0f, 0.0f, 48.0f},    {1, 1, 20.0f, 23.0f, 0.0f, 48.0f},
    {1, 0, 212.0f, 70.0f, 20.0f, 262.0f}, {1, 1, 100.0f, 80.0f, 55.0f, 125.0f},
    {1, 1, 30.0f, 25.0f, 0.0f, 55.0f},   // 25 - 25 = 0 stays 0
    {0, 1, 23.0f, 20.0f, -7.0f, 99.0f},  // fixed limits untouched
};

TEST_F(ChartTest, InitAutoScaleSetsRangeAroundValues)
{
    for (const InitCase& c : initCases) {
        programState.autoScale = c.autoScale;
        // Limits that no automatic case produces, set both in the state and on the axis. A case
        // that fails to write either one is noticed, and the fixed case must find both unchanged.
        programState.chartLower = -7.0f;
        programState.chartUpper = 99.0f;
        SetAxisScalingMode(panel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, -7.0, 99.0);
        programState.controllerSetValue = c.setValue;
        programState.processValue = c.processValue;
        InitAutoScale(c.celsius);
        EXPECT_EQ(programState.chartLower, c.lower) << c.setValue << "/" << c.processValue;
        EXPECT_EQ(programState.chartUpper, c.upper) << c.setValue << "/" << c.processValue;
        int mode = -1;
        double min = 0, max = 0;
        GetAxisScalingMode(panel, MAIN_CHART, VAL_LEFT_YAXIS, mode, min, max);
        // The axis stays in manual mode under automatic range too, because the program works out
        // the limits and hands them over itself.
        EXPECT_EQ(mode, VAL_MANUAL);
        EXPECT_EQ(min, c.lower);
        EXPECT_EQ(max, c.upper);
    }
}

struct TrackCase {
    float high;
    float low;
    float lower;
    float upper;
};

// A limit moves by 25 once a value comes closer to it than 5. High 43 is exactly 5 below 48 and
// changes nothing, while 43.5 moves the upper limit to 73. Low 4.9 moves the lower one to -25,
// which is not held at 0 as it is at the start. Even 200 gains only one step.
const TrackCase trackCases[] = {
    {43.0f, 20.0f, 0.0f, 48.0f},  {43.5f, 20.0f, 0.0f, 73.0f},
    {43.0f, 4.9f, -25.0f, 48.0f}, {30.0f, 5.0f, 0.0f, 48.0f},
    {44.0f, 4.0f, -25.0f, 73.0f}, {200.0f, 20.0f, 0.0f, 73.0f},  // one step per reading
};

TEST_F(ChartTest, TrackAutoScaleWidensByOneStepAndRestartsChart)
{
    programState.chartTime = 1;
    ApplyChartTime();
    programState.autoScale = 1;
    for (const TrackCase& c : trackCases) {
        programState.chartLower = 0.0f;
        programState.chartUpper = 48.0f;
        SetAxisScalingMode(panel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 48.0);
        programState.monitorState = 2;
        // Both values are far from either limit, so plotting these points cannot widen the range
        // before the reading under test arrives.
        programState.controllerSetValue = 20.0f;
        programState.processValue = 20.0f;
        PlotOnePoint();
        PlotOnePoint();
        programState.monitorState = 1;
        const int pointsBefore = NumPoints();
        // With no points to start from, a cleared chart and a kept one would look the same.
        ASSERT_GT(pointsBefore, 0);

        programState.controllerSetValue = c.high;
        programState.processValue = c.low;
        TrackAutoScale();
        EXPECT_EQ(programState.chartLower, c.lower) << c.high << "/" << c.low;
        EXPECT_EQ(programState.chartUpper, c.upper) << c.high << "/" << c.low;
        double min = 0, max = 0;
        int mode = -1;
        GetAxisScalingMode(panel, MAIN_CHART, VAL_LEFT_YAXIS, mode, min, max);
        EXPECT_EQ(min, c.lower);
        EXPECT_EQ(max, c.upper);
        const bool widened = c.lower != 0.0f || c.upper != 48.0f;
        EXPECT_EQ(NumPoints(), widened ? 0 : pointsBefore) << c.high << "/" << c.low;
        // Widening restarts the time axis along with the chart. Without it the ticks of the
        // plotted points are still there.
        EXPECT_EQ(programState.elapsedTicks == 0, widened) << c.high << "/" << c.low;
        EXPECT_EQ(NumLabels(), 361);
    }
}

TEST_F(ChartTest, AutoScaleOffLeavesFixedLimits)
{
    programState.autoScale = 0;
    programState.chartLower = 10.0f;
    programState.chartUpper = 20.0f;
    // Both values lie far outside 10 to 20, so either function would move the limits if it ignored
    // the switch.
    programState.controllerSetValue = 100.0f;
    programState.processValue = -5.0f;
    TrackAutoScale();
    InitAutoScale(1);
    EXPECT_EQ(programState.chartLower, 10.0f);
    EXPECT_EQ(programState.chartUpper, 20.0f);
}

// ---- settings-panel limit callbacks --------------------------------------------

class LimitsTest : public MainPanelTest {
protected:
    void SetUp() override
    {
        MainPanelTest::SetUp();
        setup = LoadPanel(0, "launchexe.uir", MSPPANEL);
        ASSERT_GT(setup, 0) << GetLastPanelLoadError();
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and then there is no panel to
        // discard.
        if (setup > 0)
            DiscardPanel(setup);
        MainPanelTest::TearDown();
    }
    // The pair typed into the dialog, then one of the two fields committed.
    void CommitLimits(float lower, float upper, bool fromLower)
    {
        SetCtrlVal(setup, SETUP_LOWER, lower);
        SetCtrlVal(setup, SETUP_UPPER, upper);
        if (fromLower)
            ChartLowerVal(setup, SETUP_LOWER, EVENT_COMMIT, nullptr, 0, 0);
        else
            ChartUpperVal(setup, SETUP_UPPER, EVENT_COMMIT, nullptr, 0, 0);
    }
    int setup = 0;
};

struct LimitCase {
    float lower;
    float upper;
    bool fromLower;
    bool problem;
};

// Equal limits are as wrong as reversed ones. A gap of 0.5 between negative numbers is enough to
// pass.
const LimitCase limitCases[] = {
    {0.0f, 100.0f, true, false}, {0.0f, 100.0f, false, false}, {50.0f, 50.0f, true, true},
    {50.0f, 50.0f, false, true}, {60.0f, 50.0f, true, true},   {-20.0f, -19.5f, false, false},
};

TEST_F(LimitsTest, LowerMustStayBelowUpper)
{
    for (const LimitCase& c : limitCases) {
        // Each case as in a dialog of its own.
        ForgetReportedLimits();
        // Starts from the opposite of the expected result, so the callback is seen both to set the
        // flag and to clear it.
        programState.limitsInvalid = c.problem ? 0 : 1;
        SeenPopups().clear();
        CommitLimits(c.lower, c.upper, c.fromLower);
        EXPECT_EQ(programState.limitsInvalid, c.problem ? 1 : 0) << c.lower << ".." << c.upper;
        if (c.problem) {
            ASSERT_EQ(SeenPopups().size(), 1u);
            EXPECT_EQ(SeenPopups()[0].title, "PROBLEM");
            EXPECT_EQ(SeenPopups()[0].message,
                      c.fromLower ? "Lower value must be lower than the upper value!"
                                  : "Upper value must be higher than the lower value!");
            float kept = 0.0f;
            GetCtrlVal(setup, c.fromLower ? SETUP_LOWER : SETUP_UPPER, kept);
            EXPECT_EQ(kept, c.fromLower ? c.lower : c.upper);  // the value stays in the control
        } else {
            EXPECT_TRUE(SeenPopups().empty());
        }
    }
}

// Leaving a field commits it again, and so may the field the keyboard moves
// on to: one wrong pair is one mistake and gets one message, whichever
// field is committed how often. Another wrong pair, or the same one after
// it was put right or in a newly opened dialog, is said again.
TEST_F(LimitsTest, OneMessagePerWrongPair)
{
    struct Step {
        float lower;
        float upper;
        bool fromLower;
        int messages;  // popups this commit gives
    };
    // 80/50 is reported once, then stays silent from either field. 90/50 is a different wrong pair
    // and is reported again. The valid 10/50 clears the memory, so 80/50 counts as new when it
    // returns.
    const Step steps[] = {
        {80.0f, 50.0f, true, 1},  {80.0f, 50.0f, true, 0},  {80.0f, 50.0f, false, 0},
        {90.0f, 50.0f, true, 1},  {90.0f, 50.0f, false, 0}, {10.0f, 50.0f, true, 0},
        {80.0f, 50.0f, false, 1}, {80.0f, 50.0f, true, 0},
    };
    ForgetReportedLimits();
    int step = 0;
    for (const Step& c : steps) {
        SeenPopups().clear();
        CommitLimits(c.lower, c.upper, c.fromLower);
        EXPECT_EQ(static_cast<int>(SeenPopups().size()), c.messages) << "step " << step;
        // Only the message is held back on a repeat. The flag has to stay 1 for as long as the
        // pair is wrong.
        EXPECT_EQ(programState.limitsInvalid, c.upper > c.lower ? 0 : 1) << "step " << step;
        ++step;
    }
    ForgetReportedLimits();
    SeenPopups().clear();
    // The fields still hold 80 and 50 from the last step, so a commit alone is enough to raise the
    // message.
    ChartLowerVal(setup, SETUP_LOWER, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(SeenPopups().size(), 1u) << "a newly opened dialog says it again";
}

TEST_F(LimitsTest, OnlyCommitChecks)
{
    // This pair would be refused on a commit, so the silence below is due to the event and not to
    // the values.
    SetCtrlVal(setup, SETUP_LOWER, 50.0f);
    SetCtrlVal(setup, SETUP_UPPER, 50.0f);
    ChartLowerVal(setup, SETUP_LOWER, EVENT_VAL_CHANGED, nullptr, 0, 0);
    ChartUpperVal(setup, SETUP_UPPER, EVENT_KEYPRESS, nullptr, 0, 0);
    EXPECT_EQ(programState.limitsInvalid, 0);
    EXPECT_TRUE(SeenPopups().empty());
}

TEST_F(LimitsTest, AutoscaleDimsTheFixedLimits)
{
    // Switches on, off and on again, so a callback that can only dim, or only undim, fails.
    for (int on : {1, 0, 1}) {
        SetCtrlVal(setup, SETUP_AUTOSCALE, on);
        AutoScaleCheck(setup, SETUP_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
        int lowerDimmed = -1, upperDimmed = -1;
        GetCtrlAttribute(setup, SETUP_LOWER, ATTR_DIMMED, lowerDimmed);
        GetCtrlAttribute(setup, SETUP_UPPER, ATTR_DIMMED, upperDimmed);
        EXPECT_EQ(lowerDimmed, on);
        EXPECT_EQ(upperDimmed, on);
    }
}

}  // namespace
