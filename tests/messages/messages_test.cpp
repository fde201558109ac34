// NotifyUser, the status overlay and the About box on real panels.
#include "app/messages.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the message code against panels loaded from the .uir files and reads the result back from
// their controls. A popup hook collects each popup's title and text in one shared vector, so a
// test can compare them without a click. The base fixture loads only the history panel; the
// derived one adds the main window and then the status panel inside it. Panel handles are globals
// shared with the program code, so tear-down returns them to 0 for the next test.
struct Popup {
    std::string title;
    std::string message;
};
std::vector<Popup> popups;

// Answers as if the first button had been pressed, so the code that raised the popup carries on at
// once; the response text is left untouched.
int RecordPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    popups.push_back({std::string(title), std::string(message)});
    return VAL_GENERIC_POPUP_BTN1;
}

std::vector<std::string> HistoryLabels()
{
    int count = 0;
    GetNumListItems(histPanel, HIST_LIST, count);
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
        std::string label;
        GetLabelFromIndex(histPanel, HIST_LIST, i, label);
        // The comparison starts at the first escape character, so whatever precedes it in the
        // label does not matter. A label without one makes substr throw, which fails the test.
        labels.push_back(label.substr(label.find('\x1B')));
    }
    return labels;
}

class Messages : public testing::Test {
protected:
    void SetUp() override
    {
        ResetHistoryState();
        ResetProgramState();
        popups.clear();
        SetPopupHook(RecordPopup);
        histPanel = LoadPanel(0, "history.uir", HISTPANEL);
        ASSERT_GT(histPanel, 0) << GetLastPanelLoadError();
    }
    void TearDown() override
    {
        SetPopupHook(nullptr);
        // A test may end with the box still open, as the picture test does.
        if (aboutPanel > 0)
            DiscardPanel(aboutPanel);
        aboutPanel = 0;
        if (mainPanel > 0)
            DiscardPanel(mainPanel);
        mainPanel = 0;
        // The status panel was loaded as a child of the main panel, so only its handle is cleared,
        // once the parent is gone.
        statusPanel = 0;
        DiscardPanel(histPanel);
        histPanel = 0;
        ResetHistoryState();
    }
};

// The third argument decides about logging: with 0 the popup appears and the history list stays
// empty, even though a history type is passed.
TEST_F(Messages, NotifyUserWithoutLogShowsThePopupOnly)
{
    NotifyUser("PROBLEM", "Lower value must be lower than the upper value!", 0, HIST_ERR);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "PROBLEM");
    EXPECT_EQ(popups[0].message, "Lower value must be lower than the upper value!");
    EXPECT_TRUE(HistoryLabels().empty());
}

TEST_F(Messages, NotifyUserLogsTheTextAsOneLineAndThePopupKeepsItsBreak)
{
    const std::string text =
        "Could not retrieve some or all of the parameters.\nMonitoring stopped!";
    NotifyUser("ERROR", text, 1, HIST_ERR);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "ERROR");
    EXPECT_EQ(popups[0].message, text);
    // The line break becomes a space in the history, while the popup above keeps it. The literals
    // are split after \x1B because a hex escape takes in every hex digit that follows, and would
    // swallow the f of fg.
    EXPECT_EQ(HistoryLabels(),
              (std::vector<std::string>{"\x1B"
                                        "fgFF0000ERR : \x1B"
                                        "fgFFFFFF"
                                        "Could not retrieve some or all of the parameters. "
                                        "Monitoring stopped!"}));
    int err = 0;
    GetCtrlVal(histPanel, HIST_ERR_LED, err);
    EXPECT_EQ(err, 1);
}

class Overlay : public Messages {
protected:
    void SetUp() override
    {
        Messages::SetUp();
        mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
        ASSERT_GT(mainPanel, 0) << GetLastPanelLoadError();
        DisplayPanel(mainPanel);
        // Needs the main panel's handle as parent, so the main window has to be loaded first.
        statusPanel = LoadPanel(mainPanel, "launchexe.uir", STATUS);
        ASSERT_GT(statusPanel, 0) << GetLastPanelLoadError();
    }
};

