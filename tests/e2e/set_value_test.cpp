// The controller's set value as the operator meets it: on the displays as
// the controller holds it, and on the wire only as the operator chose it.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

class SetValueEndToEnd : public ProgramTest {
protected:
    // The text of one display as a triple click selects it, within a few
    // seconds.
    AssertionResult Shows(const std::string& control, const std::string& text,
                          double seconds = 10.0)
    {
        std::string shown;
        if (Eventually([&] { return ReadDisplay("MAIN", control, shown) && shown == text; },
                       seconds))
            return AssertionSuccess();
        return AssertionFailure() << control << " shows " << detail::Quoted(shown) << ", not "
                                  << detail::Quoted(text);
    }

    std::vector<std::string> SetpointWrites(size_t from) const
    {
        std::vector<std::string> writes;
        const std::vector<std::string> frames = Frames();
        for (size_t i = from; i < frames.size(); ++i)
            if (frames[i].rfind("#01E01", 0) == 0)
                writes.push_back(frames[i]);
        return writes;
    }

    // The set value column of every line of the run files.
    std::vector<std::string> LoggedSetValues() const
    {
        std::vector<std::string> values;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(RunFile("runs"), ec)) {
            std::istringstream in(detail::ReadAll(entry.path().string()));
            for (std::string line; std::getline(in, line);) {
                const std::vector<std::string> fields = detail::CsvFields(line);
                if (fields.size() == 5 && fields[0] != "time")
                    values.push_back(fields[2]);
            }
        }
        return values;
    }
};

// The block stands at 140 °C, set on the controller's own panel: beyond the
// 125 °C this program sets. The screen, the history and the run's file say
// 140.0, and GO never sends a number nobody chose: not at start-up, and not
// after the set value went there during a run.
TEST_F(SetValueEndToEnd, ASetValueBeyondTheRangeIsShownAsReadAndGoWaitsForAChoice)
{
    Launch launch;
    launch.simArgs = {"--sv", "140"};
    ASSERT_TRUE(Start(launch));
    EXPECT_TRUE(Shows("MAIN_SV_DISPLAY", "140.0"));
    Shot("beyond-the-range");

    const size_t ready = Frames().size();
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(DismissPopup("WARNING")) << "(GO without a setpoint chosen)";
    ASSERT_TRUE(WaitQuiet(2.0, 10.0));
    EXPECT_EQ(SetpointWrites(ready), std::vector<std::string>{})
        << "GO with no setpoint chosen wrote one";
    EXPECT_EQ(SimState(), "sv= 140.0C");

    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C", " (a setpoint chosen after all)"));
    EXPECT_TRUE(Shows("MAIN_SV_DISPLAY", "40.0"));
    // Someone at the controller sets 140 again while the run goes on.
    ASSERT_TRUE(SimCommand("set sv 140"));
    EXPECT_TRUE(Shows("MAIN_SV_DISPLAY", "140.0")) << "(during the run)";
    Shot("beyond-the-range-in-a-run");
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";

    const size_t stopped = Frames().size();
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(DismissPopup("WARNING")) << "(GO after the run, still no setpoint chosen)";
    ASSERT_TRUE(WaitQuiet(2.0, 10.0));
    EXPECT_EQ(SetpointWrites(stopped), std::vector<std::string>{})
        << "GO after the run sent a setpoint nobody chose";
    EXPECT_EQ(SimState(), "sv= 140.0C");

    ASSERT_TRUE(QuitByClick());
    const std::string history = HistDat();
    EXPECT_NE(history.find("Set value read from the controller: 140.0 C, outside the range this "
                           "program sets (-10.0 to 125.0 C)"),
              std::string::npos)
        << history;
    EXPECT_NE(history.find("There is no setpoint to send"), std::string::npos) << history;
    const std::vector<std::string> logged = LoggedSetValues();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "140.0"), logged.end())
        << "the run's file never logged the set value as read";
    EXPECT_EQ(std::find(logged.begin(), logged.end(), "125.0"), logged.end())
        << "the run's file logged a set value the controller never held";
}

