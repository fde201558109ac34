// Alarms against the simulated controller: the indicator, the sound, one
// line at onset and one at clearing, a program that an alarm aborts to its
// standby temperature; the settings' dialog and their persisted values; and
// a Quit during a program, which asks first.
#include "tests/program_run/run_fixture.h"

#include "app/launchexe.h"
#include "history/Histbuf.h"
#include "platform/registry.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "program/editor.h"
#include "ui/launchexe.h"
#include "ui/program.h"

namespace runtest {
namespace {

int sounds = 0;
void CountSound(std::string_view file, unsigned /*flags*/)
{
    if (file == "Get Ready.wav")
        ++sounds;
}

int keepRunningAnswers = 0;
int AnswerKeepRunning(std::string_view title, std::string_view message, std::string*)
{
    Popups().push_back({std::string(title), std::string(message)});
    ++keepRunningAnswers;
    return VAL_GENERIC_POPUP_BTN2;
}

class AlarmTest : public ProgramRunTest {
protected:
    std::vector<std::string> SimArgs() const override
    {
        return {"--tau", "0", "--noise", "0", "--pv", "25", "--sv", "25"};
    }
    void SetUp() override
    {
        ProgramRunTest::SetUp();
        sounds = 0;
        SetSoundPlayHookForTest(CountSound);
        programState.soundEnabled = 1;
    }
    void TearDown() override
    {
        SetSoundPlayHookForTest(nullptr);
        ProgramRunTest::TearDown();
        SetAlarmSettings(AlarmSettings{});
    }
    bool AlarmShown() const
    {
        int visible = 0;
        GetCtrlAttribute(mainPanel, MAIN_ALARM, ATTR_VISIBLE, visible);
        return visible != 0;
    }
};

TEST_F(AlarmTest, HighLimitShowsSoundsAndLogsOnceAtOnsetAndOnceAtClearing)
{
    AlarmSettings a;
    a.highOn = true;
    a.highC = 24.0f;
    SetAlarmSettings(a);
    ASSERT_EQ(GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_TRUE(WaitFor([] { return (StandingAlarms() & ALARM_HIGH) != 0; }, 10.0));
    EXPECT_TRUE(AlarmShown());
    EXPECT_EQ(MainText(MAIN_ALARM), "ALARM: PV above 24.0 \u00b0C");
    EXPECT_EQ(sounds, 1);
    const int readings = sim->CountFrames("#01R00");
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R00") >= readings + 3; }, 10.0));
    EXPECT_EQ(HistoryLinesWith("Alarm: process value 25.0 C above the high limit 24.0 C"), 1);

    // Back inside by more than the hysteresis (0.2 degrees).
    sim->Command("set pv 23.5");
    ASSERT_TRUE(WaitFor([] { return StandingAlarms() == 0; }, 10.0));
    EXPECT_FALSE(AlarmShown());
    EXPECT_EQ(HistoryLinesWith("Alarm cleared: process value 23.5 C back below the high limit"), 1);
    EXPECT_EQ(sounds, 1);
    // No popup: nothing stands in the way of a run nobody watches.
    EXPECT_TRUE(Popups().empty());
    // The run's frames are a GO run's: the alarm writes nothing.
    EXPECT_EQ(sim->CountFrames("#01E01"), 1);
}

TEST_F(AlarmTest, AnAlarmAbortsAProgramToItsStandbyWhenItSaysSo)
{
    AlarmSettings a;
    a.highOn = true;
    a.highC = 40.0f;
    SetAlarmSettings(a);
    TempProgram p = Program({StepTo(30.0f), Soak(600.0, 0.5f)});
    p.name = "Guarded";
    p.standby = 20.0f;
    p.alarmAborts = true;
    std::string message;
    ASSERT_EQ(RunProgram(p, &message), 0) << message;
    ASSERT_TRUE(WaitFor([] { return HistoryLinesWith("Program step 2 of 2") == 1; }, 10.0));
    sim->Command("set pv 41");
    ASSERT_TRUE(WaitForRunEnd(20.0));
    EXPECT_EQ(HistoryLinesWith("Alarm: process value 41.0 C above the high limit 40.0 C"), 1);
    EXPECT_EQ(
        HistoryLinesWith("Program aborted at step 2 of 2: an alarm: process value 41.0 C above"),
        1);
    EXPECT_EQ(HistoryLinesWith("the block goes to standby at 20.0 C"), 1);
    // The standby setpoint went out before the run ended.
    EXPECT_EQ(SetpointFrames(), (std::vector<float>{30.0f, 20.0f}));
    ExpectSetpointsBetweenReadings();
    // The alarm ends with the run that judged it.
    EXPECT_EQ(HistoryLinesWith("Alarm cleared: high limit; the run ended"), 1);
}

TEST_F(AlarmTest, SettingsDialogChecksAndKeepsEachValue)
{
    programState.tempUnit = 0;  // shown and typed in Fahrenheit
    OpenAlarmSettings();
    const int panel = AlarmSettingsPanel();
    ASSERT_GT(panel, 0);
    SetCtrlVal(panel, ALARMS_LOW_ON, 1);
    SetCtrlVal(panel, ALARMS_LOW, 212.0f);
    SetCtrlVal(panel, ALARMS_HIGH_ON, 1);
    SetCtrlVal(panel, ALARMS_HIGH, 50.0f);
    FakeCtrlEvent(panel, ALARMS_OK, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(AlarmSettingsPanel(), panel) << "low above high is refused, the dialog stays";
    std::string said;
    GetCtrlVal(panel, ALARMS_MESSAGE, said);
    EXPECT_EQ(said, "The low limit must be below the high limit.");

    SetCtrlVal(panel, ALARMS_LOW, 14.0f);  // -10 °C
    SetCtrlVal(panel, ALARMS_DEV_ON, 1);
    SetCtrlVal(panel, ALARMS_DEV, 3.6f);  // 2 °C
    SetCtrlVal(panel, ALARMS_GRACE, 2.5);
    FakeCtrlEvent(panel, ALARMS_OK, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(AlarmSettingsPanel(), 0);
    EXPECT_EQ(
        HistoryLinesWith("Global alarms: low 14.0 F, high 50.0 F, deviation 3.6 F; a lost link "
                         "is ridden out for 2 min 30 s"),
        1);

    // Read back from the store as the next start reads them.
    SetAlarmSettings(AlarmSettings{});
    SetProgramGraceSeconds(DEFAULT_GRACE_S);
    LoadProgramSettings();
    const AlarmSettings& back = CurrentAlarmSettings();
    EXPECT_TRUE(back.lowOn && back.highOn && back.deviationOn);
    EXPECT_NEAR(back.lowC, -10.0f, 1e-3);
    EXPECT_NEAR(back.highC, 10.0f, 1e-3);
    EXPECT_NEAR(back.deviationC, 2.0f, 1e-3);
    EXPECT_DOUBLE_EQ(ProgramGraceSeconds(), 150.0);
    unsigned raw = 0;
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, ALARM_SETTINGS_KEY, "LOW", raw, 0), 0);
    EXPECT_EQ(static_cast<int32_t>(raw), -10000);
}

TEST_F(AlarmTest, QuitDuringAProgramAsksAndNamesTheTemperature)
{
    TempProgram p = Program({StepTo(30.0f), Soak(600.0, 0.5f)});
    p.name = "Long soak";
    std::string message;
    ASSERT_EQ(RunProgram(p, &message), 0) << message;
    ASSERT_TRUE(WaitFor([] { return HistoryLinesWith("Program step 2 of 2") == 1; }, 10.0));
    SetPopupHook(AnswerKeepRunning);
    keepRunningAnswers = 0;
    QuitCB(mainPanel, MAIN_QUIT, EVENT_COMMIT, nullptr, 0, 0);
    SetPopupHook(RecordPopup);
    ASSERT_EQ(keepRunningAnswers, 1);
    EXPECT_NE(Popups().back().message.find("The program \"Long soak\" is at step 2 of 2. Quitting "
                                           "aborts it, and the block stays at 30.0 \u00b0C"),
              std::string::npos)
        << Popups().back().message;
    // Kept running: nothing ended.
    EXPECT_TRUE(ProgramRunActive(CurrentProgramRun()));
    EXPECT_EQ(programState.monitorState.load(), 2);
    EXPECT_EQ(HistoryLinesWith("Program aborted"), 0);
    // The quit's own end of a program, as the Quit answered "Quit" logs it.
    EndProgramForQuit("the operator's Quit");
    EXPECT_EQ(HistoryLinesWith("Program aborted at step 2 of 2: the program was ended by the "
                               "operator's Quit; the block stays at 30.0 C"),
              1);
}

}  // namespace
}  // namespace runtest
