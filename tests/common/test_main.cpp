// Test programs run on the UI thread of a real (offscreen) application.
#include "app/launchexe.h"
#include "platform/userint.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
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
