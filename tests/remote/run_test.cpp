// A client's setpoint during a monitoring run: written by the worker
// between two readings, under the exchange lock, and only the last of those
// that came within one cycle. Threaded (the worker writes), so these run
// under ThreadSanitizer too.
#include "tests/remote/remote_fixture.h"

#include "app/state.h"
#include "monitor/monitor.h"
#include "platform/utility.h"
#include "remote/between_readings.h"

#include <gtest/gtest.h>

namespace remotetest {
namespace {

class RemoteRun : public RemoteTest {
protected:
    // Starts a run for the client and waits until a reading of it has just
    // ended (its PV request seen), so a whole wait of the worker's lies
    // ahead.
    void StartRunAndCatchAReading(TcpClient& c)
    {
        Ask(c, "INIT;*OPC?");
        ASSERT_EQ(programState.monitorState.load(), 2);
        WaitForReadingEnd();
    }

    void WaitForReadingEnd()
    {
        const size_t pvs = sim->CountFrames("#01R00");
        ASSERT_TRUE(
            RunLoopUntil([&] { return sim->CountFrames("#01R00") > static_cast<int>(pvs); }, 5.0));
        // The reply's own wire time.
        RunLoopUntil([] { return false; }, 0.05);
    }

    // Index of the first frame equal to `frame` from `from` on, or -1.
    long IndexOf(const std::string& frame, size_t from) const
    {
        const std::vector<std::string> frames = sim->Frames();
        for (size_t i = from; i < frames.size(); ++i)
            if (frames[i] == frame)
                return static_cast<long>(i);
        return -1;
    }
};

TEST_F(RemoteRun, SetpointsWithinOneCycleCoalesceIntoOneWriteBetweenReadings)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    StartRunAndCatchAReading(c);
    const size_t from = sim->Frames().size();
    // Five setpoints, faster than one a cycle: queued, the last one wins.
    EXPECT_EQ(Ask(c, "SOUR:TEMP 31;TEMP 32\nSOUR:TEMP 33\nSOUR:TEMP 34;TEMP?").back(), "34");
    ASSERT_TRUE(RunLoopUntil([&] { return IndexOf("#01E01 034.0C\r", from) >= 0; }, 5.0));
    // A whole cycle more: nothing else is written.
    WaitForReadingEnd();
    WaitForReadingEnd();
    EXPECT_EQ(SetpointFrames(from), std::vector<std::string>{"#01E01 034.0C"});
    const long at = IndexOf("#01E01 034.0C\r", from);
    const std::vector<std::string> frames = sim->Frames();
    ASSERT_GT(at, 0);
    EXPECT_EQ(frames[static_cast<size_t>(at) - 1], "#01R00\r") << "written right after a reading";
    ASSERT_LT(static_cast<size_t>(at) + 1, frames.size());
    EXPECT_EQ(frames[static_cast<size_t>(at) + 1], "#01R01\r") << "before the next one";

    // The next cycle's setpoints are the next write.
    Ask(c, "SOUR:TEMP 35;TEMP 36;*OPC?");
    ASSERT_TRUE(RunLoopUntil([&] { return IndexOf("#01E01 036.0C\r", from) >= 0; }, 5.0));
    EXPECT_EQ(SetpointFrames(from), (std::vector<std::string>{"#01E01 034.0C", "#01E01 036.0C"}));
    // The worker's next reading brings the new set value to the screen.
    ASSERT_TRUE(RunLoopUntil([] { return programState.controllerSetValue.load() == 36.0f; }, 5.0));
    // One history line a write, not one a command.
    EXPECT_EQ(linktest::HistoryLinesWith(": setpoint 34.0 C written"), 1);
    EXPECT_EQ(linktest::HistoryLinesWith(": setpoint 36.0 C written"), 1);
    EXPECT_EQ(linktest::HistoryLinesWith(": setpoint 3"), 2);
}

TEST_F(RemoteRun, ASetpointStillQueuedWhenTheRunEndsIsWrittenOnceAfterIt)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    StartRunAndCatchAReading(c);
    const size_t from = sim->Frames().size();
    Ask(c, "SOUR:TEMP 40;:ABOR;*OPC?");
    ASSERT_TRUE(RunLoopUntil([] { return !MonitorWorkerAlive(); }, 5.0));
    ASSERT_TRUE(RunLoopUntil([&] { return !SetpointFrames(from).empty(); }, 5.0));
    RunLoopUntil([] { return false; }, 0.6);
    EXPECT_EQ(SetpointFrames(from), std::vector<std::string>{"#01E01 040.0C"});
    EXPECT_EQ(programState.monitorState.load(), 1);
}

TEST_F(RemoteRun, ResetStopsTheRunAndDropsAQueuedSetpoint)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    StartRunAndCatchAReading(c);
    const size_t from = sim->Frames().size();
    Ask(c, "SOUR:TEMP 41;*RST;*OPC?");
    ASSERT_TRUE(RunLoopUntil([] { return !MonitorWorkerAlive(); }, 5.0));
    RunLoopUntil([] { return false; }, 0.8);
    EXPECT_TRUE(SetpointFrames(from).empty());
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_EQ(Ask(c, "SOUR:TEMP?").at(0), "25");
}

// The queue on its own: whoever queued last is written, except that a
// client's value never takes the place of a program's, which waits to hear
// how its write went.
TEST(SetpointQueue, AClientsSetpointNeverTakesAProgramsPlace)
{
    programState.tempUnit = 1;
    std::vector<int> answers;
    const SetpointDone program = [&](float, int ok) { answers.push_back(ok); };
    float v = 0.0f;

    QueueSetpoint(30.0f, 1, "", program);
    EXPECT_FALSE(QueueRemoteSetpoint(40.0f, 1, "Remote client a"));
    ASSERT_TRUE(RemoteSetpointQueued(&v));
    EXPECT_FLOAT_EQ(v, 30.0f);
    EXPECT_TRUE(answers.empty()) << "the program's value still waits";
    // The program's next value replaces its own, and it hears of the one
    // that did not go out.
    QueueSetpoint(31.0f, 1, "", program);
    EXPECT_EQ(answers, std::vector<int>{0});
    DropQueuedRemoteSetpoint();
    EXPECT_EQ(answers, (std::vector<int>{0, 0}));

    // Between clients the last one wins, and a program's takes its place.
    EXPECT_TRUE(QueueRemoteSetpoint(40.0f, 1, "Remote client a"));
    EXPECT_TRUE(QueueRemoteSetpoint(41.0f, 1, "Remote client a"));
    ASSERT_TRUE(RemoteSetpointQueued(&v));
    EXPECT_FLOAT_EQ(v, 41.0f);
    QueueSetpoint(32.0f, 1, "", program);
    ASSERT_TRUE(RemoteSetpointQueued(&v));
    EXPECT_FLOAT_EQ(v, 32.0f);
    DropQueuedRemoteSetpoint();
    EXPECT_FALSE(RemoteSetpointQueued());
}

}  // namespace
}  // namespace remotetest
