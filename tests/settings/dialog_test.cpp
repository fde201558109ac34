// The settings dialog: opening (full and from the menu), OK's ordered
// application of each change with its history line, the chart limits,
// Cancel, and the help button.
#include "tests/settings/dialog_fixture.h"

#include "display/atsetpoint.h"
#include "display/chart.h"
#include "link/serial.h"
#include "monitor/appearance.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "settings/dialog.h"
#include "settings/maintenance.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace dialogtest;

TEST_F(DialogTest, SettingsButtonFillsEveryControlFromTheState)
{
    ProgramState& s = programState;
    s.comPort = 12;
    s.soundEnabled = 0;
    s.tempUnit = 0;
    s.decimalPoint = 0;
    s.chartTime = 60;
    s.autoScale = 0;
    s.showHistory = 1;
    s.startMaximized = 1;
    s.chartLower = -5.5f;
    s.chartUpper = 87.5f;
    const int panel = Open();
    // The 9 is no valid unit, so a read that fails cannot be taken for the expected 0.
    unsigned char port = 0, unit = 9;
    unsigned short chart = 0;
    GetCtrlVal(panel, SETUP_COM_PORT, port);
    GetCtrlVal(panel, SETUP_UNIT, unit);
    GetCtrlVal(panel, SETUP_CHART_TIME, chart);
    EXPECT_EQ(port, 12);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(chart, 60);
    EXPECT_EQ(IntVal(panel, SETUP_SOUND), 0);
    EXPECT_EQ(IntVal(panel, SETUP_DECIMAL), 0);
    EXPECT_EQ(IntVal(panel, SETUP_AUTOSCALE), 0);
    EXPECT_EQ(IntVal(panel, SETUP_HISTORY), 1);
    EXPECT_EQ(IntVal(panel, SETUP_MAXIMIZE), 1);
    // Both limits are exact in binary, so the float kept in the state and the double compared here
    // are the same number.
    EXPECT_FLOAT_EQ(FloatVal(panel, SETUP_LOWER), -5.5);
    EXPECT_FLOAT_EQ(FloatVal(panel, SETUP_UPPER), 87.5);
    // The limit fields can be edited only while autoscale is off. The second opening below, with
    // autoscale on, must show them dimmed.
    EXPECT_EQ(CtrlDimmed(panel, SETUP_LOWER), 0);
    EXPECT_EQ(CtrlDimmed(panel, SETUP_UPPER), 0);
    std::string info;
    GetCtrlVal(panel, SETUP_PORT_INFO, info);
    EXPECT_EQ(info.rfind("COM12 \u2192 ", 0), 0u) << info;
    // The first dialog is closed before the next one opens, so the second check sees controls
    // filled afresh.
    MSP430Cancel(panel, SETUP_CANCEL, EVENT_COMMIT, nullptr, 0, 0);

    s.autoScale = 1;
    const int again = Open();
    EXPECT_EQ(CtrlDimmed(again, SETUP_LOWER), 1);
    EXPECT_EQ(CtrlDimmed(again, SETUP_UPPER), 1);
}

namespace {

// Every control of the dialog as it stands, for comparing two openings.
std::vector<double> DialogValues(int panel)
{
    // The order is part of the contract with the expected list in the next test: port, unit, chart
    // time, the five switches from sound to maximize, the two limits and their two dimmed flags,
    // twelve values in all. The controls have different types, so everything is widened to double
    // to fit one vector.
    std::vector<double> values;
    unsigned char port = 0, unit = 0;
    unsigned short chart = 0;
    GetCtrlVal(panel, SETUP_COM_PORT, port);
    GetCtrlVal(panel, SETUP_UNIT, unit);
    GetCtrlVal(panel, SETUP_CHART_TIME, chart);
    values.insert(values.end(), {double(port), double(unit), double(chart)});
    for (int control : {SETUP_SOUND, SETUP_DECIMAL, SETUP_AUTOSCALE, SETUP_HISTORY, SETUP_MAXIMIZE})
        values.push_back(IntVal(panel, control));
    for (int control : {SETUP_LOWER, SETUP_UPPER})
        values.push_back(FloatVal(panel, control));
    for (int control : {SETUP_LOWER, SETUP_UPPER})
        values.push_back(CtrlDimmed(panel, control));
    return values;
}

}  // namespace

