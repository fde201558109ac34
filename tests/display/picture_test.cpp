// Pictures of the main window in both units and of a running chart. They are
// written to $RX_SCREENSHOT_DIR when set (for looking at them), else to a
// temporary folder.
#include "tests/common/fixtures.h"
#include "tests/display/main_panel_fixture.h"

#include "display/chart.h"
#include "display/unit.h"
#include "monitor/appearance.h"
#include "platform/userint_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

class PictureTest : public MainPanelTest {
protected:
    std::string PicturePath(const std::string& name) const
    {
        const char* dir = std::getenv("RX_SCREENSHOT_DIR");
        return dir != nullptr ? std::string(dir) + "/" + name : tmp.file(name);
    }

    void ExpectPicture(const std::string& name) const
    {
        const std::string file = PicturePath(name);
        // The panel is shown and events are processed before saving, so that pending layout and
        // painting can take place first.
        DisplayPanel(panel);
        testutil::PumpEvents(50);
        // A failed ASSERT in a helper leaves only the helper. The calling test goes on to its next
        // picture.
        ASSERT_EQ(SavePanelImage(panel, file), 0) << file;
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(file, ec), 10000u) << file;
    }

    testutil::TempDir tmp;
};

TEST_F(PictureTest, MainWindowInEachUnit)
{
    programState.chartTime = 1;
    ApplyChartTime();
    SetGoAppearance();
    programState.setValue = 37.0f;
    programState.controllerSetValue = 37.0f;
    programState.processValue = 24.6f;
    ApplyTemperatureUnit(1);
    ApplyDecimalPoint(1);
    ExpectPicture("main_celsius.png");

    // The same temperatures as before in the other unit: 37.0 * 1.8 + 32 = 98.6, and 24.6 gives
    // 76.28, rounded to 76.3.
    programState.setValue = 98.6f;

    programState.controllerSetValue = 98.6f;
    programState.processValue = 76.3f;
    ApplyTemperatureUnit(0);
    ApplyDecimalPoint(0);
    ExpectPicture("main_fahrenheit.png");
}

TEST_F(PictureTest, ChartWithSeveralHundredPoints)
{
    programState.chartTime = 10;
    ApplyChartTime();
    programState.autoScale = 1;
    programState.setValue = 60.0f;
    programState.controllerSetValue = 60.0f;
    programState.processValue = 22.0f;
    // Needs both values set first: 60 + 25 = 85 becomes the upper limit, and 22 - 25 = -3 is
    // raised to 0.
    InitAutoScale(1);
    ApplyTemperatureUnit(1);
    SetStopAppearance();
    programState.monitorState = 2;
    float pv = 22.0f;
    // 400 points fit on the 601-point screen of this time base, so the whole curve is in the
    // picture.
    for (int point = 0; point < 400; ++point) {
        // Each point closes 1.2 % of the gap to 60 and adds a small ripple. The first gives 22 +
        // 38 * 0.012 = 22.456, and after 400 only about 0.3 of the gap is left, apart from the
        // ripple.
        pv += (60.0f - pv) * 0.012f + 0.15f * std::sin(point * 0.7f);
        programState.processValue = pv;
        PlotOnePoint();
    }
    ApplyTemperatureUnit(1);
    ExpectPicture("chart_running.png");
}

}  // namespace
