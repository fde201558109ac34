// A second instance in the same folder (the same hist.dat) says so and ends
// before it touches anything; one on the same port cannot open it and goes
// on; a killed instance leaves nothing that keeps the next one out.
#include "tests/session/child.h"

#include "tests/common/sim_fixture.h"

#include <gtest/gtest.h>

#include <csignal>

namespace sessiontest {
namespace {

TEST(SecondInstance, InTheSameFolderSaysSoAndEndsWithoutTouchingTheFiles)
{
    testutil::TempDir dir;
    WriteStore(dir, dir.file("no-such-port"));
    Child first(quitDriver, dir, BaseEnvironment(dir));
    ASSERT_TRUE(first.WaitForLine("READY", START_MS)) << first.Errors().toStdString();
    const QByteArray storeBefore = FileBytes(dir.file("settings.ini"));

    Child second(quitDriver, dir, BaseEnvironment(dir));
    ASSERT_TRUE(second.WaitForEnd(END_MS)) << "the second instance did not end";
    EXPECT_EQ(second.ExitCode(), 255);
    const QString said =
        "already running in this folder (process " + QString::number(first.Pid()) + ")";
    EXPECT_TRUE(second.Errors().contains("rx7300-programmer: RX7300 Programmer is " + said))
        << second.Errors().toStdString();
    EXPECT_TRUE(second.Popups().contains("POPUP ERROR | RX7300 Programmer is " + said))
        << second.Popups().toStdString();
    EXPECT_EQ(second.Popups().count("POPUP "), 1) << "nothing else shown";
    EXPECT_EQ(FileBytes(dir.file("settings.ini")), storeBefore);

    EXPECT_TRUE(first.Running());
    first.Send("quit");
    ASSERT_TRUE(first.WaitForEnd(END_MS));
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_EQ(FileBytes(dir.file("hist.dat")).count("Program started!"), 1);
}

// A port another copy holds is a port that cannot be opened: the second
// copy says so as for any such port and goes on (the operator may pick
// another port), and never talks to the first one's controller.
TEST(SecondInstance, OnTheSamePortCannotOpenItAndGoesOn)
{
    linktest::SimController sim({"--tau", "0", "--noise", "0"});
    ASSERT_TRUE(sim.started());
    testutil::TempDir dirA;
    testutil::TempDir dirB;
    WriteStore(dirA, sim.stablePath());
    WriteStore(dirB, sim.stablePath());
    QProcessEnvironment envA = BaseEnvironment(dirA);
    envA.insert("RX7300_GO_WHEN_READY", "1");
    Child first(quitDriver, dirA, envA);
    ASSERT_TRUE(first.WaitForLine("RUNNING", START_MS)) << first.Errors().toStdString();

    const int identified = sim.CountFrames("#01?9");
    Child second(quitDriver, dirB, BaseEnvironment(dirB));
    ASSERT_TRUE(second.WaitForLine("READY", START_MS)) << second.Errors().toStdString();
    ASSERT_TRUE(linktest::WaitFor(
        [&] { return second.Popups().contains("Could not retrieve some or all"); }, 30.0))
        << second.Popups().toStdString();
    EXPECT_TRUE(second.Running()) << "the second copy ended";
    EXPECT_TRUE(second.Popups().contains("POPUP ERROR | Could not open the selected COM port."))
        << second.Popups().toStdString();
    EXPECT_FALSE(second.Errors().contains("in use by another program. This copy ends now."));
    EXPECT_EQ(sim.CountFrames("#01?9"), identified) << "the second copy reached the controller";
    second.Send("quit");
    ASSERT_TRUE(second.WaitForEnd(END_MS));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(FileBytes(dirB.file("hist.dat")).contains("Could not open the selected COM port."));

    // The first one still has its port and polls its controller.
    EXPECT_TRUE(first.Running());
    const int before = sim.CountFrames("#01R01");
    ASSERT_TRUE(linktest::WaitFor([&] { return sim.CountFrames("#01R01") > before + 1; }, 30.0));
    first.Send("quit");
    ASSERT_TRUE(first.WaitForEnd(END_MS));
    EXPECT_EQ(first.ExitCode(), 0);
}

TEST(SecondInstance, AKilledInstanceLeavesNothingThatKeepsTheNextOut)
{
    linktest::SimController sim({"--tau", "0", "--noise", "0"});
    ASSERT_TRUE(sim.started());
    testutil::TempDir dir;
    WriteStore(dir, sim.stablePath());
    {
        Child killed(quitDriver, dir, BaseEnvironment(dir));
        ASSERT_TRUE(killed.WaitForLine("READY", START_MS)) << killed.Errors().toStdString();
        killed.Signal(SIGKILL);
        ASSERT_TRUE(killed.WaitForEnd(END_MS));
    }
    QProcessEnvironment env = BaseEnvironment(dir);
    env.insert("RX7300_GO_WHEN_READY", "1");
    Child next(quitDriver, dir, env);
    ASSERT_TRUE(next.WaitForLine("RUNNING", START_MS)) << next.Errors().toStdString();
    next.Send("quit");
    ASSERT_TRUE(next.WaitForEnd(END_MS));
    EXPECT_EQ(next.ExitCode(), 0) << next.Errors().toStdString();
    EXPECT_TRUE(FileBytes(dir.file("hist.dat")).contains("Monitoring stopped!"));
}

}  // namespace
}  // namespace sessiontest
