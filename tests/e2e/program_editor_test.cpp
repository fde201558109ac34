// A temperature program as an operator makes and runs one: the editor opened
// from the Program menu, a three-step program built by mouse and keys, saved
// through the desktop's file dialog, run in real time, paused, resumed and
// aborted by clicks. Judged from outside: the frames the simulated
// controller received, hist.dat, the run file and the program file.
#include "program/program_file.h"
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ProgramEditorUse = ProgramTest;

int Count(const std::vector<std::string>& frames, const std::string& prefix)
{
    int n = 0;
    for (const std::string& f : frames)
        n += f.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(ProgramEditorUse, AThreeStepProgramIsBuiltSavedRunPausedAndAbortedByClicks)
{
    // The process value follows the set value within a second or two.
    ASSERT_TRUE(Start({.simArgs = {"--tau", "0.5"}}));
    // Program > Program Editor... by its shortcut.
    x().Key("ctrl+p");
    ASSERT_TRUE(WaitShown("PROGRAM"));

    // A new program holds a step to 30 and a soak; give it a name, make the
    // soak 3 s, and add a ramp to 40 at 30 °C/min.
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_NEW"));
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_NAME"));
    x().Key("ctrl+a");
    x().Type("Three steps");
    x().Key("Return");
    Rect list;
    ASSERT_TRUE(Locate("PROGRAM", "PROGRAM_STEPS", list));
    x().Click({list.x + 40, list.y + 8});  // the first row
    x().Key("Down");                       // the soak
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_SECONDS"));
    x().Key("ctrl+a");
    x().Type("3");
    x().Key("Return");
    x().Key("alt+a");  // Add, after the soak
    ASSERT_TRUE(ChooseInRing("PROGRAM", "PROGRAM_KIND", "Ramp to a target"));
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_TARGET"));
    x().Key("ctrl+a");
    x().Type("40");
    x().Key("Return");
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_RATE"));
    x().Key("ctrl+a");
    x().Type("30");
    x().Key("Return");
    Shot("program-built");

    // Saved through the desktop's dialog, by keys.
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_SAVE"));
    ASSERT_TRUE(WaitTitleShown("Save Temperature Program"));
    const std::string file = RunFile("three-steps.rxprog.json");
    x().Key("ctrl+a");
    x().Type(file);
    x().Key("Return");
    ASSERT_TRUE(WaitTitleGone("Save Temperature Program"));
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(file); }, 10.0)) << file;
    TempProgram saved;
    std::string message;
    ASSERT_EQ(ParseProgramText(detail::ReadAll(file), saved, &message), 0) << message;
    ASSERT_EQ(saved.steps.size(), 3u);
    EXPECT_EQ(saved.name, "Three steps");
    EXPECT_EQ(saved.steps[0].kind, STEP_STEP);
    EXPECT_EQ(saved.steps[0].target, 30.0f);
    EXPECT_EQ(saved.steps[1].kind, STEP_SOAK);
    EXPECT_EQ(saved.steps[1].seconds, 3.0);
    EXPECT_EQ(saved.steps[2].kind, STEP_RAMP);
    EXPECT_EQ(saved.steps[2].target, 40.0f);
    EXPECT_EQ(saved.steps[2].rate, 30.0f);

    // Run: GO's frame is the first step's setpoint; the ramp then climbs
    // half a degree a second.
    const size_t before = Frames().size();
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_RUN"));
    ASSERT_TRUE(WaitFrame(before, "#01E01 030.0C", "a click on Run"));
    ASSERT_TRUE(Eventually([&] { return Count(Frames(), "#01E01 03") >= 3; }, 40.0))
        << "the ramp did not climb:\n"
        << FramesText(before);
    Shot("program-ramping");

    // Pause: no setpoint goes out while the readings go on.
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_PAUSE"));
    detail::Pause(1500);
    const int whilePaused = Count(Frames(), "#01E01");
    const int readings = Count(Frames(), "#01R00");
    const size_t polls = Frames().size();
    detail::Pause(4000);
    EXPECT_EQ(Count(Frames(), "#01E01"), whilePaused) << "a paused ramp sent:\n"
                                                      << FramesText(polls);
    EXPECT_GE(Count(Frames(), "#01R00"), readings + 2) << "the readings stopped while paused";
    // Resume (the same button), and the ramp goes on.
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_PAUSE"));
    ASSERT_TRUE(Eventually([&] { return Count(Frames(), "#01E01") > whilePaused; }, 20.0))
        << "the ramp did not go on after Resume";

    // Abort: the run ends, the block stays where it was sent last.
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_ABORT"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(the run did not end after Abort)";
    const std::vector<std::string> frames = Frames();
    EXPECT_EQ(Count(frames, "#01E01 040.0C"), 0) << "the ramp reached its end after Abort";
    // Every setpoint of the program came between two readings.
    for (size_t i = before + 1; i < frames.size(); ++i)
        if (frames[i].rfind("#01E01", 0) == 0 && frames[i - 1] != "#01R00")
            ADD_FAILURE() << "setpoint " << frames[i] << " inside a reading, after "
                          << frames[i - 1];

    // The run file names each reading's step.
    std::string runFile;
    for (const auto& entry : std::filesystem::directory_iterator(RunFile("runs")))
        runFile = entry.path().string();
    ASSERT_FALSE(runFile.empty());
    const std::string csv = detail::ReadAll(runFile);
    EXPECT_NE(csv.find("time,seconds,set_value,process_value,unit,step\n"), std::string::npos);
    for (const char* step : {",C,1\n", ",C,2\n", ",C,3\n"})
        EXPECT_NE(csv.find(step), std::string::npos) << "no reading of step " << step << "\n"
                                                     << csv;

    // Close (it stands over the main window's Quit), then Quit: the run is
    // over, so nothing asks, and hist.dat is written.
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_CLOSE"));
    ASSERT_TRUE(WaitGone("PROGRAM"));
    ASSERT_TRUE(QuitByClick(false));
    const std::string hist = HistDat();
    for (const char* line :
         {"Monitoring started, Set Value: 30.0", "Program started: Three steps, 3 steps",
          "Program step 1 of 3: step to 30.0 C", "Program step 2 of 3: soak 3 s at 30.0 C",
          "Program step 3 of 3: ramp to 40.0 C at 30.0 C/min", "Program paused at step 3 of 3",
          "Program resumed at step 3 of 3", "Program aborted at step 3 of 3: by the operator",
          "Monitoring stopped!"})
        EXPECT_NE(hist.find(line), std::string::npos) << "hist.dat lacks \"" << line << "\"";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A logout or a kill during a program asks nobody: the program ends, and
// hist.dat says that the temperature program was ended and where the block
// stays.
TEST_F(ProgramEditorUse, SigtermDuringAProgramQuitsWithoutAskingAndLogsTheProgramsEnd)
{
    ASSERT_TRUE(Start());
    x().Key("ctrl+p");
    ASSERT_TRUE(WaitShown("PROGRAM"));
    // The new program: a step to 30 and a 10 min soak.
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_NEW"));
    const size_t before = Frames().size();
    ASSERT_TRUE(ClickControl("PROGRAM", "PROGRAM_RUN"));
    ASSERT_TRUE(WaitFrame(before, "#01E01 030.0C", "a click on Run"));
    ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));
    ASSERT_TRUE(EndsOnSignal(SIGTERM, 20.0));
    const std::string hist = HistDat();
    EXPECT_NE(hist.find("Program aborted at step 2 of 2: the program was ended by a quit request "
                        "from outside (SIGTERM, SIGHUP, SIGINT or the session's end); the block "
                        "stays at 30.0 C"),
              std::string::npos)
        << hist;
    EXPECT_NE(hist.find("Monitoring stopped!"), std::string::npos);
}

}  // namespace
}  // namespace e2e