TEST_F(Overlay, WidthIsTenPixelsPerCharacterAndTheTextIsCentred)
{
    // The three texts have 23, 4 and 25 characters, so the same panel must go from 230 to 40 to
    // 250 pixels: the width is set anew on each call, not only enlarged.
    for (const std::string text :
         {"Controller type: TC6200", "Wait", "Reading the controller..."}) {
        ShowStatusOverlay(text);
        const int width = 10 * static_cast<int>(text.size());
        int panelWidth = 0;
        int visible = 0;
        GetPanelAttribute(statusPanel, ATTR_WIDTH, panelWidth);
        GetPanelAttribute(statusPanel, ATTR_VISIBLE, visible);
        EXPECT_EQ(panelWidth, width) << text;
        EXPECT_EQ(visible, 1);

        std::string shown;
        GetCtrlVal(statusPanel, STATUS_TEXT, shown);
        EXPECT_EQ(shown, text);
        int top = 0;
        int left = 0;
        int ctrlWidth = 0;
        GetCtrlAttribute(statusPanel, STATUS_TEXT, ATTR_TOP, top);
        GetCtrlAttribute(statusPanel, STATUS_TEXT, ATTR_LEFT, left);
        GetCtrlAttribute(statusPanel, STATUS_TEXT, ATTR_WIDTH, ctrlWidth);
        EXPECT_EQ(top, 25);
        // One pixel of tolerance covers the halving of an odd difference, here and for the panel's
        // place below.
        EXPECT_NEAR(left, (width - ctrlWidth) / 2, 1) << text;

        // Centred in the main window.
        int mainWidth = 0;
        int mainHeight = 0;
        int panelHeight = 0;
        int panelTop = 0;
        int panelLeft = 0;
        GetPanelAttribute(mainPanel, ATTR_WIDTH, mainWidth);
        GetPanelAttribute(mainPanel, ATTR_HEIGHT, mainHeight);
        GetPanelAttribute(statusPanel, ATTR_HEIGHT, panelHeight);
        GetPanelAttribute(statusPanel, ATTR_TOP, panelTop);
        GetPanelAttribute(statusPanel, ATTR_LEFT, panelLeft);
        EXPECT_NEAR(panelLeft, (mainWidth - width) / 2, 1) << text;
        EXPECT_NEAR(panelTop, (mainHeight - panelHeight) / 2, 1) << text;
    }
    HideStatusOverlay();
    // Starts at 1 so that a read that leaves it unset cannot pass for a hidden panel.
    int visible = 1;
    GetPanelAttribute(statusPanel, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
}

// States the width as a plain number, independent of the formula used in the test above.
TEST_F(Overlay, Width23CharactersIs230Pixels)
{
    ShowStatusOverlay("12345678901234567890123");
    int width = 0;
    GetPanelAttribute(statusPanel, ATTR_WIDTH, width);
    EXPECT_EQ(width, 230);
}

struct AboutLineExpect {
    int control;
    int top;
};

// Checks the whole open box; only the controller line differs between callers. The ASSERT leaves
// this helper alone, not the test that called it.
void ExpectAboutBox(const std::string& controllerLine)
{
    ASSERT_GT(aboutPanel, 0);
    const AboutLineExpect lines[] = {
        {ABOUT_NOTICE, 70},   {ABOUT_PRODUCT, 100}, {ABOUT_CONTROLLER, 130},
        {ABOUT_VERSION, 160}, {ABOUT_CREDITS, 190},
    };
    for (const AboutLineExpect& line : lines) {
        int top = 0;
        int left = 0;
        int width = 0;
        GetCtrlAttribute(aboutPanel, line.control, ATTR_TOP, top);
        GetCtrlAttribute(aboutPanel, line.control, ATTR_LEFT, left);
        GetCtrlAttribute(aboutPanel, line.control, ATTR_WIDTH, width);
        EXPECT_EQ(top, line.top) << "control " << line.control;
        // Each line is centred by its own width across 380 pixels: one 200 wide would start at 90.
        EXPECT_NEAR(left, (380 - width) / 2, 1) << "control " << line.control;
        std::string text;
        GetCtrlVal(aboutPanel, line.control, text);
        // For the notice and the credits this is the only check of the text; the other three are
        // compared below.
        EXPECT_FALSE(text.empty()) << "control " << line.control;
    }
    std::string text;
    GetCtrlVal(aboutPanel, ABOUT_PRODUCT, text);
    // \xC2\xAE is the registered sign in UTF-8; the space after it ends the escape.
    EXPECT_EQ(text, "VIRIRAVIZU\xC2\xAE RX7300 Hot/Cold Block Programmer");
    GetCtrlVal(aboutPanel, ABOUT_CONTROLLER, text);
    EXPECT_EQ(text, controllerLine);
    GetCtrlVal(aboutPanel, ABOUT_VERSION, text);
    EXPECT_EQ(text, "Software version 1.04");
    int visible = 1;
    GetCtrlAttribute(aboutPanel, ABOUT_HIDDEN, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    GetPanelAttribute(aboutPanel, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 1);
}

TEST_F(Messages, AboutBoxBeforeIdentificationShowsEmptyParentheses)
{
    ShowAboutBox();
    ExpectAboutBox("Controller type 6200 ()");
}

TEST_F(Messages, AboutBoxShowsTheCurrentControllerTypeEachTime)
{
    for (const char* type : {"TC6200", "TC6200B"}) {
        // strncpy pads with zeros, so nothing of the previous type remains behind a shorter one.
        std::strncpy(programState.controllerType, type, sizeof programState.controllerType - 1);
        VersionCB(0, MAIN_ABOUT, EVENT_COMMIT, nullptr, 0, 0);
        ExpectAboutBox(std::string("Controller type 6200 (") + type + ")");
        // OK sets aboutPanel to 0, so the handle is kept to ask about the panel afterwards.
        const int panel = aboutPanel;
        EXPECT_EQ(FakeCtrlEvent(panel, ABOUT_OK, EVENT_COMMIT, 0, 0), 0);
        EXPECT_EQ(aboutPanel, 0);
        int visible = 0;
        // A negative result means the handle is no longer valid: the panel was discarded, not
        // merely hidden.
        EXPECT_LT(GetPanelAttribute(panel, ATTR_VISIBLE, visible), 0) << "panel left behind";
    }
    EXPECT_TRUE(popups.empty());
}

TEST_F(Messages, MenuAndButtonOpenTheBoxOnlyOnCommit)
{
    VersionCB(0, MAIN_ABOUT, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(aboutPanel, 0);
    MenuAbout(0, MAINMENU_HELP_ABOUT, nullptr, 0);
    ExpectAboutBox("Controller type 6200 ()");
    // Any event but a commit must leave the box open, on the OK button as on the button that opens
    // it.
    OkAbout(aboutPanel, ABOUT_OK, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_GT(aboutPanel, 0);
    OkAbout(aboutPanel, ABOUT_OK, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(aboutPanel, 0);
}

// Written to $RX_SCREENSHOT_DIR when set, for looking at it.
TEST_F(Messages, AboutBoxPicture)
{
    std::strncpy(programState.controllerType, "TC6200", sizeof programState.controllerType - 1);
    ShowAboutBox();
    ASSERT_GT(aboutPanel, 0);
    testutil::TempDir tmp;
    const char* dir = std::getenv("RX_SCREENSHOT_DIR");
    const std::string file =
        dir != nullptr ? std::string(dir) + "/about_box.png" : tmp.file("about.png");
    // Lets the box be drawn before its image is saved.
    testutil::PumpEvents(50);
    ASSERT_EQ(SavePanelImage(aboutPanel, file), 0) << file;
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(file, ec), 2000u) << file;
}

TEST_F(Messages, AboutBoxThatCannotBeLoadedIsReported)
{
    testutil::TempDir empty;
    // With an empty resource directory the box's .uir file cannot be found. The history panel was
    // loaded in SetUp, so the warning can still be logged.
    SetResourceDir(empty.path());
    ShowAboutBox();
    // Put back before the first check, since a failing ASSERT would return early and leave later
    // tests unable to load their panels.
    SetResourceDir(RX_BUILD_DIR "/share");
    EXPECT_EQ(aboutPanel, 0);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "About");
    EXPECT_EQ(popups[0].message, "Version Information not Available!");
    EXPECT_EQ(HistoryLabels(), (std::vector<std::string>{"\x1B"
                                                         "fgFF00FFWARN: \x1B"
                                                         "fgFFFFFF"
                                                         "Version Information not Available!"}));
}

}  // namespace
