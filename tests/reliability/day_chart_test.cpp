// A day-long run at the hour time base, its ticks handed to the main timer's
// callback one after another instead of every 0.5 s: the chart holds one
// screen at most all day, starts over exactly at the day's end, and the
// memory it holds comes back to what one full screen took.
#include "app/launchexe.h"
#include "app/state.h"
#include "display/chart.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "ui/launchexe.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RX_OWN_ALLOCATOR 1  // freed memory is held back on purpose (quarantine)
#else
#define RX_OWN_ALLOCATOR 0
#endif

namespace {

constexpr int POINTS_PER_SCREEN = 3601;
constexpr int POINTS_PER_DAY = 86400;

// Resident memory in KiB, after handing freed heap pages back.
long ResidentKiB()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

class DayChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
        ASSERT_GT(mainPanel, 0) << GetLastPanelLoadError();
        introPanel = 0;
        // The panel's timer stays off: every tick comes from the test.
        SetCtrlAttribute(mainPanel, MAIN_TIMER, ATTR_ENABLED, 0);
        ChartTimerTick();  // no chart request of an earlier test left over
        programState.chartTime = 60;
        programState.autoScale = 0;
        programState.chartLower = 0.0f;
        programState.chartUpper = 150.0f;
        ApplyChartTime();
        programState.monitorState = 2;
    }

    void TearDown() override
    {
        if (mainPanel > 0)
            DiscardPanel(mainPanel);
        mainPanel = 0;
        ResetProgramState();
    }

    static void Tick() { AppTimer(mainPanel, MAIN_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0); }

    // Two ticks of 0.5 s make one point; values as a controller would give
    // them, slowly moving.
    void PlotPoint()
    {
        ++point_;
        programState.controllerSetValue = 60.0f + static_cast<float>(point_ / 7200 % 5);
        programState.processValue = 20.0f + static_cast<float>(point_ % 600) / 15.0f;
        do {
            Tick();
        } while (plotDivider != 2);
        // Now and then the event loop turns, as it would between ticks, so
        // that the chart is drawn with what it holds.
        if (point_ % 600 == 0)
            ProcessSystemEvents();
    }

    static int NumPoints()
    {
        int n = -1;
        GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_NUM_POINTS, n);
        return n;
    }

    static std::string Label(int index, double& position)
    {
        std::string text;
        GetAxisItem(mainPanel, MAIN_CHART, VAL_XAXIS, index, text, position);
        return text;
    }

    static int NumLabels()
    {
        int n = -1;
        GetNumAxisItems(mainPanel, MAIN_CHART, VAL_XAXIS, n);
        return n;
    }

    long point_ = 0;
};

TEST_F(DayChartTest, ADayAtTheHourTimeBaseWrapsAtItsEndAndHoldsOneScreen)
{
    int most = 0;
    long firstScreen = 0;
    for (int p = 1; p < POINTS_PER_DAY; ++p) {
        PlotPoint();
        most = std::max(most, NumPoints());
        if (p == POINTS_PER_SCREEN) {
            ASSERT_EQ(NumPoints(), POINTS_PER_SCREEN);
            firstScreen = ResidentKiB();
        }
        if (p % 3600 == 0) {
            ASSERT_EQ(programState.axisLabelCounter, p / 3600) << "point " << p;
        }
    }
    EXPECT_EQ(most, POINTS_PER_SCREEN) << "the chart holds one screen, never more";
    EXPECT_EQ(NumPoints(), POINTS_PER_SCREEN);
    EXPECT_EQ(programState.elapsedTicks, POINTS_PER_DAY - 1);
    EXPECT_EQ(programState.axisLabelCounter, 23);
    EXPECT_EQ(blinkFlags & BLINK_BLINKER, 0) << "no wrap-around before the day's end";
    const long dayEnd = ResidentKiB();

    // A stray label that only a rebuild removes.
    InsertAxisItem(mainPanel, MAIN_CHART, VAL_XAXIS, -1, "stray", 100.0);
    ASSERT_EQ(NumLabels(), 146);

    PlotPoint();  // point 86 400: the wrap-around
    EXPECT_EQ(NumPoints(), 1) << "the day's last point opens the new frame on an empty chart";
    EXPECT_EQ(programState.elapsedTicks, 0);
    EXPECT_EQ(programState.axisLabelCounter, 0);
    EXPECT_NE(blinkFlags & BLINK_BLINKER, 0);
    ASSERT_EQ(NumLabels(), 145);
    double position = -1;
    EXPECT_EQ(Label(0, position), "0h");
    EXPECT_EQ(position, 0.0);
    EXPECT_EQ(Label(1, position), "10m");
    EXPECT_EQ(position, 600.0);
    EXPECT_EQ(Label(144, position), "24h");
    EXPECT_EQ(position, 86400.0);

    // MAIN_BLINKER blinks with the timer from here on.
    for (int i = 0; i < 4; ++i) {
        Tick();
        int visible = -1;
        GetCtrlAttribute(mainPanel, MAIN_BLINKER, ATTR_VISIBLE, visible);
        EXPECT_EQ(visible, blinkPhase == 1 ? 1 : 0);
    }
    while (plotDivider != 2)
        Tick();

    // The new frame counts like the first one, and fills one screen again
    // (its first point was the wrap-around's, point 0).
    most = NumPoints();
    while (programState.elapsedTicks < POINTS_PER_SCREEN - 1) {
        PlotPoint();
        most = std::max(most, NumPoints());
    }
    EXPECT_EQ(NumPoints(), POINTS_PER_SCREEN);
    EXPECT_EQ(most, POINTS_PER_SCREEN);
    EXPECT_EQ(programState.axisLabelCounter, 1);
    EXPECT_EQ(programState.elapsedTicks, POINTS_PER_SCREEN - 1);
    const long secondScreen = ResidentKiB();

    std::printf("resident KiB: first screen %ld, day end %ld, new frame's screen %ld\n",
                firstScreen, dayEnd, secondScreen);
#if !RX_OWN_ALLOCATOR
    // Measured: the three figures agree within about 250 KiB (malloc's own
    // bookkeeping, and what the first few draws of the chart set up). A chart that
    // kept the day's points would hold 86 400 points of two doubles on each
    // of its two traces, about 2.7 MiB, so 1 MiB tells the two apart.
    constexpr long MARGIN_KIB = 1024;
    EXPECT_LT(dayEnd - firstScreen, MARGIN_KIB);
    EXPECT_LT(secondScreen - firstScreen, MARGIN_KIB);
#endif
}

}  // namespace
