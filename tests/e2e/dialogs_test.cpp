// Every dialog opened and closed the way an operator does it, each in a
// fresh program. None of them may say anything to the controller, and
// afterwards the main window must take the keyboard and the mouse again:
// GO's and STOP's shortcuts work, and a click on a preset and on GO sends
// that preset.
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

// The program's own popup titles ("Serach" as the program spells it).
constexpr const char* SEARCH_TITLE = "Search History";
constexpr const char* SEARCH_END_TITLE = "Serach Info...";

class Dialog;
using DialogSteps = AssertionResult (Dialog::*)();

struct DialogCase {
    const char* name;
    DialogSteps steps;
    // The program's own modal popups hand the keyboard back to the main
    // window when they go. The history viewer is an ordinary window: when it
    // is hidden, the window manager picks the next window to type into, and
    // this screen runs none.
    bool keysAfter;
    const char* preset;  // clicked afterwards, then GO
    const char* frame;   // what the controller must receive then
};

class Dialog : public ProgramTest, public ::testing::WithParamInterface<DialogCase> {
public:
    AssertionResult AboutOk()
    {
        if (auto r = ClickControl("MAIN", "MAIN_ABOUT"); !r)
            return r;
        if (auto r = WaitShown("ABOUT"); !r)
            return r << " (after a click on About...)";
        Shot("about");
        if (auto r = ClickControl("ABOUT", "ABOUT_OK"); !r)
            return r;
        return WaitGone("ABOUT");
    }

    AssertionResult OpenSettings()
    {
        if (auto r = ClickControl("MAIN", "MAIN_SETTINGS"); !r)
            return r;
        if (auto r = WaitShown("MSPPANEL"); !r)
            return r << " (after a click on Settings...)";
        Shot("settings");
        return AssertionSuccess();
    }

    AssertionResult SettingsOk()
    {
        if (auto r = OpenSettings(); !r)
            return r;
        if (auto r = ClickControl("MSPPANEL", "SETUP_OK"); !r)
            return r;
        return WaitGone("MSPPANEL");
    }

    AssertionResult SettingsCancel()
    {
        if (auto r = OpenSettings(); !r)
            return r;
        if (auto r = ClickControl("MSPPANEL", "SETUP_CANCEL"); !r)
            return r;
        return WaitGone("MSPPANEL");
    }

    // Help from the dialog must be a window of its own that the operator can
    // read, scroll and close while the dialog waits.
    AssertionResult SettingsHelp()
    {
        if (auto r = OpenSettings(); !r)
            return r;
        if (auto r = ClickControl("MSPPANEL", "SETUP_HELP"); !r)
            return r;
        if (auto r = WaitTitleShown(HELP_TITLE); !r)
            return r << " (after a click on Help in the settings dialog)";
        Shot("help");
        const std::optional<ShownWindow> help = x().FindWindow(HELP_TITLE);
        if (!help)
            return AssertionFailure() << "the help window went away by itself";
        // The text fills the window below its row of buttons.
        const Rect text{help->rect.x + 20, help->rect.y + 60, help->rect.width - 60,
                        help->rect.height - 80};
        const Pixels before = x().Grab(text);
        x().Scroll(text.Center(), 10);
        const bool scrolled = Eventually([&] { return !(x().Grab(text) == before); }, 5.0);
        Shot("help-scrolled");
        if (!scrolled)
            return AssertionFailure()
                   << "the help text did not move on ten wheel notches while the settings "
                      "dialog was open";
        if (!PanelWindow("MSPPANEL"))
            return AssertionFailure() << "the settings dialog closed when help was used";
        // Close sits at the right end of the button row above the text.
        x().Click({help->rect.x + help->rect.width - 40, help->rect.y + 24});
        if (auto r = WaitTitleGone(HELP_TITLE); !r)
            return r << " (after a click on the help window's Close while the settings dialog was "
                        "open)";
        if (auto r = ClickControl("MSPPANEL", "SETUP_CANCEL"); !r)
            return r;
        return WaitGone("MSPPANEL");
    }

