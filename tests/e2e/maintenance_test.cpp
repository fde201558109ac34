// Maintenance as an operator reaches it: the password typed and Enter, the
// history viewer's maintenance control, and a frame typed into the console
// and sent with Enter; judged by the frames the controller received and the
// history the program saved.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <algorithm>

namespace e2e {
namespace {

using detail::Pause;
using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

class MaintenanceEndToEnd : public ProgramTest {
protected:
    // No window but these is shown (a popup would be one more).
    AssertionResult OnlyShown(const std::vector<std::string>& shown)
    {
        std::vector<std::string> titles;
        for (const ShownWindow& w : x().Windows())
            if (!w.title.empty())
                titles.push_back(w.title);
        std::vector<std::string> expected;
        for (const std::string& p : shown)
            expected.push_back(panels().Panel(p)->title);
        std::sort(titles.begin(), titles.end());
        std::sort(expected.begin(), expected.end());
        if (titles == expected)
            return AssertionSuccess();
        std::string list;
        for (const std::string& t : titles)
            list += " \"" + t + "\"";
        return AssertionFailure() << "windows shown:" << list;
    }
};

TEST_F(MaintenanceEndToEnd, EnterUnlocksAndTheConsoleSendsATypedFrame)
{
    Launch launch;
    launch.maintenancePassword = "qwerty";
    ASSERT_TRUE(Start(launch));
    const size_t ready = Frames().size();

    ASSERT_TRUE(ChooseMenu("MAINMENU_MAINTENANCE"));
    ASSERT_TRUE(WaitShown("PASS")) << "(after File > Maintenance...)";
    ASSERT_TRUE(ClickControl("PASS", "PASS_PASSWORD"));
    // A wrong password and Enter: nothing happens, nothing is said.
    x().Type("qwertz");
    x().Key("Return");
    Pause(1000);
    ASSERT_TRUE(OnlyShown({"MAIN", "PASS"})) << "(after a wrong password and Enter)";
    x().Key("ctrl+a");
    x().Type("qwerty");
    Shot("password");
    x().Key("Return");
    ASSERT_TRUE(WaitGone("PASS")) << "(after the right password and Enter)";

    ASSERT_TRUE(ClickControl("MAIN", "MAIN_HISTORY"));
    ASSERT_TRUE(WaitShown("HISTPANEL"));
    ASSERT_TRUE(WaitUsable("HISTPANEL", "HIST_DEBUG", 10.0)) << "(maintenance was unlocked)";
    ASSERT_TRUE(ClickControl("HISTPANEL", "HIST_DEBUG"));
    ASSERT_TRUE(WaitShown("CONSOLE")) << "(after a click on the viewer's Maintenance)";
    ASSERT_TRUE(ClickControl("CONSOLE", "CONSOLE_FRAME"));
    x().Type("#01R00");
    x().Key("Return");
    ASSERT_TRUE(WaitFrame(ready, "#01R00", "typing #01R00 and Enter in the maintenance console"));
    // An identification, then a frame with a control byte that the
    // controller does not answer.
    x().Key("ctrl+a");
    x().Type("#01?9");
    ASSERT_TRUE(ClickControl("CONSOLE", "CONSOLE_SEND"));
    ASSERT_TRUE(WaitFrame(ready, "#01?9", "typing #01?9 and a click on Send"));
    ASSERT_TRUE(ClickControl("CONSOLE", "CONSOLE_FRAME"));
    x().Key("ctrl+a");
    x().Type("#01X\\x02");
    x().Key("Return");
    ASSERT_TRUE(WaitFrame(ready, "#01X\x02", "typing #01X\\x02 and Enter"));
    Pause(4500);  // the reply's 3 s time-out, the statistics brought up to date
    Shot("console");
    EXPECT_EQ(Frames().size(), ready + 3)
        << "the console sent more than the three frames:" << FramesText(ready);

    ASSERT_TRUE(ClickControl("CONSOLE", "CONSOLE_CLOSE"));
    ASSERT_TRUE(WaitGone("CONSOLE"));
    ASSERT_TRUE(QuitByClick());
    const std::string hist = HistDat();
    for (const char* line : {"Maintenance frame #01R00\\r reply #01R00= 023.4C\\r",
                             "Maintenance frame #01?9\\r reply #01?96200-A1\\r",
                             "Maintenance frame #01X\\x02\\r no reply: nothing more within 3 s"})
        EXPECT_NE(hist.find(line), std::string::npos)
            << "hist.dat should hold \"" << line << "\":\n"
            << hist;
    EXPECT_EQ(hist.find("qwert"), std::string::npos) << "a password in hist.dat:\n" << hist;
}

}  // namespace
}  // namespace e2e
