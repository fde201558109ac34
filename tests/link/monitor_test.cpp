// The monitoring run against the simulated controller: GO, the polling
// worker, STOP, failures and quit.
#include "tests/common/sim_fixture.h"

#include "app/launchexe.h"
#include "app/quit_question.h"
#include "app/registry_settings.h"
#include "link/linkstats.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/registry.h"
#include "platform/rs232.h"
#include "platform/threadpool.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "settings/maintenance.h"
#include "ui/launchexe.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace linktest {
namespace {

using MonitorTest = LinkTest;

int PressGo(int event = EVENT_COMMIT) { return GoCB(mainPanel, MAIN_GO, event, nullptr, 0, 0); }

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
    firstReading = false;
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
    // Every reply comes slowly (about 0.3 s), so that the worker's first
    // reading cannot have been shown yet when GO returns, and a reading is
    // under way when STOP is pressed.
    sim->Command("fault trickle 20 1000");
    SetCtrlVal(mainPanel, MAIN_SV_DISPLAY, 0.0f);
    SetCtrlVal(mainPanel, MAIN_SV_GAUGE, 0.0f);
    programState.autoScale = 1;
    programState.chartLower = -100.0f;
    programState.chartUpper = 500.0f;
    SetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, -100.0, 500.0);
    EXPECT_EQ(PressGo(), 0);
    EXPECT_EQ(programState.monitorState.load(), 2);
    EXPECT_TRUE(MonitorWorkerAlive());
    // GO itself shows the set value and sets the automatic range.
    EXPECT_FLOAT_EQ(MainFloat(MAIN_SV_DISPLAY), 30.0f);
    EXPECT_FLOAT_EQ(MainFloat(MAIN_SV_GAUGE), 30.0f);
    EXPECT_EQ(programState.chartLower, 0.0f);  // 23.4 - 25, raised to 0
    EXPECT_EQ(programState.chartUpper, 55.0f);
    int mode = -1;
    double lo = 0.0, hi = 0.0;
    GetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 55.0);
    ASSERT_FALSE(sim->Frames().empty());
    EXPECT_EQ(sim->Frames()[0], "#01E01 030.0C\r");
    EXPECT_EQ(HistoryLinesWith("Monitoring started, Set Value: 30.0 Process Value: 23.4 celsius"),
              1);
    testutil::PumpEvents(20);
    EXPECT_EQ(GoLabel(), "STOP");

    // Two readings a cycle; 1.0 s from the end of one reading to the start
    // of the next.
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R01") >= 3; }, 15.0));
    EXPECT_FLOAT_EQ(programState.setValue.load(), 30.0f);  // what the controller now holds
    EXPECT_FLOAT_EQ(programState.processValue, 23.4f);
    {
        const std::vector<double> sv = sim->Arrivals("#01R01");
        const std::vector<double> pv = sim->Arrivals("#01R00");
        ASSERT_GE(pv.size(), 2u);
        for (size_t k = 0; k + 1 < pv.size() && k + 1 < sv.size(); ++k) {
            EXPECT_LT(sv[k], pv[k]) << "cycle " << k;
            EXPECT_GE(sv[k + 1] - pv[k], 1.0) << "cycle " << k;
            EXPECT_LT(sv[k + 1] - sv[k], 2.5) << "cycle " << k;
        }
    }

    programState.elapsedTicks = 17;
    programState.axisLabelCounter = 3;
    blinkFlags = BLINK_BLINKER;
    const float sample[] = {23.4f, 30.0f};
    PlotStripChart(mainPanel, MAIN_CHART, sample);
    PlotStripChart(mainPanel, MAIN_CHART, sample);
    ASSERT_EQ(ChartPoints(), 2);
    // STOP while a reading is under way (its set value reply still coming).
    const int begun = sim->CountFrames("#01R01");
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R01") > begun; }, 10.0));
    const double stoppedAt = SteadyNow();
    EXPECT_EQ(PressGo(), 0);  // STOP
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_EQ(programState.elapsedTicks, 0);
    EXPECT_EQ(programState.axisLabelCounter, 0);
    EXPECT_EQ(blinkFlags & BLINK_BLINKER, 0);
    EXPECT_EQ(ChartPoints(), 0) << "STOP clears the chart";
    testutil::PumpEvents(20);
    int visible = -1;
    GetCtrlAttribute(mainPanel, MAIN_BLINKER, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(GoLabel(), "STOP") << "the STOP look stays until the worker has ended";

    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 10.0));
    const double endedAt = SteadyNow();
    // The worker looked at the state only at the top of its next cycle: the
    // reading under way was completed and its wait served.
    const std::vector<double> sv = sim->Arrivals("#01R01");
    const std::vector<double> pv = sim->Arrivals("#01R00");
    ASSERT_FALSE(pv.empty());
    EXPECT_EQ(pv.size(), sv.size()) << "the reading under way was completed";
    EXPECT_GE(endedAt - pv.back(), 1.0) << "the wait after it was served";
    EXPECT_LT(sv.back(), stoppedAt) << "no reading began after STOP";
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

