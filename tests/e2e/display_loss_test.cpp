// The X display goes away under a running program (the X server crashes or
// is killed with the session): the run ends, the history is saved and the
// process is gone, instead of waiting on itself forever.
#include "tests/e2e/program_fixture.h"

#include <sys/wait.h>

namespace e2e {
namespace {

class DisplayLoss : public ProgramTest {};

TEST_F(DisplayLoss, DuringARunTheHistoryIsSavedAndTheProgramEnds)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    for (int cycle = 0; cycle < 2; ++cycle)
        ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));
    int status = 0;
    ASSERT_TRUE(EndsWhenTheScreenIsKilled(20.0, &status));
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const std::string hist = HistDat();
    EXPECT_NE(hist.find("Program started!"), std::string::npos) << "hist.dat:\n" << hist;
    EXPECT_NE(hist.find("Monitoring started, Set Value: 40.0"), std::string::npos) << "hist.dat:\n"
                                                                                   << hist;
}

}  // namespace
}  // namespace e2e
