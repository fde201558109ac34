// Quit during a run whose controller trickles its reply a byte at a time:
// the exchange in progress is ended, the program is gone within seconds
// (it waited for the whole reply, up to minutes), and everything is saved.
#include "tests/session/child.h"

#include "tests/common/sim_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace sessiontest {
namespace {

// Each byte just inside the 3 s read time-out: a 14-byte reply takes 40 s.
constexpr const char* TRICKLE = "fault trickle 2900 100";
// Far below one trickled reply, far above a quit on a loaded machine.
constexpr int QUIT_WITHIN_MS = 15000;

TEST(QuitDuringARun, ATricklingControllerDoesNotHoldTheQuit)
{
    linktest::SimController sim({"--tau", "0", "--noise", "0"});
    ASSERT_TRUE(sim.started());
    testutil::TempDir dir;
    WriteStore(dir, sim.stablePath());
    QProcessEnvironment env = BaseEnvironment(dir);
    env.insert("RX7300_GO_WHEN_READY", "1");
    Child child(quitDriver, dir, env);
    ASSERT_TRUE(child.WaitForLine("RUNNING", START_MS)) << child.Errors().toStdString();

    // The next request gets its reply byte by byte; quit once it is asked.
    sim.Command(TRICKLE);
    const size_t asked = sim.Frames().size();
    ASSERT_TRUE(linktest::WaitFor([&] { return sim.Frames().size() > asked; }, 30.0));
    testutil::PumpEvents(500);

    QElapsedTimer clock;
    clock.start();
    child.Send("quit");
    ASSERT_TRUE(child.WaitForEnd(END_MS + 60000));
    EXPECT_LT(clock.elapsed(), QUIT_WITHIN_MS);
    EXPECT_EQ(child.ExitCode(), 0) << child.Errors().toStdString();
    EXPECT_FALSE(child.Popups().contains("POPUP ERROR")) << child.Popups().toStdString();
    // The driver's Quit is the operator's: it asked first (and its answer
    // was Quit), naming where the block is left.
    EXPECT_TRUE(child.Popups().contains("POPUP Quit during a run | A run is going. Quitting ends "
                                        "it: the program stops reading the controller, and the "
                                        "block stays at 25.0 "))
        << child.Popups().toStdString();
    const QByteArray hist = FileBytes(dir.file("hist.dat"));
    EXPECT_TRUE(hist.contains("Monitoring started")) << hist.toStdString();
    EXPECT_TRUE(hist.contains("Monitoring stopped!")) << hist.toStdString();
    EXPECT_TRUE(HoldsSixValues(FileBytes(dir.file("settings.ini"))));
}

}  // namespace
}  // namespace sessiontest
