// The program editor in the program's own windows: a program built step by
// step through its fields, checked as typed with the step named, its plan
// drawn, saved and opened again through the file dialogs, and a damaged file
// refused with nothing loaded.
#include "tests/program_run/run_fixture.h"

#include "platform/program_files.h"
#include "platform/userint_testing.h"
#include "program/editor.h"
#include "program/program_file.h"
#include "tests/common/fixtures.h"
#include "ui/program.h"

namespace runtest {
namespace {

std::string chosenPath;
int ChooseFile(std::string_view, std::string_view, std::string_view, std::string& path)
{
    path = chosenPath;
    return VAL_NEW_FILE_SELECTED;
}
int OpenFile(std::string_view, std::string_view, std::string& path)
{
    path = chosenPath;
    return VAL_EXISTING_FILE_SELECTED;
}

class EditorTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        ProgramRunTest::SetUp();
        OpenProgramEditor();
        panel = ProgramEditorPanel();
        ASSERT_GT(panel, 0);
        Press(PROGRAM_NEW);
    }
    void TearDown() override
    {
        SetFileSelectHook(nullptr);
        SetFileOpenDialogHookForTest(nullptr);
        ProgramRunTest::TearDown();
    }
    void Press(int control) { FakeCtrlEvent(panel, control, EVENT_COMMIT, 0, 0); }
    void Type(int control, double v)
    {
        SetCtrlVal(panel, control, v);
        FakeCtrlEvent(panel, control, EVENT_COMMIT, 0, 0);
    }
    void Choose(int ring, int value)
    {
        SetCtrlVal(panel, ring, value);
        FakeCtrlEvent(panel, ring, EVENT_VAL_CHANGED, 0, 0);
    }
    void Select(int row)
    {
        SetCtrlIndex(panel, PROGRAM_STEPS, row);
        FakeCtrlEvent(panel, PROGRAM_STEPS, EVENT_VAL_CHANGED, 0, 0);
    }
    std::string Text(int control)
    {
        std::string t;
        GetCtrlVal(panel, control, t);
        return t;
    }
    std::string Row(int row)
    {
        std::string label;
        GetLabelFromIndex(panel, PROGRAM_STEPS, row, label);
        return label;
    }
    int panel = 0;
    testutil::TempDir dir;
};

