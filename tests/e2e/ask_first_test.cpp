// What cannot be undone asks first, and only the operator is asked: Erase in
// the history viewer, and Quit or the main window's close box during a run.
// Cancel leaves everything as it was; a signal quits without a question.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <csignal>

namespace e2e {
namespace {

using detail::Pause;

constexpr const char* ERASED = "History viewer events were erased!";

class AskFirst : public ProgramTest {
protected:
    AssertionResult OpenHistory()
    {
        if (auto r = ClickControl("MAIN", "MAIN_HISTORY"); !r)
            return r;
        return WaitShown("HISTPANEL");
    }

    // A click on Erase, the question, and a key for the answer.
    AssertionResult EraseAnswered(const std::string& key)
    {
        if (auto r = ClickControl("HISTPANEL", "HIST_ERASE"); !r)
            return r;
        if (auto r = WaitTitleShown(ERASE_QUESTION_TITLE); !r)
            return r << " (after a click on Erase)";
        Shot("erase-question-" + key);
        Pause(200);
        x().Key(key);
        return WaitTitleGone(ERASE_QUESTION_TITLE) << " (after " << key << " on the question)";
    }

    AssertionResult Polling(const std::string& after)
    {
        return WaitFrame(Frames().size(), "#01R00", after);
    }
};

// Escape and Enter both keep the history: the file written at quit holds
// every line of the session.
TEST_F(AskFirst, EraseAsksAndCancelKeepsTheHistory)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenHistory());
    ASSERT_TRUE(EraseAnswered("Escape"));
    ASSERT_TRUE(EraseAnswered("Return"));
    ASSERT_TRUE(QuitByClick());
    const std::string hist = HistDat();
    EXPECT_EQ(hist.find(ERASED), std::string::npos) << hist;
    EXPECT_NE(hist.find("Program started!"), std::string::npos) << hist;
}

TEST_F(AskFirst, EraseAnsweredEraseLeavesOnlyTheNotice)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenHistory());
    ASSERT_TRUE(EraseAnswered("alt+e"));
    Shot("erased");
    ASSERT_TRUE(EndsOnSignal(SIGTERM, 20.0));
    const std::string hist = HistDat();
    EXPECT_NE(hist.find(ERASED), std::string::npos) << hist;
    EXPECT_EQ(hist.find("Program started!"), std::string::npos) << hist;
    EXPECT_EQ(std::count(hist.begin(), hist.end(), '\n'), 1) << hist;
}

// The question names where the block is left; Cancel (Escape, or Enter)
// keeps the run polling with the block on its set value, whether the quit
// came from the Quit button or the window's close box.
TEST_F(AskFirst, QuitDuringARunAsksAndCancelKeepsTheRun)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    ASSERT_TRUE(Polling("GO"));

    ASSERT_TRUE(ClickControl("MAIN", "MAIN_QUIT"));
    ASSERT_TRUE(WaitTitleShown(QUIT_QUESTION_TITLE)) << "(after a click on Quit during a run)";
    Shot("quit-question");
    Pause(200);
    x().Key("Escape");
    ASSERT_TRUE(WaitTitleGone(QUIT_QUESTION_TITLE));
    ASSERT_TRUE(Polling("Escape on the question"));
    EXPECT_TRUE(ProgramRunning());

    const std::optional<ShownWindow> main = PanelWindow("MAIN");
    ASSERT_TRUE(main);
    x().CloseBox(main->id);
    ASSERT_TRUE(WaitTitleShown(QUIT_QUESTION_TITLE))
        << "(after the main window's close box during a run)";
    Pause(200);
    x().Key("Return");
    ASSERT_TRUE(WaitTitleGone(QUIT_QUESTION_TITLE));
    ASSERT_TRUE(Polling("Enter on the question"));
    EXPECT_TRUE(ProgramRunning());
    EXPECT_TRUE(PanelWindow("MAIN").has_value()) << "the main window went";
    EXPECT_EQ(SimState(), "sv= 040.0C");

    ASSERT_TRUE(QuitByClick(true));
    EXPECT_EQ(SimState(), "sv= 040.0C") << "the block stays at its set value";
    const std::string hist = HistDat();
    EXPECT_NE(hist.find("Monitoring stopped!"), std::string::npos) << hist;
}

// A logout's SIGTERM during a run: no question, the run ends, everything is
// saved.
TEST_F(AskFirst, SigtermDuringARunDoesNotAskAndSaves)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    ASSERT_TRUE(Polling("GO"));
    ASSERT_TRUE(EndsOnSignal(SIGTERM, 20.0));
    const std::string hist = HistDat();
    const size_t started = hist.find("Monitoring started, Set Value: 40.0");
    EXPECT_NE(started, std::string::npos) << hist;
    EXPECT_NE(hist.find("Monitoring stopped!", started), std::string::npos) << hist;
    EXPECT_NE(SettingsFile().find("\"CHRTT\"=dword:00000001"), std::string::npos) << SettingsFile();
}

}  // namespace
}  // namespace e2e
