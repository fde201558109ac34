// Program runs in real time against the simulated controller: the frames it
// received, the history, the run file and the popups judge them. A lost link
// shorter and longer than the grace time; STOP, Abort; and a GO run that
// the program's parts leave exactly as it was.
#include "tests/program_run/run_fixture.h"

#include "history/Histbuf.h"
#include "monitor/runlog.h"
#include "platform/sleep_inhibit.h"
#include "remote/between_readings.h"
#include "tests/common/fixtures.h"
#include "ui/launchexe.h"

#include <algorithm>

namespace runtest {
namespace {

TempProgram TwoSteps()
{
    TempProgram p =
        Program({StepTo(30.0f), Soak(3.0, 0.5f), StepTo(32.0f), Soak(2.0, 0.5f), End(END_HOLD)});
    p.name = "Two steps";
    return p;
}

std::vector<std::string> RunFileLines()
{
    return testutil::SplitLines(testutil::ReadFileBytes(RunLogPath()));
}

TEST_F(ProgramRunTest, RunsItsStepsWritingEachSetpointBetweenReadings)
{
    std::string message;
    ASSERT_EQ(RunProgram(TwoSteps(), &message), 0) << message;
    EXPECT_EQ(programState.monitorState.load(), 2);
    // The setpoint controls are dimmed as in a GO run.
    int dimmed = 0;
    GetCtrlAttribute(mainPanel, MAIN_KNOB, ATTR_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 1);
    // Sleep is held off (asked; no logind on this machine's bus may refuse)
    // from the first reading to the run's end.
    ASSERT_TRUE(WaitFor([] { return SleepInhibitState() != SLEEP_NOT_HELD; }, 5.0));
    ASSERT_TRUE(WaitForRunEnd(60.0));
    EXPECT_EQ(SleepInhibitState(), SLEEP_NOT_HELD);

    // GO's frame is the first step's setpoint; the second goes between two
    // readings; nothing is sent twice.
    EXPECT_EQ(SetpointFrames(), (std::vector<float>{30.0f, 32.0f}));
    EXPECT_EQ(sim->Frames().front(), "#01E01 030.0C\r");
    ExpectSetpointsBetweenReadings();

    EXPECT_EQ(HistoryLinesWith("Monitoring started, Set Value: 30.0"), 1);
    EXPECT_EQ(HistoryLinesWith("Program started: Two steps, 5 steps, about 5 s, in C"), 1);
    EXPECT_EQ(HistoryLinesWith("Program step 1 of 5: step to 30.0 C"), 1);
    EXPECT_EQ(HistoryLinesWith("Program step 2 of 5: soak 3 s at 30.0 C within +-0.5 C"), 1);
    EXPECT_EQ(HistoryLinesWith("Program step 3 of 5: step to 32.0 C"), 1);
    EXPECT_EQ(HistoryLinesWith("Program step 5 of 5: end, hold 32.0 C"), 1);
    EXPECT_EQ(HistoryLinesWith("Program finished: Two steps; the block holds 32.0 C"), 1);
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
    EXPECT_TRUE(Popups().empty());

    // The run file names the step of each reading.
    const std::vector<std::string> lines = RunFileLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "time,seconds,set_value,process_value,unit,step");
    std::vector<int> steps;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string last = lines[i].substr(lines[i].rfind(',') + 1);
        ASSERT_FALSE(last.empty()) << "a reading of the program without its step: " << lines[i];
        steps.push_back(std::stoi(last));
    }
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_NE(std::find(steps.begin(), steps.end(), 2), steps.end());
    EXPECT_NE(std::find(steps.begin(), steps.end(), 4), steps.end());
}

TEST_F(ProgramRunTest, AClientSetpointLeftQueuedByAnEndedRunNeverReachesTheProgramsBlock)
{
    // A client's setpoint sent in the last cycle of a GO run is still queued
    // when that run ends; a program started then owns the setpoint.
    ASSERT_TRUE(QueueRemoteSetpoint(40.0f, 1, "Remote client 127.0.0.1:50214"));
    std::string message;
    ASSERT_EQ(RunProgram(TwoSteps(), &message), 0) << message;
    ASSERT_TRUE(WaitForRunEnd(60.0));
    EXPECT_EQ(SetpointFrames(), (std::vector<float>{30.0f, 32.0f}));
    EXPECT_EQ(HistoryLinesWith("Remote client 127.0.0.1:50214"), 0);
}

TEST_F(ProgramRunTest, LinkLostForLessThanTheGraceTimeIsRiddenOutAndTheSetpointSentAgain)
{
    SetProgramGraceSeconds(30.0);
    TempProgram p = Program({StepTo(30.0f), Soak(8.0, 0.5f), End(END_HOLD)});
    p.name = "Ride out";
    std::string message;
    ASSERT_EQ(RunProgram(p, &message), 0) << message;
    ASSERT_TRUE(WaitFor([] { return HistoryLinesWith("Program step 2 of 3") == 1; }, 20.0));
    // The line hangs up now and comes back under the same link 2.5 s later.
    sim->Command("fault hangup 0 2500");
    ASSERT_TRUE(WaitForRunEnd(60.0));

    EXPECT_EQ(HistoryLinesWith("Program: no reading from the controller"), 1);
    EXPECT_EQ(HistoryLinesWith("Program: readings are back after"), 1);
    EXPECT_EQ(HistoryLinesWith("Program finished: Ride out"), 1);
    // Quiet: no popup, no serial error line, during the whole loss.
    EXPECT_TRUE(Popups().empty()) << Popups().front().message;
    EXPECT_EQ(HistoryLinesWith("disconnected"), 0);
    EXPECT_EQ(HistoryLinesWith("Could not retrieve"), 0);
    // GO's frame, and the same target again once readings were back.
    EXPECT_EQ(SetpointFrames(), (std::vector<float>{30.0f, 30.0f}));
    ExpectSetpointsBetweenReadings();
    EXPECT_EQ(StandingAlarms(), 0);
}

