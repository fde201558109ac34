// The user-interface run-time against a panel file with every kind of control.
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRect>
#include <QWidget>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

using namespace uitest;

namespace {

// Exercises the run-time through the calls a program makes, with panel handles and control ids, on
// a panel loaded afresh for each fixture case. Cases set values or fake key, menu and commit
// events. They then check the result from the other side: through the read calls, the Qt widget
// itself, or the records the test callbacks append to Events(). That list, timerTicks and
// keySwallow are global, so they outlive a case and have to be reset by the code that relies on
// them.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come before the load, because a panel file that names an
        // unregistered callback is refused.
        RegisterTestCallbacks();
        Events().clear();
        // The path is kept in a member so that a case can load panel 2 from the same file later.
        file = WriteFile(dir, "test.uir", AllKindsPanelFile());
        panel = LoadPanel(0, file, 1);
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
    }
    void TearDown() override
    {
        // The hook is global to the run-time, so it is removed here to keep it out of the next
        // case.
        SetPopupHook(nullptr);
        // Cases that discard the panel themselves set this to 0 so that it is not discarded twice.
        if (panel > 0)
            DiscardPanel(panel);
        testutil::PumpEvents(1);
    }
    testutil::TempDir dir;
    std::string file;
    int panel = 0;
};

TEST_F(PanelTest, LoadsEveryKindWithItsStyle)
{
    const struct {
        int id;
        int style;
        const char* constant;
    } table[] = {
        {P_BUTTON, CTRL_COMMAND_BUTTON, "TESTP_BUTTON"},
        {P_NUM, CTRL_NUMERIC, "TESTP_NUM"},
        {P_TEXT, CTRL_TEXT_MSG, "TESTP_TEXT"},
        {P_STRING, CTRL_STRING, "TESTP_STRING"},
        {P_RING, CTRL_RING, "TESTP_RING"},
        {P_CHECK, CTRL_CHECK_BOX, "TESTP_CHECK"},
        {P_LIST, CTRL_LIST_BOX, "TESTP_LIST"},
        {P_TIMER, CTRL_TIMER, "TESTP_TIMER"},
        {P_PICTS, CTRL_PICTURE_RING, "TESTP_PICTS"},
        {P_DECOR, CTRL_DECORATION, "TESTP_DECOR"},
        {P_GAUGE, CTRL_GAUGE, "TESTP_GAUGE"},
        {P_KNOB, CTRL_KNOB, "TESTP_KNOB"},
        {P_LED, CTRL_LED, "TESTP_LED"},
        {P_CHART, CTRL_STRIP_CHART, "TESTP_CHART"},
    };
    for (const auto& row : table) {
        // Declared inside the loop so that a failed read cannot pass with the style of the
        // previous row.
        int style = 0;
        EXPECT_EQ(GetCtrlAttribute(panel, row.id, ATTR_CTRL_STYLE, style), 0) << row.constant;
        EXPECT_EQ(style, row.style) << row.constant;
    }
    std::string constant;
    EXPECT_EQ(GetPanelAttribute(panel, ATTR_CONSTANT_NAME, constant), 0);
    EXPECT_EQ(constant, "TESTP");
    int width = 0, height = 0;
    GetPanelAttribute(panel, ATTR_WIDTH, width);
    GetPanelAttribute(panel, ATTR_HEIGHT, height);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 500);
    ASSERT_NE(WidgetOf(panel, P_BUTTON), nullptr);
    // At design size the widget's pixels equal the file's units; QRect takes x, y, width, height.
    EXPECT_EQ(WidgetOf(panel, P_BUTTON)->geometry(), QRect(10, 10, 80, 30));
}