TEST_F(DialogTest, MenuOpensTheDialogFilledLikeTheSettingsButton)
{
    // Every setting away from the panel file's defaults.
    ProgramState& s = programState;
    s.comPort = 3;
    s.soundEnabled = 0;
    s.tempUnit = 0;
    s.decimalPoint = 0;
    s.chartTime = 60;
    s.showHistory = 1;
    s.startMaximized = 1;
    s.chartLower = -5.5f;
    s.chartUpper = 87.5f;
    // Both settings are tried because autoscale also decides whether the limit fields are dimmed.
    for (int autoScale : {0, 1}) {
        SCOPED_TRACE(autoScale);
        s.autoScale = autoScale;
        const std::vector<double> fromButton = DialogValues(Open());
        MSP430Cancel(setupPanel, SETUP_CANCEL, EVENT_COMMIT, nullptr, 0, 0);
        MenuMsp430(0, MAINMENU_FILE_SETTINGS, nullptr, mainPanel);
        ASSERT_GT(setupPanel, 0);
        EXPECT_EQ(DialogValues(setupPanel), fromButton);
        // Comparing the two openings alone would miss a mistake they share, so the values are
        // checked against the state as well.
        EXPECT_EQ(fromButton, (std::vector<double>{3, 0, 60, 0, 0, double(autoScale), 1, 1, -5.5,
                                                   87.5, double(autoScale), double(autoScale)}));
        MSP430Cancel(setupPanel, SETUP_CANCEL, EVENT_COMMIT, nullptr, 0, 0);
    }
}

TEST_F(DialogTest, UntouchedOkFromTheMenuChangesNothingAlsoDuringARun)
{
    // This controller would acknowledge a unit command, so one sent by mistake would go through
    // without an error popup; the check of its received text is what reveals it.
    FakeController controller("#01E01\r");
    ASSERT_TRUE(controller.ok());
    MapPort(3, controller.device());
    ProgramState& s = programState;
    s.comPort = 3;
    ASSERT_EQ(OpenComPort(3), 0);
    s.soundEnabled = 0;
    s.tempUnit = 0;
    s.controllerSetValue = 77.0f;
    s.decimalPoint = 0;
    s.chartTime = 60;
    s.autoScale = 1;
    s.setValue = 100.0f;
    s.chartLower = 20.0f;
    s.chartUpper = 150.0f;
    // The chart is brought into line with the stored 60 first, so that OK finds no difference to
    // apply.
    ApplyChartTime();
    int bar = 0;
    GetPanelAttribute(mainPanel, ATTR_PANEL_MENU_BAR, bar);

    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        // State 2 also gets the look of a running measurement, because that is where the menu
        // entry could become dimmed.
        s.monitorState = state;
        if (state == 2)
            SetStopAppearance();
        int dimmed = -1;
        GetMenuBarAttribute(bar, MAINMENU_FILE_SETTINGS, ATTR_DIMMED, dimmed);
        EXPECT_EQ(dimmed, 0) << "the menu entry must stay usable";
        // The axis range and the tick count serve as markers. A rescaling would move the range
        // away from 20 to 150, and rebuilding the time axis would set the 17 back to 0.
        SetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, 20.0, 150.0);
        s.elapsedTicks = 17;
        const size_t before = HistoryLines().size();

        MenuMsp430(0, MAINMENU_FILE_SETTINGS, nullptr, mainPanel);
        const int panel = setupPanel;
        ASSERT_GT(panel, 0);
        PressOk(panel);
        EXPECT_FALSE(PanelExists(panel));

        // The pause gives a stray command time to arrive before the received text is compared with
        // nothing.
        testutil::PumpEvents(200);
        EXPECT_EQ(controller.received(), "") << "an untouched OK must send nothing";
        EXPECT_EQ(HistoryLines().size(), before);
        EXPECT_EQ(s.tempUnit.load(), 0);
        EXPECT_EQ(s.decimalPoint, 0);
        EXPECT_EQ(s.chartTime, 60);
        EXPECT_EQ(s.autoScale, 1);
        EXPECT_EQ(s.comPort, 3);
        EXPECT_EQ(s.soundEnabled, 0);
        EXPECT_EQ(s.elapsedTicks, 17) << "the chart must not have been cleared";
        int mode = -1;
        double lo = 0, hi = 0;
        GetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, mode, lo, hi);
        EXPECT_EQ(lo, 20.0);
        EXPECT_EQ(hi, 150.0);
        EXPECT_TRUE(Popups().empty());
    }
}

