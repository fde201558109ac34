// A picture of the viewer with a line of every kind and lit LEDs, written to
// $RX_SCREENSHOT_DIR when set (for looking at it), else to a temporary folder.
#include "history_fixture.h"
#include "platform/userint_testing.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace histtest;

class ViewerPicture : public HistoryPanelTest {};

TEST_F(ViewerPicture, ColouredLinesAndLitLeds)
{
    testutil::TempDir tmp;
    const char* dir = std::getenv("RX_SCREENSHOT_DIR");
    const std::string file =
        dir != nullptr ? std::string(dir) + "/history_viewer.png" : tmp.file("viewer.png");

    SendStat(HIST_STAT, "Program started!", 0, 0);
    SendStat(HIST_INFO, "Global chart time base changed to 10 min/frame", 0, 0);
    SendStat(HIST_WARN, "Could not retrieve some or all of the parameters.", 0, 0);
    SendStat(HIST_ERR, "Could not open the selected COM port.", -305, 0);
    SendStat(HIST_DONE, "Setpoint written", 0, 0);
    SendStat(HIST_ERR, "Could not retrieve some or all of the parameters.\nMonitoring stopped!", 0,
             0);
    SendStat(HIST_STAT, "Monitoring stopped!", 0, 0);
    EXPECT_EQ(Leds(), (std::vector<int>{0, 1, 1, 1}));

    ShowHistoryPanel();
    testutil::PumpEvents(50);
    ASSERT_EQ(SavePanelImage(histPanel, file), 0) << file;
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(file, ec), 5000u) << file;
}

}  // namespace