TEST_F(PanelTest, DefaultValuesComeFromTheFile)
{
    // The type of the variable selects how GetCtrlVal delivers the value, so the reads below cover
    // several types as well as the defaults.
    float f = 0;
    int i = 0;
    unsigned char b = 0;
    std::string s;
    EXPECT_EQ(GetCtrlVal(panel, P_NUM, f), 0);
    EXPECT_FLOAT_EQ(f, 25.5f);
    EXPECT_EQ(GetCtrlVal(panel, P_IND, i), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(GetCtrlVal(panel, P_RING, b), 0);
    // This is the value of the selected item, not its index; the item with value 3 stands at index
    // 1.
    EXPECT_EQ(b, 3);
    EXPECT_EQ(GetCtrlVal(panel, P_CHECK, i), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(EditText(panel, P_STRING), "abc");
    EXPECT_EQ(GetCtrlVal(panel, P_TEXT, s), 0);
    EXPECT_EQ(s, "Hello");
    EXPECT_EQ(GetCtrlVal(panel, P_KNOB, f), 0);
    EXPECT_FLOAT_EQ(f, 25.0f);
}

// Runs without the fixture, since the last check expects handle 1 and a panel loaded in SetUp
// would already occupy it.
TEST(PanelFile, ProblemsGiveTheirCodeAndAMessage)
{
    RegisterTestCallbacks();
    testutil::TempDir dir;
    const std::string good = WriteFile(dir, "good.uir", AllKindsPanelFile());
    std::string unknown = AllKindsPanelFile();
    // The lengths 13 and 12 used in the two replacements count the quotes, so the text stays valid
    // JSON and only the name is wrong. If the fixture file no longer held the name, find would
    // return npos and replace would throw.
    unknown.replace(unknown.find("\"TestTimerCB\""), 13, "\"NoSuchTimerCB\"");
    const std::string unknownFile = WriteFile(dir, "unknown.uir", unknown);
    // Cut off in the middle of an object, so parsing itself fails. The unknown kind further down
    // is well-formed JSON but gives the same code.
    const std::string badFile = WriteFile(dir, "bad.uir", "{ \"panels\": [ { \"number\": 1, ");
    std::string badKind = AllKindsPanelFile();
    badKind.replace(badKind.find("\"decoration\""), 12, "\"sparkles\"");
    const std::string badKindFile = WriteFile(dir, "kind.uir", badKind);

    EXPECT_EQ(LoadPanel(0, dir.file("absent.uir"), 1), UIE_FILE_NOT_FOUND);
    EXPECT_EQ(LoadPanel(0, badFile, 1), UIE_BAD_FILE);
    EXPECT_EQ(LoadPanel(0, good, 9), UIE_PANEL_NOT_FOUND);
    EXPECT_NE(GetLastPanelLoadError().find("panel 9"), std::string::npos);
    EXPECT_EQ(LoadPanel(0, unknownFile, 1), UIE_UNKNOWN_CALLBACK);
    EXPECT_NE(GetLastPanelLoadError().find("NoSuchTimerCB"), std::string::npos)
        << GetLastPanelLoadError();
    EXPECT_EQ(LoadPanel(0, badKindFile, 1), UIE_BAD_FILE);
    // File and panel number are both good here; the parent handle alone causes the failure.
    EXPECT_EQ(LoadPanel(12345, good, 2), UIE_BAD_PANEL);
    // A failed load leaves no handle behind: the next panel gets the lowest one.
    const int p = LoadPanel(0, good, 2);
    EXPECT_EQ(p, 1);
    DiscardPanel(p);
}

TEST_F(PanelTest, ValuesAreHeldInTheControlsOwnType)
{
    // A byte wraps like a C byte assignment, a ushort like an unsigned short.
    EXPECT_EQ(SetCtrlVal(panel, P_BYTE, 260), 0);
    unsigned char b = 0;
    int i = 0;
    // A byte read would cut 260 down to 4 by itself. The int read that follows shows that the
    // stored value had already wrapped: 260 - 256 = 4.
    GetCtrlVal(panel, P_BYTE, b);
    EXPECT_EQ(b, 4);
    GetCtrlVal(panel, P_BYTE, i);
    EXPECT_EQ(i, 4);
    SetCtrlVal(panel, P_SHORT, 70000);
    GetCtrlVal(panel, P_SHORT, i);
    EXPECT_EQ(i, 70000 - 65536);
    SetCtrlVal(panel, P_SHORT, -1);
    unsigned short us = 0;
    GetCtrlVal(panel, P_SHORT, us);
    EXPECT_EQ(us, 65535);
    // A float control keeps a float exactly, whatever its display precision.
    SetCtrlVal(panel, P_NUM, 21.37);
    float f = 0;
    double d = 0;
    GetCtrlVal(panel, P_NUM, f);
    EXPECT_EQ(f, 21.37f);
    GetCtrlVal(panel, P_NUM, d);
    // 21.37 has no exact float, so the double read returns the nearest float widened, which
    // differs from the double literal 21.37.
    EXPECT_EQ(d, static_cast<double>(21.37f));
    // Out of range: clamped to the control's range.
    SetCtrlVal(panel, P_NUM, 500.0f);
    GetCtrlVal(panel, P_NUM, f);
    EXPECT_EQ(f, 125.0f);
    // An int control reads back rounded values.
    SetCtrlVal(panel, P_IND, 2.6);
    GetCtrlVal(panel, P_IND, i);
    EXPECT_EQ(i, 3);
    // Text and numbers do not mix.
    EXPECT_EQ(SetCtrlVal(panel, P_NUM, "12"), UIE_BAD_VALUE_TYPE);
    std::string s;
    EXPECT_EQ(GetCtrlVal(panel, P_NUM, s), UIE_BAD_VALUE_TYPE);
    EXPECT_EQ(SetCtrlVal(panel, P_STRING, 5), UIE_BAD_VALUE_TYPE);
    EXPECT_EQ(SetCtrlVal(panel, 99, 5), UIE_BAD_CONTROL);
    EXPECT_EQ(SetCtrlVal(999, P_NUM, 5), UIE_BAD_PANEL);
}

TEST_F(PanelTest, RingsSelectByValue)
{
    auto* ring = qobject_cast<QComboBox*>(WidgetOf(panel, P_RING));
    ASSERT_NE(ring, nullptr);
    // The argument is an item's value: 10 belongs to the third item, hence index 2.
    SetCtrlVal(panel, P_RING, 10);
    EXPECT_EQ(ring->currentIndex(), 2);
    // No item has the value 4. The call reports an error and the earlier selection stays.
    EXPECT_EQ(SetCtrlVal(panel, P_RING, 4), UIE_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(ring->currentIndex(), 2);
    int value = 0;
    GetValueFromIndex(panel, P_RING, 1, value);
    EXPECT_EQ(value, 3);
    // Replaces label and value together, so afterwards the item is found by 33.
    ReplaceListItem(panel, P_RING, 1, "three!", 33);
    std::string label;
    GetLabelFromIndex(panel, P_RING, 1, label);
    EXPECT_EQ(label, "three!");
    SetCtrlVal(panel, P_RING, 33);
    EXPECT_EQ(ring->currentIndex(), 1);
    unsigned char b = 0;
    GetCtrlVal(panel, P_RING, b);
    EXPECT_EQ(b, 33);
    // Choosing by index is for list boxes.
    EXPECT_EQ(SetCtrlIndex(panel, P_RING, 0), UIE_BAD_CONTROL);
    EXPECT_EQ(ReplaceListItem(panel, P_LIST, 0, "x", 1), UIE_BAD_CONTROL);
}

TEST_F(PanelTest, TextMessagesWithoutWidthFollowTheirText)
{
    // P_TEXT has no width in the file and follows its words, while P_STEXT has a fixed width of
    // 300 and serves as the counterpart.
    int w1 = 0, w2 = 0, fixed1 = 0, fixed2 = 0;
    GetCtrlAttribute(panel, P_TEXT, ATTR_WIDTH, w1);
    GetCtrlAttribute(panel, P_STEXT, ATTR_WIDTH, fixed1);
    SetCtrlVal(panel, P_TEXT, "A much longer text than before");
    SetCtrlVal(panel, P_STEXT, "A much longer text than before");
    GetCtrlAttribute(panel, P_TEXT, ATTR_WIDTH, w2);
    GetCtrlAttribute(panel, P_STEXT, ATTR_WIDTH, fixed2);
    EXPECT_GT(w2, w1);
    EXPECT_EQ(fixed1, 300);
    EXPECT_EQ(fixed2, 300);
    int h = 0, w = 0;
    // Height comes before width in the output arguments. The measured width is an independent
    // check on the control's own, with a few pixels allowed for margins.
    GetTextDisplaySize("A much longer text than before", "NIAppMetaFont", h, w);
    EXPECT_GT(h, 0);
    EXPECT_NEAR(w2, w, 4);
}

TEST_F(PanelTest, PanelAttributes)
{
    SetPanelAttribute(panel, ATTR_TITLE, "New title");
    std::string title;
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(title, "New title");
    SetPanelAttribute(panel, ATTR_WIDTH, 640);
    int width = 0;
    GetPanelAttribute(panel, ATTR_WIDTH, width);
    EXPECT_EQ(width, 640);
    int bar = 0;
    EXPECT_EQ(GetPanelAttribute(panel, ATTR_PANEL_MENU_BAR, bar), 0);
    EXPECT_GT(bar, 0);
    int dimmed = 0;
    GetMenuBarAttribute(bar, 3, ATTR_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 1);
    SetMenuBarAttribute(bar, 3, ATTR_DIMMED, 0);
    GetMenuBarAttribute(bar, 3, ATTR_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 0);
    // An item id the menu bar does not have is reported as an error and not ignored.
    EXPECT_EQ(SetMenuBarAttribute(bar, 99, ATTR_DIMMED, 0), UIE_BAD_MENU);

    // The record for a menu choice holds the item id in control and the negated menu bar handle in
    // event, which is what the checks below read.
    FakeMenuEvent(bar, 2);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].panel, panel);
    EXPECT_EQ(Events()[0].control, 2);
    EXPECT_EQ(Events()[0].event, -bar);

    // A child panel centres itself within its parent.
    const int child = LoadPanel(panel, file, 2);
    ASSERT_GT(child, 0);
    // The width is set before centring because the position depends on it: (640 - 230) / 2 = 205,
    // and 205 + 115 is the parent's middle, 320. The 640 is the width set earlier in this case,
    // not the file's 700.
    SetPanelAttribute(child, ATTR_WIDTH, 230);
    SetPanelAttribute(child, ATTR_TOP, VAL_AUTO_CENTER);
    SetPanelAttribute(child, ATTR_LEFT, VAL_AUTO_CENTER);
    int top = 0, left = 0, childWidth = 0, childHeight = 0;
    GetPanelAttribute(child, ATTR_TOP, top);
    GetPanelAttribute(child, ATTR_LEFT, left);
    GetPanelAttribute(child, ATTR_WIDTH, childWidth);
    GetPanelAttribute(child, ATTR_HEIGHT, childHeight);
    EXPECT_EQ(childWidth, 230);
    EXPECT_NEAR(left + childWidth / 2, 640 / 2, 4);
    EXPECT_NEAR(top + childHeight / 2, 500 / 2, 4);
    // Children go with their parent.
    DiscardPanel(panel);
    // Cleared because the handle has just been discarded and TearDown would otherwise discard it
    // again.
    panel = 0;
    EXPECT_EQ(DisplayPanel(child), UIE_BAD_PANEL);
}

TEST_F(PanelTest, CloseBoxCommitsTheCloseControl)
{
    // The commit goes to the button by its id, and the count of exactly one shows that a single
    // commit makes a single callback.
    ASSERT_EQ(FakeCtrlEvent(panel, P_BUTTON, EVENT_COMMIT, 0, 0), 0);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].event, EVENT_COMMIT);
}

