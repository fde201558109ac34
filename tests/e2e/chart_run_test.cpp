// A run plotted at each time base: the strip chart draws the process value's
// trace as the readings come, and STOP takes it off again.
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

// Whether the area shows the main chart's process value trace (orange,
// "#FFB86C" in the panel file) over the dark plot area. A one-pixel line
// between two pixel rows is drawn half strength in each, so the test is
// for an orange tint, not the full colour; nothing else in the plot area
// is warm.
bool HasProcessValueTrace(const Pixels& pixels)
{
    for (const uint32_t p : pixels.rgb) {
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        if (r > 100 && r - b > 50)
            return true;
    }
    return false;
}

class ChartRun : public ProgramTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ChartRun, TheTraceGrowsWhileMonitoringAndStopTakesItOff)
{
    Launch launch;
    launch.chartTime = GetParam();
    ASSERT_TRUE(Start(launch));
    Rect chart;
    ASSERT_TRUE(Locate("MAIN", "MAIN_CHART", chart));
    // Below the legend (top left) and above the time axis: where the
    // process value of 23.4 in a range of 0 to 50 is drawn.
    const Rect body{chart.x + 20, chart.y + chart.height / 3, chart.width - 40, chart.height / 3};
    ASSERT_FALSE(HasProcessValueTrace(x().Grab(body))) << "a trace before GO";

    const size_t mark = Frames().size();
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(mark, "#01R00", "a click on GO"));
    EXPECT_TRUE(Eventually([&] { return HasProcessValueTrace(x().Grab(body)); }, 30.0))
        << "no process value trace on the chart " << GetParam() << " minutes a frame";
    Shot("running");

    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";
    EXPECT_TRUE(Eventually([&] { return !HasProcessValueTrace(x().Grab(body)); }, 5.0))
        << "the trace stayed after STOP";
    Shot("stopped");
    ASSERT_TRUE(QuitByClick());
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ChartRun, ::testing::Values(1u, 10u, 60u),
                         [](const ::testing::TestParamInfo<unsigned>& p) {
                             return "MinutesPerFrame" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace e2e
