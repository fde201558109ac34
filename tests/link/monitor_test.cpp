// The monitoring run against the simulated controller: GO, the polling
// worker, STOP, failures and quit.
#include "tests/common/sim_fixture.h"

#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/rs232.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace linktest {
namespace {

using MonitorTest = LinkTest;

int PressGo(int event = EVENT_COMMIT)
{
    return GoCB(mainPanel, MAIN_GO, event, nullptr, 0, 0);
}

std::string GoLabel()
{
    std::string label;
    GetCtrlAttribute(mainPanel, MAIN_GO, ATTR_LABEL_TEXT, label);
    return label;
}

// Ready state as a successful start-up retrieval leaves it.
void MakeReady()
{
    programState.monitorState = 1;
    programState.setValue = 30.0f;
    programState.processValue = 23.4f;
    programState.tempUnit = 1;
}

TEST_F(MonitorTest, GoBeforeAnyRetrievalOnlyRetrieves)
{
    ASSERT_EQ(programState.monitorState.load(), 0);
    EXPECT_EQ(PressGo(), 0);
    EXPECT_EQ(programState.monitorState.load(), 1);
    const std::vector<std::string> expected{"#01R01\r", "#01R00\r", "#01?9\r"};
    EXPECT_EQ(sim->Frames(), expected);
    EXPECT_FALSE(MonitorWorkerAlive());
}

TEST_F(MonitorTest, GoStartsARunThatPollsUntilStop)
{
    MakeReady();
    EXPECT_EQ(PressGo(), 0);
    EXPECT_EQ(programState.monitorState.load(), 2);
    EXPECT_TRUE(MonitorWorkerAlive());
    ASSERT_FALSE(sim->Frames().empty());
    EXPECT_EQ(sim->Frames()[0], "#01E01 030.0C\r");
    EXPECT_EQ(HistoryLinesWith("Monitoring started, Set Value: 30.0 Process Value: 23.4 celsius"), 1);
    testutil::PumpEvents(20);
    EXPECT_EQ(GoLabel(), "STOP");

    // Two readings a cycle, one cycle a second.
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= 2; }, 10.0));
    EXPECT_FLOAT_EQ(programState.setValue.load(), 30.0f);  // what the controller now holds
    EXPECT_FLOAT_EQ(programState.processValue.load(), 23.4f);

    programState.elapsedTicks = 17;
    programState.axisLabelCounter = 3;
    blinkFlags = BLINK_BLINKER;
    EXPECT_EQ(PressGo(), 0);  // STOP
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_EQ(programState.elapsedTicks.load(), 0);
    EXPECT_EQ(programState.axisLabelCounter.load(), 0);
    EXPECT_EQ(blinkFlags.load() & BLINK_BLINKER, 0);
    testutil::PumpEvents(20);
    int visible = -1;
    GetCtrlAttribute(mainPanel, MAIN_BLINKER, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(GoLabel(), "STOP") << "the STOP look stays until the worker has ended";

    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 10.0));
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
    EXPECT_EQ(programState.monitorState.load(), 1);
    testutil::PumpEvents(20);
    EXPECT_EQ(GoLabel(), "GO");
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(sim->CountFrames("#01E01"), 1);
}

TEST_F(MonitorTest, SecondStopPressStartsNothing)
{
    MakeReady();
    PressGo();
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= 1; }, 10.0));
    PressGo();  // STOP
    PressGo();  // pressed again before the worker has ended
    EXPECT_EQ(programState.monitorState.load(), 1);
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 10.0));
    testutil::PumpEvents(300);
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_EQ(sim->CountFrames("#01E01"), 1) << "no second setpoint write, no second run";
    EXPECT_FALSE(MonitorWorkerAlive());
    // Once the end has been reported, GO starts a run again.
    PressGo();
    EXPECT_EQ(programState.monitorState.load(), 2);
    EXPECT_EQ(sim->CountFrames("#01E01"), 2);
}

TEST_F(MonitorTest, OnlyCommitActs)
{
    MakeReady();
    for (const int event : {EVENT_VAL_CHANGED, EVENT_KEYPRESS, EVENT_TIMER_TICK, EVENT_NONE})
        EXPECT_EQ(PressGo(event), 0);
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_FALSE(MonitorWorkerAlive());
    for (const int event : {EVENT_COMMIT, EVENT_VAL_CHANGED, EVENT_IDLE})
        EXPECT_EQ(LedPro12CB(mainPanel, MAIN_LED, event, nullptr, 0, 0), 0);
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_TRUE(sim->Frames().empty());
}

TEST_F(MonitorTest, UnacknowledgedSetpointStartsNoRun)
{
    MakeReady();
    sim->Command("fault empty");
    PressGo();
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_FALSE(MonitorWorkerAlive());
    EXPECT_EQ(sim->CountFrames("#01E01"), 1);
}

TEST_F(MonitorTest, HangUpDuringARunEndsItWithTheFailurePopup)
{
    MakeReady();
    // The setpoint reply and one reading (two replies), then the line dies.
    sim->Command("fault hangup 3");
    PressGo();
    ASSERT_EQ(programState.monitorState.load(), 2);
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 8.0));
    EXPECT_EQ(programState.monitorState.load(), 1);
    ASSERT_GE(Popups().size(), 2u);
    for (size_t i = 0; i + 1 < Popups().size(); ++i) {
        EXPECT_EQ(Popups()[i].title, "ERROR");
        EXPECT_EQ(Popups()[i].message, GetRS232ErrorString(RS232_ERR_DEVICE_GONE));
    }
    EXPECT_EQ(Popups().back().title, "ERROR");
    EXPECT_EQ(Popups().back().message,
              "Could not retrieve some or all of the parameters.\nMonitoring stopped!");
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
    testutil::PumpEvents(20);
    EXPECT_EQ(GoLabel(), "GO");
}

TEST_F(MonitorTest, QuitDuringARunEndsItAndWaitsForTheWorker)
{
    MakeReady();
    PressGo();
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= 1; }, 10.0));
    EndMonitoringRun();
    EXPECT_FALSE(MonitorWorkerAlive());
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
    // Nothing talks to the controller any more.
    const size_t frames = sim->Frames().size();
    testutil::PumpEvents(1300);
    EXPECT_EQ(sim->Frames().size(), frames);
    EndMonitoringRun();  // no run: returns at once
}

// A controller that trickles its reply a byte at a time (each byte inside
// the 3 s read time-out) would hold the quit for the whole reply: 40 s here.
TEST_F(MonitorTest, QuitCutsATrickledReplyShortWithTheBusyCursorMeanwhile)
{
    MakeReady();
    PressGo();
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= 1; }, 10.0));
    sim->Command("fault trickle 2900 100");
    const size_t asked = sim->Frames().size();
    ASSERT_TRUE(WaitFor([&] { return sim->Frames().size() > asked; }, 10.0));
    testutil::PumpEvents(500);  // the reply is coming in, slowly

    bool busyWhileWaiting = false;
    QTimer::singleShot(0, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyWhileWaiting = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    });
    const double start = Timer();
    EndMonitoringRun();
    EXPECT_LT(Timer() - start, 15.0);
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(MonitorWorkerAlive());
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
    EXPECT_EQ(HistoryLinesWith("Could not retrieve"), 0);
    for (const SeenPopup& p : Popups())
        ADD_FAILURE() << "popup " << p.title << ": " << p.message;
    // Nothing more is said to the controller.
    const size_t frames = sim->Frames().size();
    testutil::PumpEvents(1300);
    EXPECT_EQ(sim->Frames().size(), frames);
}

}  // namespace
}  // namespace linktest