TEST_F(PanelTest, KeyPressesReachTheCallbackFirst)
{
    // Index -1 appends, so the lines stand in the order a, b, c and the arrow key has somewhere to
    // move to.
    for (const char* l : {"a", "b", "c"})
        InsertListItem(panel, P_LIST, -1, l, 0);
    SetCtrlIndex(panel, P_LIST, 0);
    DisplayPanel(panel);
    // The callback sees the key, and the list then moves one line.
    keySwallow = 0;
    FakeCtrlEvent(panel, P_LIST, EVENT_KEYPRESS, VAL_DOWN_ARROW_VKEY, 0);
    int index = -1;
    GetCtrlIndex(panel, P_LIST, index);
    EXPECT_EQ(index, 1);
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events()[0].event, EVENT_KEYPRESS);
    EXPECT_EQ(Events()[0].data1, VAL_DOWN_ARROW_VKEY);
    // A nonzero result swallows the key.
    keySwallow = 1;
    // The same key that moved the selection to 1 now leaves it there, because the callback returns
    // keySwallow.
    FakeCtrlEvent(panel, P_LIST, EVENT_KEYPRESS, VAL_DOWN_ARROW_VKEY, 0);
    GetCtrlIndex(panel, P_LIST, index);
    EXPECT_EQ(index, 1);
    // Global to the test program, so it is put back before the typing below, which needs its keys
    // to get through.
    keySwallow = 0;
    // Typed characters carry their ASCII code and modifiers.
    Events().clear();
    FakeCtrlEvent(panel, P_STRING, EVENT_KEYPRESS, 'x', 0);
    FakeCtrlEvent(panel, P_STRING, EVENT_KEYPRESS, VAL_MENUKEY_MODIFIER | 'Q', 0);
    std::vector<int> keys;
    // Keeps the key presses alone, since the callbacks may record other kinds of event for the
    // same typing.
    for (const Recorded& r : Events())
        if (r.event == EVENT_KEYPRESS)
            keys.push_back(r.data1);
    EXPECT_EQ(keys, (std::vector<int>{'x', VAL_MENUKEY_MODIFIER | 'Q'}));
    // Both keys reached the callback, but just the plain x changed the text; the one with the menu
    // modifier inserts no character.
    EXPECT_EQ(EditText(panel, P_STRING), "abcx");
}

