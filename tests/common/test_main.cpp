// Test programs run on the UI thread of a real (offscreen) application.
#include "app/launchexe.h"
#include "platform/userint.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    // Offscreen, on a screen as large as a lab's desk has: the program's
    // windows fit it at their panel files' size, so a test sees them at one
    // pixel per panel-file unit (on the plugin's own 800 x 600 they would
    // be shrunk to fit).
    const testutil::TempDir screen;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string(platform) == "offscreen") {
        const std::string config = screen.file("screen.json");
        testutil::WriteFileBytes(
            config, R"({"windowFrameMargins": false, "screens": [{"name": "desk", "x": 0, "y": 0,
            "width": 1920, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    }
    // Every GO of a test writes a run file: into a folder of this program's
    // own, never the user's data folder (a test may point it elsewhere).
    const testutil::TempDir runs;
    setenv("RX7300_RUNS_DIR", runs.path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    if (InitRunTime(argc, argv) == 0)
        return 1;
    SetResourceDir(RX_BUILD_DIR "/share");
    RegisterAppCallbacks();
    const int rc = RUN_ALL_TESTS();
    CloseRunTime();
    return rc;
}