TEST_F(DialogTest, OkWithNothingChangedAndAutoscaleOnWritesNoLine)
{
    for (int showHistory : {0, 1}) {
        SCOPED_TRACE(showHistory);
        programState.autoScale = 1;
        programState.showHistory = showHistory;
        programState.chartLower = 3.0f;
        programState.chartUpper = 40.0f;
        // The viewer is first put into the opposite of the wanted state, so the check after OK
        // passes only if OK itself showed or hid it. The status panel is shown for the same
        // reason: OK must hide it.
        if (showHistory == 0)
            DisplayPanel(histPanel);
        else
            HidePanel(histPanel);
        DisplayPanel(statusPanel);
        int mode = -1;
        double lo = 0, hi = 0;
        // The range of 1 to 2 differs from the stored 3 to 40, so it shows both that OK does not
        // apply the stored limits and that it does not compute new ones.
        SetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, 1.0, 2.0);

        const auto added = OkWith([](int) {});
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(added.empty()) << added.front();
        EXPECT_EQ(PanelVisible(histPanel), showHistory);
        EXPECT_EQ(PanelVisible(statusPanel), 0);
        EXPECT_EQ(programState.chartLower, 3.0f);
        GetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, mode, lo, hi);
        EXPECT_EQ(lo, 1.0);
        EXPECT_EQ(hi, 2.0);
        EXPECT_TRUE(Popups().empty());
    }
}

TEST_F(DialogTest, AutoscaleOffWritesItsLineOnEveryOkAndFixesTheRange)
{
    // Autoscale is already off before the first round, so the line does not depend on a change of
    // the switch: each OK with it off writes one more, and the count equals the round.
    programState.autoScale = 0;
    for (int round = 1; round <= 2; ++round) {
        const auto added = OkWith([](int panel) {
            SetCtrlVal(panel, SETUP_LOWER, 10.0f);
            SetCtrlVal(panel, SETUP_UPPER, 90.0f);
        });
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(CountLinesWithText(HIST_INFO, "AutoScale is OFF!"), round);
    }
    // The limits are kept twice, as entered and as used by the chart. With autoscale off the two
    // pairs must agree, and the axis must have taken them over in manual mode.
    EXPECT_EQ(programState.enteredLower, 10.0f);
    EXPECT_EQ(programState.enteredUpper, 90.0f);
    EXPECT_EQ(programState.chartLower, 10.0f);
    EXPECT_EQ(programState.chartUpper, 90.0f);
    int mode = -1;
    double lo = 0, hi = 0;
    GetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, 10.0);
    EXPECT_EQ(hi, 90.0);
}

TEST_F(DialogTest, TimeBaseChangeSetsTheAxisRelabelsAndLogs)
{
    struct Case {
        unsigned short from, to;
        const char* line;
        int pointsPerScreen, xDivisions;
        const char* firstLabel;
    };
    // The points are the seconds of a frame plus one, so that both edges carry a point: 3600 + 1,
    // 600 + 1 and 60 + 1. The divisions follow from the frame and the step, for instance 60
    // minutes / 10 minutes = 6.
    const Case cases[] = {
        {1, 60, "Global chart time change to: 10 Minutes/Div (1 Hour/Frame)", 3601, 6, "0h"},
        {60, 10, "Global chart time change to: 1 Minute/Div (10 Min/Frame)", 601, 10, "0m"},
        {10, 1, "Global chart time change to: 10 Seconds/Div (1 Min/Frame)", 61, 6, "0m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        programState.chartTime = c.from;
        // The old time base is really applied to the chart, so the values read after OK must come
        // from the change.
        ApplyChartTime();
        programState.elapsedTicks = 17;
        const auto added = OkWith([&](int panel) { SetCtrlVal(panel, SETUP_CHART_TIME, c.to); });
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(CountLinesWithText(HIST_INFO, c.line), 1);
        EXPECT_EQ(programState.chartTime, c.to);
        int pps = 0, xdiv = 0;
        std::string xname, label;
        double at = -1;
        GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_POINTS_PER_SCREEN, pps);
        GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_XDIVISIONS, xdiv);
        GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_XNAME, xname);
        GetAxisItem(mainPanel, MAIN_CHART, VAL_XAXIS, 0, label, at);
        EXPECT_EQ(pps, c.pointsPerScreen);
        EXPECT_EQ(xdiv, c.xDivisions);
        // The axis name and the end of the history line must be the same text, so changing the
        // wording of one means changing the other.
        EXPECT_EQ("Global chart time change to: " + xname, c.line);
        EXPECT_EQ(label, c.firstLabel);
        EXPECT_EQ(programState.elapsedTicks, 0) << "the axis must have been rebuilt";
    }
}