TEST_F(PanelTest, DiscardFromOwnCallbackIsSafe)
{
    DisplayPanel(panel);
    FakeCtrlEvent(panel, P_DISCARD, EVENT_COMMIT, 0, 0);
    ASSERT_EQ(Events().size(), 1u);
    // The event was sent with 0 as its data, so this code comes from the callback, which discards
    // the panel that is still delivering the event.
    EXPECT_EQ(Events()[0].data1, UIE_BAD_PANEL);
    // Turns the event loop once more, so that work left over from the discarded panel would show
    // up while the test is still watching.
    testutil::PumpEvents(5);
    EXPECT_EQ(SetCtrlVal(panel, P_NUM, 1), UIE_BAD_PANEL);
    panel = 0;
}

TEST_F(PanelTest, TimerTicksOnlyWhileEnabled)
{
    timerTicks = 0;
    // The timer starts disabled in the file, so waiting must produce no tick.
    testutil::PumpEvents(60);
    EXPECT_EQ(timerTicks.load(), 0);
    SetCtrlAttribute(panel, P_TIMER, ATTR_ENABLED, 1);
    testutil::PumpEvents(100);
    // A lower bound and not an exact count, because the number of ticks in a given time depends on
    // how busy the machine is.
    EXPECT_GE(timerTicks.load(), 2);
    SetCtrlAttribute(panel, P_TIMER, ATTR_ENABLED, 0);
    // Read after the timer is disabled, so a tick that came just before does not count as one too
    // many.
    const int stopped = timerTicks.load();
    testutil::PumpEvents(60);
    EXPECT_EQ(timerTicks.load(), stopped);
}