TEST_F(MonitorTest, WorkerThatCannotStartGivesTheErrorAndTheGoLook)
{
    MakeReady();
    SetThreadPoolRefusesWorkForTest(true);
    PressGo();
    SetThreadPoolRefusesWorkForTest(false);
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_FALSE(MonitorWorkerAlive());
    EXPECT_EQ(sim->CountFrames("#01E01"), 1) << "the setpoint stays written";
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
    EXPECT_EQ(Popups()[0].message, "Couldn't start monitoring!");
    EXPECT_EQ(HistoryLinesWith("ERR : \x1B"
                               "fgFFFFFF"
                               "Couldn't start monitoring!"),
              1);
    EXPECT_EQ(HistoryLinesWith("Monitoring started"), 0);
    testutil::PumpEvents(20);
    EXPECT_EQ(GoLabel(), "GO");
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

int RefuseWrite(int /*rootKey*/, std::string_view /*key*/, std::string_view /*name*/,
                unsigned /*value*/, int /*bigEndian*/)
{
    return REG_ERR_WRITE_FAILED;
}

// Quit through the Quit button's callback, with the history loaded as
// start-up loads it, the help window open and a settings store that cannot
// be written.
TEST_F(MonitorTest, QuitDuringARunEndsItAndWaitsForTheWorker)
{
    testutil::TempDir dir;
    histFileName = dir.file("hist.dat");
    InitHistoryViewer(1, 0);
    SystemHelp(HELP_FILE, HELP_CONTENTS, 0, "");
    ASSERT_TRUE(HelpWindowShown(HELP_FILE, nullptr));
    SetRegistryWriteForTest(RefuseWrite);
    MakeReady();
    PressGo();
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= 1; }, 10.0));

    QuitCB(mainPanel, MAIN_QUIT, EVENT_COMMIT, nullptr, 0, 0);
    SetRegistryWriteForTest(nullptr);
    ResetLaunchState();
    histPanel = 0;  // quit discarded it
    EXPECT_FALSE(MonitorWorkerAlive());
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_FALSE(HelpWindowShown(HELP_FILE, nullptr));
    // The run's end and the store's error were logged before the history
    // was saved.
    const std::string saved = testutil::ReadFileBytes(histFileName);
    EXPECT_NE(saved.find("STAT: Monitoring stopped!"), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string("ERR : \x1B"
                                     "fgFFFFFF") +
                         GetGeneralErrorString(REG_ERR_WRITE_FAILED) +
                         ". Some program information could not be saved."),
              std::string::npos)
        << saved;
    // Nothing talks to the controller any more.
    const size_t frames = sim->Frames().size();
    testutil::PumpEvents(1300);
    EXPECT_EQ(sim->Frames().size(), frames);
    EndMonitoringRun();  // no run: returns at once
}

// The worker's readings reach the maintenance console's record while the
// UI thread reads it; a silent controller's readings count as time-outs.
TEST_F(MonitorTest, ARunsReadingsAreCountedForTheConsole)
{
    ResetLinkStatistics();
    MakeReady();
    PressGo();
    int64_t seen = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            seen = GetLinkStatistics().readings;
            return seen >= 2;
        },
        15.0));
    sim->Command("fault silence 1");
    ASSERT_TRUE(WaitFor([&] { return !MonitorWorkerAlive(); }, 20.0))
        << "a silent controller ends the run";
    const LinkStatistics s = GetLinkStatistics();
    EXPECT_GE(s.readings, 3);
    EXPECT_EQ(s.failed[READ_FAIL_TIMEOUT], 1);
    for (const int kind : {READ_FAIL_GARBLED, READ_FAIL_UNUSABLE, READ_FAIL_GONE, READ_FAIL_OTHER})
        EXPECT_EQ(s.failed[kind], 0) << ReadingFailureWord(kind);
    // GO's setpoint reply and both replies of every complete reading, and
    // the process value's reply of the failed one.
    EXPECT_EQ(s.replies, 1 + 2 * (s.readings - 1) + 1);
    EXPECT_LE(s.replyMinMs, s.replyMedianMs);
    EXPECT_LE(s.replyMedianMs, s.replyMaxMs);
    ResetLinkStatistics();
}

