// Maintenance access: the password dialog against the stored Argon2id hash,
// what a correct password unlocks, and that neither the password nor its
// hash ever shows up in the history or a popup. Also the help file itself.
#include "tests/settings/settings_fixture.h"

#include "platform/toolbox_testing.h"
#include "platform/userint_testing.h"
#include "settings/maintenance.h"

#include <sodium.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace settingstest;

// Runs the password dialog through its menu callback and faked control events, checking it against
// whatever is stored in the registry value. A test stores a hash with Provision, makes attempts
// with TryPassword, and reads the outcome from two dimmed flags: the debug control on the history
// panel and the maintenance entry in the main menu bar. The open dialog is reached through the
// global passPanel, which the menu callback sets, so the callback has to run before the handle is
// read. The last test leaves the dialog alone and checks the help file's anchors and links.
class MaintenanceTest : public SettingsTest {
protected:
    void Provision(const std::string& hash)
    {
        // A failed ASSERT returns only from this helper, so the calling test carries on with
        // nothing stored.
        ASSERT_EQ(RegWriteString(REGKEY_HKLM, MAINTENANCE_KEY, PASSWORD_HASH_VALUE, hash), 0);
    }

    int MaintenanceEntryDimmed()
    {
        int bar = 0;
        GetPanelAttribute(mainPanel, ATTR_PANEL_MENU_BAR, bar);
        // Starts at -1 so that, if the call writes nothing, the result matches neither 0 nor 1 and
        // the comparison fails.
        int dimmed = -1;
        GetMenuBarAttribute(bar, MAINMENU_MAINTENANCE, ATTR_DIMMED, dimmed);
        return dimmed;
    }

    int DebugDimmed()
    {
        int dimmed = -1;
        GetCtrlAttribute(histPanel, HIST_DEBUG, ATTR_DIMMED, dimmed);
        return dimmed;
    }

    // Opens the dialog from the menu, types `text`, presses OK. Returns
    // whether the dialog went away.
    bool TryPassword(const std::string& text)
    {
        MenuEnableDebug(0, MAINMENU_MAINTENANCE, nullptr, mainPanel);
        // Copied because passPanel is back at 0 once the dialog is gone, while the checks below
        // still need the old handle.
        const int panel = passPanel;
        EXPECT_GT(panel, 0);
        PasswordCtrl_SetAttribute(panel, PASS_PASSWORD, ATTR_PASSWORD_VAL, text);
        FakeCtrlEvent(panel, PASS_OK, EVENT_COMMIT, 0, 0);
        std::string title;
        // A negative result means the handle no longer names a panel, which is how a closed dialog
        // is recognised.
        const bool gone = GetPanelAttribute(panel, ATTR_TITLE, title) < 0;
        // A rejected password leaves the dialog up. It is cancelled here so the next attempt opens
        // a fresh one; the result stays false.
        if (!gone) {
            FakeCtrlEvent(panel, PASS_CANCEL, EVENT_COMMIT, 0, 0);
            EXPECT_LT(GetPanelAttribute(panel, ATTR_TITLE, title), 0)
                << "Cancel must discard the dialog";
        }
        return gone;
    }
};

TEST_F(MaintenanceTest, DialogMasksAndLimitsTheFieldToSixCharacters)
{
    MenuEnableDebug(0, MAINMENU_MAINTENANCE, nullptr, mainPanel);
    ASSERT_GT(passPanel, 0);
    std::string typed;
    PasswordCtrl_SetAttribute(passPanel, PASS_PASSWORD, ATTR_PASSWORD_VAL,
                              std::string_view("abcdefg"));
    PasswordCtrl_GetAttribute(passPanel, PASS_PASSWORD, ATTR_PASSWORD_VAL, typed);
    EXPECT_EQ(typed, "abcdef");
    int style = 0;
    GetCtrlAttribute(passPanel, PASS_PASSWORD, ATTR_CTRL_STYLE, style);
    EXPECT_EQ(style, CTRL_PASSWORD);
}