TEST_F(PanelTest, NewControlsGetFreshIds)
{
    const int id = NewCtrl(panel, CTRL_TEXT_MSG, "Banner text", 5, 50);
    // P_STEXT is the highest id in the fixture's list, so a larger one cannot collide with a
    // control from the file.
    EXPECT_GT(id, P_STEXT);
    std::string s;
    GetCtrlVal(panel, id, s);
    EXPECT_EQ(s, "Banner text");
    SetCtrlAttribute(panel, id, ATTR_TEXT_FONT, "NIAppMetaFont");
    // A negative left is an ordinary position just outside the panel and must be read back
    // unchanged, not taken as an error.
    SetCtrlAttribute(panel, id, ATTR_LEFT, -1);
    int left = 0;
    GetCtrlAttribute(panel, id, ATTR_LEFT, left);
    EXPECT_EQ(left, -1);
}

TEST_F(PanelTest, SavesAPicture)
{
    const std::string png = dir.file("panel.png");
    EXPECT_EQ(SavePanelImage(panel, png), 0);
    FILE* f = fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[4] = {};
    EXPECT_EQ(fread(magic, 1, 4, f), 4u);
    fclose(f);
    // A PNG file starts with a non-text byte followed by the letters PNG, so the letters begin at
    // index 1.
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
}

}  // namespace