TEST_F(DialogTest, SoundChangeLogsEnabledOrDisabled)
{
    struct Case {
        int from, to;
        const char* line;
    };
    // Both directions are tried, each from a state set just before, so that OK always sees a
    // difference and writes exactly one line.
    for (const Case& c : {Case{1, 0, "Global sound enable change: DISABLED"},
                          Case{0, 1, "Global sound enable change: ENABLED"}}) {
        programState.soundEnabled = c.from;
        const auto added = OkWith([&](int panel) { SetCtrlVal(panel, SETUP_SOUND, c.to); });
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(CountLinesWithText(HIST_INFO, c.line), 1);
        EXPECT_EQ(programState.soundEnabled, c.to);
    }
}

TEST_F(DialogTest, InvalidLimitsBlockOkUntilALimitIsCommittedValid)
{
    programState.autoScale = 0;
    // The flag is set directly, as if an earlier commit of a limit had failed. OK must then stop
    // before applying anything and leave the dialog open for correction.
    programState.limitsInvalid = 1;
    const size_t before = HistoryLines().size();
    const int panel = Open();
    PressOk(panel);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "Settings");
    EXPECT_EQ(Popups()[0].message, "Please review settings and correct if necessary!");
    EXPECT_EQ(HistoryLines().size(), before);
    EXPECT_TRUE(PanelExists(panel));
    EXPECT_EQ(programState.autoScale, 0);

    // A limit committed invalid: its "PROBLEM" popup writes no line either.
    SetCtrlVal(panel, SETUP_LOWER, 60.0f);
    // The lower limit of 60 lies above the upper one of 50. The check runs when a field is
    // committed, not when its value is set, hence the event on the next line. The popups add up
    // over the test, so this one is the second.
    SetCtrlVal(panel, SETUP_UPPER, 50.0f);
    FakeCtrlEvent(panel, SETUP_LOWER, EVENT_COMMIT, 0, 0);
    ASSERT_EQ(Popups().size(), 2u);
    EXPECT_EQ(Popups()[1].title, "PROBLEM");
    EXPECT_EQ(HistoryLines().size(), before);

    SetCtrlVal(panel, SETUP_LOWER, 5.0f);
    SetCtrlVal(panel, SETUP_UPPER, 50.0f);
    // Committing either field checks the pair. With 5 below 50 the flag is cleared, and only then
    // does OK go through.
    FakeCtrlEvent(panel, SETUP_UPPER, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(programState.limitsInvalid, 0);
    PressOk(panel);
    EXPECT_FALSE(PanelExists(panel));
    EXPECT_EQ(programState.chartUpper, 50.0f);
}