TEST_F(MaintenanceTest, OnlyTheExactPasswordUnlocks)
{
    Provision(FastPasswordHash("qwerty"));
    struct Case {
        const char* typed;
        bool unlocks;
    };
    // The correct password comes last: it enables the debug control, and each round first asserts
    // that this control is still dimmed.
    const Case cases[] = {
        {"QWERTY", false}, {"Qwerty", false},  {"qwertz", false}, {"qwert", false},
        {"", false},       {" qwerty", false}, {"qwerty", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(DebugDimmed(), 1);
        EXPECT_EQ(TryPassword(c.typed), c.unlocks);
        // The two flags move in opposite directions: on success debug goes from 1 to 0 and the
        // menu entry from 0 to 1.
        EXPECT_EQ(DebugDimmed(), c.unlocks ? 0 : 1);
        EXPECT_EQ(MaintenanceEntryDimmed(), c.unlocks ? 1 : 0);
    }
    EXPECT_TRUE(Popups().empty()) << "wrong attempts stay silent";
    EXPECT_EQ(passPanel, 0);
}

TEST_F(MaintenanceTest, ASeventhCharacterIsIgnored)
{
    Provision(FastPasswordHash("qwerty"));
    // The field cuts "qwertyX" to "qwerty", so the stored hash matches.
    EXPECT_TRUE(TryPassword("qwertyX"));
    EXPECT_EQ(DebugDimmed(), 0);
}

TEST_F(MaintenanceTest, NothingProvisionedNeverUnlocks)
{
    for (const std::string& stored : {std::string("<none>"), std::string(""), std::string("qwerty"),
                                      std::string("$argon2id$v=19$m=8,t=1,p=1$garbage")}) {
        SCOPED_TRACE(stored);
        if (stored != "<none>")
            Provision(stored);
        for (const char* typed : {"", "qwerty", "aaaaaa"})
            EXPECT_FALSE(TryPassword(typed)) << typed;
        EXPECT_EQ(DebugDimmed(), 1);
    }
}

// Nothing typed can unlock before a password is provisioned: the dialog
// says so and names the tool that sets one.
TEST_F(MaintenanceTest, WithoutAPasswordTheDialogSaysHowOneIsSet)
{
    // Reads the note while the panel exists, then cancels so that the next call opens a new dialog
    // with a newly chosen note.
    const auto note = [] {
        MenuEnableDebug(0, MAINMENU_MAINTENANCE, nullptr, mainPanel);
        EXPECT_GT(passPanel, 0);
        std::string text;
        GetCtrlVal(passPanel, PASS_NOTE, text);
        FakeCtrlEvent(passPanel, PASS_CANCEL, EVENT_COMMIT, 0, 0);
        return text;
    };
    for (const std::string& stored : {std::string("<none>"), std::string("")}) {
        SCOPED_TRACE(stored);
        if (stored != "<none>")
            Provision(stored);
        const std::string text = note();
        EXPECT_NE(text.find("No maintenance password is set"), std::string::npos) << text;
        EXPECT_NE(text.find("rx7300-set-password"), std::string::npos) << text;
    }
    Provision(FastPasswordHash("qwerty"));
    const std::string text = note();
    EXPECT_EQ(text.find("rx7300-set-password"), std::string::npos) << text;
    EXPECT_NE(text.find("Six lower-case letters"), std::string::npos) << text;
    EXPECT_TRUE(Popups().empty());
}

TEST_F(MaintenanceTest, NeitherPasswordNorHashAppearsInTheHistoryOrAPopup)
{
    const std::string hash = FastPasswordHash("qwerty");
    Provision(hash);
    // One rejected and one accepted attempt, so that history lines from both outcomes are
    // searched.
    TryPassword("asdfgh");
    TryPassword("qwerty");
    for (const std::string& line : HistoryLines()) {
        EXPECT_EQ(line.find("qwerty"), std::string::npos) << line;
        EXPECT_EQ(line.find("asdfgh"), std::string::npos) << line;
        // The prefix catches any encoded Argon2 hash, not just the one stored here.
        EXPECT_EQ(line.find("$argon2"), std::string::npos) << line;
    }
    EXPECT_TRUE(Popups().empty());
}

TEST_F(MaintenanceTest, HelpFileHasContentsTopicFiveAndNoScriptsOrExternalFiles)
{
    std::ifstream in(std::string(RX_SOURCE_DIR) + "/assets/" + HELP_FILE);
    ASSERT_TRUE(in.good());
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string html = buffer.str();
    EXPECT_NE(html.find("<a name=\"contents\">"), std::string::npos);
    EXPECT_NE(html.find("<a name=\"topic5\">"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);

    // Anchors are gathered before any link is checked, so links may point forwards or backwards.
    // For "#topic5" the name looked up is "topic5".
    std::set<std::string> anchors;
    const std::regex anchor("<a name=\"([^\"]+)\">");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), anchor);
         it != std::sregex_iterator(); ++it)
        anchors.insert((*it)[1]);
    const std::regex link("href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link);
         it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        // Must stop the test here, since substr(1) on an empty target would throw.
        ASSERT_FALSE(target.empty());
        EXPECT_EQ(target[0], '#') << "links stay inside the file: " << target;
        EXPECT_TRUE(anchors.count(target.substr(1)) == 1) << "no anchor for " << target;
    }
    // The settings topic explains the port line and the mapping.
    const size_t topic5 = html.find("<a name=\"topic5\">");
    const size_t topic6 = html.find("<a name=\"topic6\">");
    // Takes the raw HTML between the two anchors, so a caption broken up by tags would not be
    // found.
    const std::string settings = html.substr(topic5, topic6 - topic5);
    for (const char* needed :
         {"Serial port", "present", "Time base", "Automatic range", "OK", "Cancel"})
        EXPECT_NE(settings.find(needed), std::string::npos) << needed;
}