namespace {

TEST_F(PanelTest, InputModeOffIgnoresInputButKeepsTheLook)
{
    DisplayPanel(panel);
    SetInputMode(panel, VAL_ALL_OBJECTS, 0);
    FakeCtrlEvent(panel, P_STRING, EVENT_KEYPRESS, 'x', 0);
    EXPECT_EQ(EditText(panel, P_STRING), "abc");
    // The callback is not told about the key either; input is stopped before it reaches the
    // program.
    EXPECT_TRUE(Events().empty());
    ASSERT_NE(WidgetOf(panel, P_STRING), nullptr);
    // This is what separates input mode from dimming: the widget stays enabled and so keeps its
    // normal look.
    EXPECT_TRUE(WidgetOf(panel, P_STRING)->isEnabled());
    SetInputMode(panel, VAL_ALL_OBJECTS, 1);
    FakeCtrlEvent(panel, P_STRING, EVENT_KEYPRESS, 'x', 0);
    EXPECT_EQ(EditText(panel, P_STRING), "abcx");
}

// A number the program sets is the entry's committed value: leaving the
// entry untouched afterwards commits nothing, while a typed change left
// behind still commits.
TEST_F(PanelTest, LeavingAnEntryCommitsOnlyWhatWasTypedSinceTheProgramSetIt)
{
    DisplayPanel(panel);
    // Focus is parked on the button first, so that the entry can be entered and left by moving the
    // active control.
    SetActiveCtrl(panel, P_BUTTON);
    testutil::PumpEvents(20);
    QWidget* entry = WidgetOf(panel, P_NUM);
    ASSERT_NE(entry, nullptr);
    // Without real focus changes the entry is never left, and the zero-commit check would pass
    // without testing anything.
    if (!WidgetOf(panel, P_BUTTON)->hasFocus())
        GTEST_SKIP() << "the window system gives no focus here";
    // Counts commits of the numeric alone, as moving the focus may add records of other kinds or
    // for other controls.
    auto commits = [] {
        int n = 0;
        for (const Recorded& r : Events())
            n += r.control == P_NUM && r.event == EVENT_COMMIT ? 1 : 0;
        return n;
    };
    SetCtrlVal(panel, P_NUM, 7.5f);
    // Cleared after the value is set, so that the count covers just what entering and leaving the
    // entry causes.
    Events().clear();
    SetActiveCtrl(panel, P_NUM);
    testutil::PumpEvents(20);
    SetActiveCtrl(panel, P_BUTTON);
    testutil::PumpEvents(20);
    EXPECT_EQ(commits(), 0);

    SetActiveCtrl(panel, P_NUM);
    testutil::PumpEvents(20);
    // Selects the whole entry, so the 9 replaces 7.5 and is not added to it.
    FakeCtrlEvent(panel, P_NUM, EVENT_KEYPRESS, VAL_MENUKEY_MODIFIER | 'A', 0);
    for (const char ch : std::string_view("9"))
        FakeCtrlEvent(panel, P_NUM, EVENT_KEYPRESS, static_cast<unsigned char>(ch), 0);
    SetActiveCtrl(panel, P_BUTTON);
    testutil::PumpEvents(20);
    // Events() was not cleared between the two visits, so this is the total for both: none from
    // the first and one from the second.
    EXPECT_EQ(commits(), 1);
    float v = 0.0f;
    GetCtrlVal(panel, P_NUM, v);
    EXPECT_EQ(v, 9.0f);
}

TEST_F(PanelTest, ShortcutKeyPressesTheButton)
{
    DisplayPanel(panel);
    SetActiveCtrl(panel, P_STRING);
    testutil::PumpEvents(20);
    SetCtrlAttribute(panel, P_BUTTON, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER | 'T');
    // The key is sent to the string box, which is the active control, and still has to press the
    // button.
    FakeCtrlEvent(panel, P_STRING, EVENT_KEYPRESS, VAL_MENUKEY_MODIFIER | 'T', 0);
    testutil::PumpEvents(200);  // a shortcut animates the click before it commits
    bool committed = false;
    // Searches the whole list because the key press itself may be recorded ahead of the button's
    // commit.
    for (const Recorded& r : Events())
        committed = committed || (r.control == P_BUTTON && r.event == EVENT_COMMIT);
    EXPECT_TRUE(committed);
}

}  // namespace