    AssertionResult MaintenanceCancel()
    {
        if (auto r = ChooseMenu("MAINMENU_MAINTENANCE"); !r)
            return r;
        if (auto r = WaitShown("PASS"); !r)
            return r << " (after File > Maintenance...)";
        Shot("maintenance");
        if (auto r = ClickControl("PASS", "PASS_CANCEL"); !r)
            return r;
        return WaitGone("PASS");
    }

    // A search for a text no line holds ends with the end-of-viewer notice.
    AssertionResult HistoryFind()
    {
        if (auto r = ClickControl("MAIN", "MAIN_HISTORY"); !r)
            return r;
        if (auto r = WaitShown("HISTPANEL"); !r)
            return r << " (after a click on History...)";
        if (auto r = ClickControl("HISTPANEL", "HIST_FIND"); !r)
            return r;
        if (auto r = WaitTitleShown(SEARCH_TITLE); !r)
            return r << " (after a click on Find...)";
        x().Type("no such line");
        Shot("search");
        x().Key("Return");
        if (auto r = WaitTitleGone(SEARCH_TITLE); !r)
            return r << " (after Enter in the search popup)";
        if (auto r = WaitTitleShown(SEARCH_END_TITLE); !r)
            return r;
        Shot("search-end");
        x().Key("Return");
        if (auto r = WaitTitleGone(SEARCH_END_TITLE); !r)
            return r << " (after Enter on the notice)";
        if (auto r = ClickControl("HISTPANEL", "HIST_HIDE"); !r)
            return r;
        return WaitGone("HISTPANEL");
    }
};

TEST_P(Dialog, MainWindowTakesInputAfterwards)
{
    const DialogCase& c = GetParam();
    ASSERT_TRUE(Start());
    const size_t ready = Frames().size();
    ASSERT_TRUE((this->*c.steps)());
    Shot("closed");
    const size_t mark = Frames().size();
    EXPECT_EQ(mark, ready) << "opening and closing the dialog sent to the controller:"
                           << FramesText(ready);
    if (c.keysAfter) {
        // The keyboard first, before any click could give the window back
        // its focus: GO's and STOP's shortcuts run and end a run at the set
        // value the start-up reading left (25.0).
        x().Key("ctrl+g");
        ASSERT_TRUE(
            WaitFrame(mark, "#01E01 025.0C", "the dialog closed and Ctrl+G (the shortcut of GO)"));
        x().Key("ctrl+s");
        ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after Ctrl+S, the shortcut of STOP)";
        Shot("keys");
    }
    const size_t clicked = Frames().size();
    ASSERT_TRUE(ClickPreset(c.preset));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(clicked, c.frame,
                          std::string("the dialog closed and clicks on the preset \"") + c.preset +
                              "\" and GO"));
    Shot("go");
    ASSERT_TRUE(QuitByClick(true));
}

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

const DialogCase DIALOG_CASES[] = {
    {"AboutOk", &Dialog::AboutOk, true, "20", "#01E01 020.0C"},
    {"SettingsOk", &Dialog::SettingsOk, true, "40", "#01E01 040.0C"},
    {"SettingsCancel", &Dialog::SettingsCancel, true, "10", "#01E01 010.0C"},
    {"SettingsHelp", &Dialog::SettingsHelp, true, "50", "#01E01 050.0C"},
    {"MaintenanceCancel", &Dialog::MaintenanceCancel, true, "0", "#01E01 000.0C"},
    {"HistoryFind", &Dialog::HistoryFind, false, "60", "#01E01 060.0C"},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, Dialog, ::testing::ValuesIn(DIALOG_CASES),
                         [](const ::testing::TestParamInfo<DialogCase>& p) {
                             return p.param.name;
                         });

}  // namespace
}  // namespace e2e