// With the display precision at whole degrees the operator's own entries
// are whole, but the block may hold 37.6 °C: the setpoint field shows that,
// not "38", since 37.6 is what GO sends.
TEST_F(SetValueEndToEnd, InWholeDegreesTheSetpointFieldShowsTheTenthsGoSends)
{
    Launch launch;
    launch.simArgs = {"--sv", "37.6"};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_SETTINGS"));
    ASSERT_TRUE(WaitShown("MSPPANEL"));
    ASSERT_TRUE(ChooseInRing("MSPPANEL", "SETUP_DECIMAL", "1 degree"));
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_OK"));
    ASSERT_TRUE(WaitGone("MSPPANEL"));
    EXPECT_TRUE(Shows("MAIN_SETPOINT", "37.6"));
    Shot("whole-degrees");

    const size_t mark = Frames().size();
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(mark, "#01E01 037.6C", "a click on GO in whole degrees"));
    EXPECT_EQ(SetpointWrites(mark), std::vector<std::string>{"#01E01 037.6C"});
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";

    // A whole degree chosen by the operator shows whole again.
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";
    EXPECT_TRUE(Shows("MAIN_SETPOINT", "40"));
    ASSERT_TRUE(QuitByClick());
}

// The set value reaches the screen as soon as its reply is read, before the
// process value is asked for: with a process value trickling in over
// seconds, the display already shows the set value the controller reported.
TEST_F(SetValueEndToEnd, TheSetValueShowsBeforeTheProcessValueIsRead)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    // Right after a process value request the worker pauses for a second:
    // the next two replies, the set value's first, come a quarter of a
    // second a byte (3.5 s each).
    ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));
    ASSERT_TRUE(SimCommand("set sv 60"));
    ASSERT_TRUE(SimCommand("fault trickle 250 2"));
    const size_t asked = Frames().size();
    ASSERT_TRUE(WaitFrame(asked, "#01R01", "the slow replies were set up"));
    // The process value's request goes out once the set value's reply is in.
    ASSERT_TRUE(WaitFrame(asked, "#01R00", "the set value's slow reply", 10.0));
    EXPECT_TRUE(Shows("MAIN_SV_DISPLAY", "60.0", 2.5))
        << "while the process value's reply was still on its way";
    Shot("set-value-first");
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 30.0)) << "(after a click on STOP)";
    ASSERT_TRUE(QuitByClick());
}

// The controller did not answer at start-up, so no set value is known: a
// unit change then says so plainly and sends nothing, instead of waiting
// for a reply to a command it never sent and reporting a time-out.
TEST_F(SetValueEndToEnd, AUnitChangeBeforeAnySetValueWasReadSaysSoAndSendsNothing)
{
    ASSERT_TRUE(StartUnanswered(2));

    const size_t mark = Frames().size();
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_SETTINGS"));
    ASSERT_TRUE(WaitShown("MSPPANEL"));
    ASSERT_TRUE(ChooseInRing("MSPPANEL", "SETUP_UNIT", "Fahrenheit"));
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_OK"));
    ASSERT_TRUE(DismissPopup("WARNING", 5.0)) << "(OK with a unit change)";
    ASSERT_TRUE(WaitGone("MSPPANEL"));
    EXPECT_FALSE(WaitTitleShown("ERROR", 5.0)) << "a serial error after the unit change";
    EXPECT_EQ(FramesText(mark), " none") << "the unit change wrote to the controller";

    ASSERT_TRUE(QuitByClick());
    const std::string history = HistDat();
    EXPECT_NE(history.find("The temperature unit was not changed: the controller's set value is "
                           "not known yet"),
              std::string::npos)
        << history;
    size_t timeOuts = 0;
    for (size_t at = history.find("Timeout"); at != std::string::npos;
         at = history.find("Timeout", at + 1))
        ++timeOuts;
    EXPECT_EQ(timeOuts, 2u) << "only the start-up's two time-outs:\n" << history;
    EXPECT_EQ(history.find("Global temperature unit change"), std::string::npos) << history;
}

}  // namespace
}  // namespace e2e