TEST_F(DialogTest, FixedLimitsAreCheckedAsAPairAtOk)
{
    struct Case {
        int autoScale;
        float lower, upper;
        bool accepted;
    };
    // The lower limit must be strictly below the upper one, so 40 and 40 is refused like 60 and
    // 40. In the last case the same 0 and 0 as in the first is accepted because autoscale is on.
    const Case cases[] = {
        {0, 0.0f, 0.0f, false},  // never committed, after a failed first reading
        {0, 60.0f, 40.0f, false}, {0, 40.0f, 40.0f, false}, {0, 10.0f, 90.0f, true},
        {1, 0.0f, 0.0f, true},  // the limits are not used with autoscale on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.autoScale << " " << c.lower << " " << c.upper);
        // The list of popups is shared by all the cases, so it is emptied to let each count only
        // its own.
        Popups().clear();
        // Each case starts from autoscale on and the range 5 to 45, which none of the cases
        // enters, so anything applied by a refused OK would show.
        programState.autoScale = 1;
        programState.limitsInvalid = 0;
        programState.chartLower = 5.0f;
        programState.chartUpper = 45.0f;
        SetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, 5.0, 45.0);
        const size_t before = HistoryLines().size();
        const int panel = Open();
        // Set as a program would, without committing the fields.
        SetCtrlVal(panel, SETUP_AUTOSCALE, c.autoScale);
        SetCtrlVal(panel, SETUP_LOWER, c.lower);
        SetCtrlVal(panel, SETUP_UPPER, c.upper);
        PressOk(panel);
        EXPECT_EQ(PanelExists(panel), !c.accepted);
        int mode = -1;
        double lo = 0, hi = 0;
        GetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, mode, lo, hi);
        if (c.accepted) {
            EXPECT_TRUE(Popups().empty());
        } else {
            ASSERT_EQ(Popups().size(), 1u);
            EXPECT_EQ(Popups()[0].title, "Settings");
            EXPECT_EQ(Popups()[0].message, "Please review settings and correct if necessary!");
            EXPECT_EQ(HistoryLines().size(), before) << "nothing may be applied";
            // The refusal has to come before the first change is applied: even the autoscale
            // switch, a valid choice by itself, must not have been taken over.
            EXPECT_EQ(programState.autoScale, 1);
            EXPECT_EQ(programState.chartLower, 5.0f);
            EXPECT_EQ(lo, 5.0);
            EXPECT_EQ(hi, 45.0);
            // Corrected, the same dialog is accepted.
            SetCtrlVal(panel, SETUP_UPPER, c.lower + 30.0f);
            PressOk(panel);
            EXPECT_FALSE(PanelExists(panel));
            EXPECT_EQ(programState.chartUpper, c.lower + 30.0f);
        }
        // The dialog is still open here only if an expectation above failed; closing it keeps that
        // failure from spreading to the next case.
        if (PanelExists(panel))
            MSP430Cancel(panel, SETUP_CANCEL, EVENT_COMMIT, nullptr, 0, 0);
    }
}

TEST_F(DialogTest, CancelChangesNothing)
{
    programState.chartTime = 1;
    programState.soundEnabled = 1;
    const size_t before = HistoryLines().size();
    const int panel = Open();
    // Three controls are changed, so that a Cancel which stored even one of them would be noticed.
    SetCtrlVal(panel, SETUP_CHART_TIME, static_cast<unsigned short>(60));
    SetCtrlVal(panel, SETUP_SOUND, 0);
    SetCtrlVal(panel, SETUP_HISTORY, 1);
    FakeCtrlEvent(panel, SETUP_CANCEL, EVENT_COMMIT, 0, 0);
    EXPECT_FALSE(PanelExists(panel));
    EXPECT_EQ(programState.chartTime, 1);
    EXPECT_EQ(programState.soundEnabled, 1);
    EXPECT_EQ(programState.showHistory, 0);
    EXPECT_EQ(HistoryLines().size(), before);
}

TEST_F(DialogTest, HelpButtonOpensTopicFiveOnTheSettingsPanelOnly)
{
    int topic = -1;
    // The same callback is called for another panel first. It must not open help there, although
    // the event is a commit.
    CentralHelp(mainPanel, MAIN_SETTINGS, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(HelpWindowShown(HELP_FILE, &topic));
    const int panel = Open();
    // A changed value is not a press of the button; only the commit that follows may open the
    // window.
    FakeCtrlEvent(panel, SETUP_HELP, EVENT_VAL_CHANGED, 0, 0);
    EXPECT_FALSE(HelpWindowShown(HELP_FILE, &topic));
    FakeCtrlEvent(panel, SETUP_HELP, EVENT_COMMIT, 0, 0);
    EXPECT_TRUE(HelpWindowShown(HELP_FILE, &topic));
    EXPECT_EQ(topic, 5);
    // Help is closed again so that the last check proves the menu entry opens it by itself.
    SystemHelp(HELP_FILE, HELP_QUIT, 0, "");
    EXPECT_FALSE(HelpWindowShown(HELP_FILE, &topic));
    DisplayHelpTopics(0, MAINMENU_HELP_CONTENTS, nullptr, mainPanel);
    EXPECT_TRUE(HelpWindowShown(HELP_FILE, &topic));
}

TEST_F(DialogTest, HistoryEntriesShowTheViewer)
{
    // The viewer is hidden before each way of opening it, so each has to show it on its own.
    HidePanel(histPanel);
    FakeCtrlEvent(mainPanel, MAIN_HISTORY, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(PanelVisible(histPanel), 1);
    HidePanel(histPanel);
    MenuViewHistory(0, MAINMENU_VIEW_HISTORY, nullptr, mainPanel);
    EXPECT_EQ(PanelVisible(histPanel), 1);
}