// The question's answers, in order; each popup takes the next (Cancel when
// none is left).
std::vector<int> quitAnswers;
std::vector<std::string> quitQuestions;
int AnswerQuitQuestion(std::string_view title, std::string_view message, std::string* /*response*/)
{
    quitQuestions.push_back(std::string(title) + " | " + std::string(message));
    if (quitAnswers.empty())
        return VAL_GENERIC_POPUP_BTN2;
    const int answer = quitAnswers.front();
    quitAnswers.erase(quitAnswers.begin());
    return answer;
}

// The Quit button and File > Quit during a run ask first, naming the set
// value the block is left at; Cancel, Escape or the question's close box
// leave the run going as if nothing had been pressed.
TEST_F(MonitorTest, QuitDuringARunAsksAndCancelKeepsTheRun)
{
    testutil::TempDir dir;
    histFileName = dir.file("hist.dat");
    InitHistoryViewer(1, 0);
    MakeReady();
    programState.decimalPoint = 1;
    PressGo();
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= 1; }, 10.0));
    testutil::PumpEvents(100);
    quitQuestions.clear();
    quitAnswers = {VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_NO_CTRL};
    SetPopupHook(AnswerQuitQuestion);

    QuitCB(mainPanel, MAIN_QUIT, EVENT_COMMIT, nullptr, 0, 0);
    MenuQuit(0, MAINMENU_FILE_QUIT, nullptr, mainPanel);

    ASSERT_EQ(quitQuestions.size(), 2u);
    for (const std::string& q : quitQuestions)
        EXPECT_EQ(q, std::string(QUIT_QUESTION_TITLE) + " | " +
                         QuitDuringRunText(30.0f, 1, programState.decimalPoint));
    EXPECT_NE(quitQuestions[0].find("stays at 30.0 \u00b0C"), std::string::npos)
        << quitQuestions[0];
    EXPECT_EQ(programState.monitorState.load(), 2);
    EXPECT_TRUE(MonitorWorkerAlive());
    const int polled = sim->CountFrames("#01R00");
    EXPECT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") > polled; }, 10.0))
        << "the run stopped polling after Cancel";
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 0);

    // Quit, this time.
    quitAnswers = {VAL_GENERIC_POPUP_BTN1};
    QuitCB(mainPanel, MAIN_QUIT, EVENT_COMMIT, nullptr, 0, 0);
    SetPopupHook(RecordPopup);
    ResetLaunchState();
    histPanel = 0;  // quit discarded it
    EXPECT_EQ(quitQuestions.size(), 3u);
    EXPECT_FALSE(MonitorWorkerAlive());
    EXPECT_NE(testutil::ReadFileBytes(histFileName).find("STAT: Monitoring stopped!"),
              std::string::npos);
}

TEST(QuitQuestion, NoRunNoQuestion)
{
    ResetProgramState();
    quitQuestions.clear();
    SetPopupHook(AnswerQuitQuestion);
    for (const int state : {0, 1}) {
        programState.monitorState = state;
        EXPECT_TRUE(OperatorQuitConfirmed());
    }
    programState.monitorState = 2;
    EXPECT_FALSE(OperatorQuitConfirmed());
    SetPopupHook(nullptr);
    ResetProgramState();
    EXPECT_EQ(quitQuestions.size(), 1u);
}

TEST(QuitQuestion, NamesTheSetValueInItsUnitAndPrecision)
{
    struct Case {
        float setValue;
        uint8_t celsius;
        int32_t oneDecimal;
        const char* named;
    };
    const Case cases[] = {
        {30.0f, 1, 1, "stays at 30.0 \u00b0C "},
        {-5.25f, 1, 1, "stays at -5.2 \u00b0C "},
        {86.0f, 0, 0, "stays at 86 \u00b0F "},
        {std::numeric_limits<float>::quiet_NaN(), 1, 1, "stays at its last set value "},
    };
    for (const Case& c : cases) {
        const std::string text = QuitDuringRunText(c.setValue, c.celsius, c.oneDecimal);
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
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