TEST_F(EditorTest, BuildsAProgramCheckedAsTypedAndKeepsItThroughSaveAndOpen)
{
    // New: a step to 30 and a soak of 10 min. Make it step 30, soak 90 s in
    // ±0.4, ramp to 40 at 2 °C/min.
    SetCtrlVal(panel, PROGRAM_NAME, "Built here");
    FakeCtrlEvent(panel, PROGRAM_NAME, EVENT_VAL_CHANGED, 0, 0);
    Select(1);
    Type(PROGRAM_SECONDS, 90.0);
    Type(PROGRAM_BAND, 0.4);
    Press(PROGRAM_ADD);
    Choose(PROGRAM_KIND, STEP_RAMP);
    Type(PROGRAM_TARGET, 40.0);
    Type(PROGRAM_RATE, 2.0);
    const TempProgram& p = EditedProgram();
    ASSERT_EQ(p.steps.size(), 3u);
    EXPECT_EQ(p.name, "Built here");
    EXPECT_EQ(p.steps[1].kind, STEP_SOAK);
    EXPECT_DOUBLE_EQ(p.steps[1].seconds, 90.0);
    EXPECT_FLOAT_EQ(p.steps[1].band, 0.4f);
    EXPECT_EQ(p.steps[2].kind, STEP_RAMP);
    EXPECT_EQ(p.steps[2].target, 40.0f);
    EXPECT_EQ(p.steps[2].rate, 2.0f);
    EXPECT_EQ(Text(PROGRAM_CHECK), "The program is fine.");
    EXPECT_EQ(Row(2), " 3  ramp  to 40.0 \u00b0C at 2.00 \u00b0/min");
    // 90 s of soak and 5 min of ramp, planned and plotted.
    EXPECT_EQ(Text(PROGRAM_TOTAL).rfind("Planned duration: 6 min 30 s from 25.0 \u00b0C", 0), 0u)
        << Text(PROGRAM_TOTAL);
    std::vector<double> x, y;
    GetStripChartTrace(panel, PROGRAM_PLOT, 1, x, y);
    ASSERT_EQ(y.size(), 241u);
    EXPECT_FLOAT_EQ(static_cast<float>(y.front()), 30.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(y.back()), 40.0f);

    // Checked as typed: a target out of range names its step at once.
    Type(PROGRAM_TARGET, 130.0);
    EXPECT_EQ(Text(PROGRAM_CHECK), "Step 3 (ramp): the target 130.0 \u00b0C is above the highest "
                                   "setpoint, 125.0 \u00b0C.");
    EXPECT_NE(Row(2).find("<< check"), std::string::npos);
    chosenPath = dir.file("refused.rxprog.json");
    SetFileSelectHook(ChooseFile);
    Press(PROGRAM_SAVE);
    EXPECT_FALSE(std::filesystem::exists(chosenPath)) << "a refused program is not saved";
    EXPECT_NE(Popups().back().message.find("The program is not saved: Step 3 (ramp)"),
              std::string::npos);
    Type(PROGRAM_TARGET, 40.0);

    // Saved, and the name the dialog gave gets the whole suffix.
    chosenPath = dir.file("built");
    Press(PROGRAM_SAVE);
    const std::string saved = dir.file("built.rxprog.json");
    ASSERT_TRUE(std::filesystem::exists(saved));
    TempProgram back;
    std::string message;
    ASSERT_EQ(ParseProgramText(testutil::ReadFileBytes(saved), back, &message), 0) << message;
    EXPECT_EQ(back.steps.size(), 3u);
    EXPECT_EQ(HistoryLinesWith("Program saved: Built here to " + saved), 1);

    // Opened again after New: the same program.
    Press(PROGRAM_NEW);
    ASSERT_EQ(EditedProgram().steps.size(), 2u);
    chosenPath = saved;
    SetFileOpenDialogHookForTest(OpenFile);
    Press(PROGRAM_OPEN);
    ASSERT_EQ(EditedProgram().steps.size(), 3u);
    EXPECT_EQ(EditedProgram().name, "Built here");
    EXPECT_EQ(Text(PROGRAM_NAME), "Built here");

    // A damaged file: refused with its line, and the editor keeps what it had.
    const std::string damaged = dir.file("damaged.rxprog.json");
    std::string text = testutil::ReadFileBytes(saved);
    text.replace(text.find("\"rate\": 2"), 9, "\"rate\": \"2\"");
    testutil::WriteFileBytes(damaged, text);
    chosenPath = damaged;
    Press(PROGRAM_OPEN);
    EXPECT_EQ(EditedProgram().steps.size(), 3u);
    EXPECT_NE(Popups().back().message.find(damaged + " was not loaded: line 10, steps[3].rate: a "
                                                     "number is needed, not a string"),
              std::string::npos)
        << Popups().back().message;
}

TEST_F(EditorTest, AProgramInTheOtherUnitIsShownConvertedBeforeItRuns)
{
    Choose(PROGRAM_UNIT, 0);  // Fahrenheit: the step to 30 °C is 86 °F
    ASSERT_EQ(EditedProgram().celsius, 0);
    EXPECT_FLOAT_EQ(EditedProgram().steps[0].target, 86.0f);
    // The controller shows Celsius: Run converts first and waits.
    Press(PROGRAM_RUN);
    EXPECT_FALSE(ProgramRunGoing());
    EXPECT_EQ(EditedProgram().celsius, 1);
    EXPECT_FLOAT_EQ(EditedProgram().steps[0].target, 30.0f);
    EXPECT_EQ(Text(PROGRAM_CHECK),
              "Converted to \u00b0C, the controller's unit. Check it and press Run again.");
    EXPECT_TRUE(sim->Frames().empty());
    Press(PROGRAM_RUN);
    EXPECT_TRUE(ProgramRunGoing());
    EXPECT_EQ(sim->CountFrames("#01E01 030.0C"), 1);
    ASSERT_TRUE(WaitFor([] { return HistoryLinesWith("Program step 2 of 2") == 1; }, 5.0));
    // The run's commands are live while it goes; Pause turns into Resume.
    int dimmed = 1;
    GetCtrlAttribute(panel, PROGRAM_ABORT, ATTR_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 0);
    Press(PROGRAM_PAUSE);
    std::string label;
    GetCtrlAttribute(panel, PROGRAM_PAUSE, ATTR_LABEL_TEXT, label);
    EXPECT_EQ(label, "Resume");
    Press(PROGRAM_ABORT);
    ASSERT_TRUE(WaitForRunEnd(10.0));
    EXPECT_EQ(HistoryLinesWith("Program paused at step 2 of 2"), 1);
    EXPECT_EQ(HistoryLinesWith("Program aborted at step 2 of 2: by the operator"), 1);
}

}  // namespace
}  // namespace runtest