TEST_F(ProgramRunTest, LinkLostForLongerThanTheGraceTimeAbortsWithAnAlarm)
{
    SetProgramGraceSeconds(MIN_GRACE_S);
    TempProgram p = Program({StepTo(30.0f), Soak(600.0, 0.5f), End(END_HOLD)});
    p.name = "Give up";
    std::string message;
    ASSERT_EQ(RunProgram(p, &message), 0) << message;
    ASSERT_TRUE(WaitFor([] { return HistoryLinesWith("Program step 2 of 3") == 1; }, 20.0));
    sim->Command("fault silence 1000");
    ASSERT_TRUE(WaitForRunEnd(MIN_GRACE_S + 30.0));

    EXPECT_EQ(HistoryLinesWith("Program: no reading from the controller"), 1);
    EXPECT_EQ(
        HistoryLinesWith("Program aborted at step 2 of 3: no reading from the controller for " +
                         DurationText(MIN_GRACE_S) + "; the block stays at 30.0 C"),
        1);
    EXPECT_NE(StandingAlarms() & ALARM_LINK, 0);
    int visible = 0;
    GetCtrlAttribute(mainPanel, MAIN_ALARM, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 1);
    EXPECT_NE(MainText(MAIN_ALARM).find("ALARM: no reading"), std::string::npos);
    // Nothing stood in the way while it rode the loss out; the run's end is
    // the failed reading's, said as a GO run says it.
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_NE(Popups()[0].message.find("Could not retrieve some or all of the parameters."),
              std::string::npos);
    EXPECT_EQ(SetpointFrames(), (std::vector<float>{30.0f}));
}

TEST_F(ProgramRunTest, StopAndAbortEndTheProgramAndNothingIsSentAfter)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "STOP" : "Abort");
        TempProgram p = Program({StepTo(30.0f), Soak(600.0, 0.5f), StepTo(40.0f)});
        p.name = stop ? "Stopped" : "Aborted";
        std::string message;
        ASSERT_EQ(RunProgram(p, &message), 0) << message;
        ASSERT_TRUE(WaitFor(
            [&] { return HistoryLinesWith("Program step 2 of 3") == (stop ? 1 : 2); }, 20.0));
        const size_t frames = SetpointFrames().size();
        if (stop)
            GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
        else
            AbortProgram();
        ASSERT_TRUE(WaitForRunEnd(20.0));
        EXPECT_EQ(
            HistoryLinesWith(stop ? "Program aborted at step 2 of 3: the monitoring run was stopped"
                                  : "Program aborted at step 2 of 3: by the operator; the block "
                                    "stays at 30.0 C"),
            1);
        EXPECT_EQ(SetpointFrames().size(), frames);
        EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), stop ? 1 : 2);
        EXPECT_TRUE(Popups().empty());
        programState.monitorState = 1;
    }
}

TEST_F(ProgramRunTest, RefusedWhenTheBlockIsNotReadyOrTheProgramIsOutOfRange)
{
    std::string message;
    EXPECT_NE(RunProgram(Program({StepTo(126.0f)}), &message), 0);
    EXPECT_NE(message.find("Step 1 (step): the target 126.0"), std::string::npos) << message;
    programState.monitorState = 0;
    EXPECT_NE(RunProgram(TwoSteps(), &message), 0);
    EXPECT_NE(message.find("ready"), std::string::npos) << message;
    EXPECT_TRUE(sim->Frames().empty()) << "nothing reaches the controller";
    EXPECT_FALSE(ProgramRunGoing());
}

// A GO run with the program's parts in place: the same frames, the same
// history lines, the same popup at a failed reading, and its end.
TEST_F(ProgramRunTest, AManualGoRunIsWhatItWasBefore)
{
    programState.setValue = 31.0f;
    ASSERT_EQ(GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= 3; }, 20.0));
    sim->Command("fault silence 1000");
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 30.0));

    const std::vector<std::string> frames = sim->Frames();
    ASSERT_GE(frames.size(), 7u);
    EXPECT_EQ(frames[0], "#01E01 031.0C\r");
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], i % 2 == 1 ? "#01R01\r" : "#01R00\r") << i;
    EXPECT_EQ(HistoryLinesWith("Monitoring started, Set Value: 31.0"), 1);
    EXPECT_EQ(HistoryLinesWith("Program started:"), 0);
    // The first failed reading ends the run: the serial time-outs' popups
    // (one for each request), then the end's.
    ASSERT_EQ(Popups().size(), 3u);
    EXPECT_EQ(Popups()[0].message, Popups()[1].message);
    EXPECT_NE(Popups()[2].message.find("Could not retrieve some or all of the parameters."),
              std::string::npos);
    EXPECT_EQ(programState.monitorState.load(), 1);
}

}  // namespace
}  // namespace runtest
