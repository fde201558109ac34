// List boxes with colour codes, popups through the hook, strip charts and the
// toolbox pieces.
#include "platform/toolbox_testing.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace uitest;

namespace {

// Loads panel 1 of the all-kinds file afresh for each test, so a test may change or empty the
// controls without touching the next one. The event list and the popup hook outlive a test object,
// so SetUp clears the first and TearDown removes the second.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorded events sit in one list for the whole process; without the clear, a test
        // would still see those of the test before it.
        RegisterTestCallbacks();
        Events().clear();
        panel = LoadPanel(0, WriteFile(dir, "test.uir", AllKindsPanelFile()), 1);
        // A fatal failure here makes gtest skip the test body, so the tests can use the panel
        // handle unchecked.
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
    }
    void TearDown() override
    {
        // Done here and not at the end of the popup test, so the hook is gone even when an
        // assertion leaves that test early.
        SetPopupHook(nullptr);
        DiscardPanel(panel);
        testutil::PumpEvents(1);
    }
    testutil::TempDir dir;
    int panel = 0;
};

TEST_F(UiTest, ListLabelsKeepEveryByte)
{
    // The degree sign's literal is split before the C because C is a hex digit: unsplit, the
    // compiler would read \xB0C as one escape. The empty label must count as an item too.
    const std::string labels[] = {
        "3/14 09:05 \033fg00FF00DONE: \033fgFFFFFFsaved",
        std::string("caf\xE9 \033fgFF0000hot\x01", 16),  // not UTF-8: one character per byte
        "25 \xC2\xB0"
        "C",  // UTF-8
        "",
    };
    // Index -1 appends, so item i holds labels[i], which the read-back loop relies on.
    for (const std::string& l : labels)
        EXPECT_EQ(InsertListItem(panel, P_LIST, -1, l, 0), 0);
    int count = 0;
    GetNumListItems(panel, P_LIST, count);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
        std::string back;
        EXPECT_EQ(GetLabelFromIndex(panel, P_LIST, i, back), 0);
        // The comparison covers the raw bytes: escape codes for colours must come back as part of
        // the label, not stripped.
        EXPECT_EQ(back, labels[i]) << i;
    }
    std::string back;
    // Four items have the indexes 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(GetLabelFromIndex(panel, P_LIST, 4, back), UIE_INDEX_OUT_OF_RANGE);
}

TEST_F(UiTest, ListIndexInsertDeleteAndClear)
{
    int index = 0;
    GetCtrlIndex(panel, P_LIST, index);
    // An empty list has no current item, which reads as -1.
    EXPECT_EQ(index, -1);
    for (int i = 0; i < 5; ++i)
        InsertListItem(panel, P_LIST, -1, "line " + std::to_string(i), i * 10);
    InsertListItem(panel, P_LIST, 0, "first", 99);
    // An index past the end is refused, not turned into an append: the list stays at six items, as
    // the refusal of index 6 further down confirms.
    EXPECT_EQ(InsertListItem(panel, P_LIST, 42, "far", 0), UIE_INDEX_OUT_OF_RANGE);
    std::string label;
    GetLabelFromIndex(panel, P_LIST, 0, label);
    EXPECT_EQ(label, "first");
    GetCtrlIndex(panel, P_LIST, index);
    // Nothing has set the index yet: filling the empty list made an item current, and after the
    // insert at the front the index is 0.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(SetCtrlIndex(panel, P_LIST, 5), 0);
    GetCtrlIndex(panel, P_LIST, index);
    EXPECT_EQ(index, 5);
    int value = 0;
    GetValueFromIndex(panel, P_LIST, 5, value);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(SetCtrlIndex(panel, P_LIST, 6), UIE_INDEX_OUT_OF_RANGE);
    // Deleting the oldest line, as the history's capacity rule does.
    DeleteListItem(panel, P_LIST, 0, 1);
    GetLabelFromIndex(panel, P_LIST, 0, label);
    EXPECT_EQ(label, "line 0");
    // count -1 deletes to the end.
    DeleteListItem(panel, P_LIST, 2, -1);
    int count = 0;
    GetNumListItems(panel, P_LIST, count);
    EXPECT_EQ(count, 2);
    ClearListCtrl(panel, P_LIST);
    GetNumListItems(panel, P_LIST, count);
    EXPECT_EQ(count, 0);
    GetCtrlIndex(panel, P_LIST, index);
    EXPECT_EQ(index, -1);
}

// Keeps copies of the texts as std::string, since the views handed to the hook need not outlive
// the popup call.
struct HookLog {
    std::string title, message;
    int calls = 0;
};
HookLog hookLog;
// The hook is a free function, so a test scripts it through these globals: set the button and the
// entry text first, then open the popup.
int hookAnswer = VAL_GENERIC_POPUP_BTN1;
std::string hookResponse;

// Stands in for the operator: records what the popup would show and answers at once, so no window
// waits for a click. The entry text is written only if the caller gave a place for it.
int RecordingHook(std::string_view title, std::string_view message, std::string* response)
{
    hookLog.title = title;
    hookLog.message = message;
    ++hookLog.calls;
    if (response != nullptr)
        *response = hookResponse;
    return hookAnswer;
}

TEST_F(UiTest, PopupsGoThroughTheHook)
{
    // The log is global, so it is reset before the count of three popups at the end can mean
    // anything.
    hookLog = {};
    SetPopupHook(RecordingHook);
    EXPECT_EQ(MessagePopup("Serach Info...", "Nothing from here to the end of the viewer."), 0);
    EXPECT_EQ(hookLog.title, "Serach Info...");
    EXPECT_EQ(hookLog.message, "Nothing from here to the end of the viewer.");

    hookAnswer = VAL_GENERIC_POPUP_BTN2;
    hookResponse = "err";
    std::string response = "old";
    // The hook's button comes back as the result, and its text replaces the "old" content of the
    // response. The 25 is the maximum length of the entry, tested next.
    EXPECT_EQ(GenericMessagePopup("Search History", "Search for:", "Search", "Forget it", "",
                                  &response, 25, 0, VAL_GENERIC_POPUP_INPUT_STRING,
                                  VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2),
              VAL_GENERIC_POPUP_BTN2);
    EXPECT_EQ(response, "err");
    // The entry never holds more than its maximum length.
    hookAnswer = VAL_GENERIC_POPUP_BTN1;
    // The hook hands over 40 characters; the popup code, not the hook, must cut them to 25.
    hookResponse = std::string(40, 'x');
    GenericMessagePopup("Search History", "Search for:", "Search", "Forget it", "", &response, 25,
                        0, VAL_GENERIC_POPUP_INPUT_STRING, VAL_GENERIC_POPUP_BTN1,
                        VAL_GENERIC_POPUP_BTN2);
    EXPECT_EQ(response.size(), 25u);
    EXPECT_EQ(hookLog.calls, 3);
}

TEST_F(UiTest, StripChartKeepsOneScreenAndAxisItems)
{
    // With ten points per screen, 25 plotted points must leave the last screenful only. The count
    // is per trace: ten points of two traces read as 10, not 20.
    SetCtrlAttribute(panel, P_CHART, ATTR_POINTS_PER_SCREEN, 10);
    for (int i = 0; i < 25; ++i) {
        const std::array<float, 2> v{static_cast<float>(i), static_cast<float>(i) / 2};
        EXPECT_EQ(PlotStripChart(panel, P_CHART, v), 0);
    }
    int points = 0;
    GetCtrlAttribute(panel, P_CHART, ATTR_NUM_POINTS, points);
    EXPECT_EQ(points, 10);
    // The chart in the panel file has two traces, so a plot call must bring two values; a single
    // one is refused.
    const std::array<float, 1> one{1.0f};
    EXPECT_EQ(PlotStripChart(panel, P_CHART, one), UIE_BAD_VALUE_TYPE);
    ClearStripChart(panel, P_CHART);
    GetCtrlAttribute(panel, P_CHART, ATTR_NUM_POINTS, points);
    EXPECT_EQ(points, 0);

    // Appends "0s" to "60s" at positions 0 to 60. With "start" put in front there are eight items,
    // and "60s" moves from index 6 to 7.
    for (int i = 0; i < 7; ++i)
        InsertAxisItem(panel, P_CHART, VAL_XAXIS, -1, std::to_string(i * 10) + "s", i * 10.0);
    InsertAxisItem(panel, P_CHART, VAL_XAXIS, 0, "start", 0.0);
    int count = 0;
    GetNumAxisItems(panel, P_CHART, VAL_XAXIS, count);
    EXPECT_EQ(count, 8);
    std::string label;
    double pos = -1;
    EXPECT_EQ(GetAxisItem(panel, P_CHART, VAL_XAXIS, 0, label, pos), 0);
    EXPECT_EQ(label, "start");
    EXPECT_EQ(GetAxisItem(panel, P_CHART, VAL_XAXIS, 7, label, pos), 0);
    EXPECT_EQ(label, "60s");
    EXPECT_EQ(pos, 60.0);
    EXPECT_EQ(GetAxisItem(panel, P_CHART, VAL_XAXIS, 8, label, pos), UIE_INDEX_OUT_OF_RANGE);
    // Removes "start" and "0s", leaving six; the call with index -1 and count -1 then removes all
    // the rest.
    DeleteAxisItem(panel, P_CHART, VAL_XAXIS, 0, 2);
    GetNumAxisItems(panel, P_CHART, VAL_XAXIS, count);
    EXPECT_EQ(count, 6);
    DeleteAxisItem(panel, P_CHART, VAL_XAXIS, -1, -1);
    GetNumAxisItems(panel, P_CHART, VAL_XAXIS, count);
    EXPECT_EQ(count, 0);

    int mode = -1;
    double lo = 0, hi = 0;
    SetAxisScalingMode(panel, P_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, -5.0, 40.0);
    GetAxisScalingMode(panel, P_CHART, VAL_LEFT_YAXIS, mode, lo, hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, -5.0);
    EXPECT_EQ(hi, 40.0);
}

TEST_F(UiTest, ColourRampOnlyForGaugesAndKnobs)
{
    // The same ramp goes to all three controls, so only the kind of control can cause the refusal
    // of the numeric one.
    const std::array<ColorMapEntry, 2> ramp{
        {{0.0, MakeColor(0, 0xCC, 0xFF)}, {100.0, VAL_LT_GRAY}}};
    EXPECT_EQ(SetNumericColorRamp(panel, P_GAUGE, ramp, VAL_RED, 2, 0), 0);
    EXPECT_EQ(SetNumericColorRamp(panel, P_KNOB, ramp, VAL_RED, 2, 0), 0);
    EXPECT_EQ(SetNumericColorRamp(panel, P_NUM, ramp, VAL_RED, 2, 0), UIE_BAD_CONTROL);
}

TEST_F(UiTest, LedAndCheckBoxHoldZeroOrOne)
{
    // Starts at -1, a value neither control may return, so a read that stores nothing fails the
    // test.
    int v = -1;
    SetCtrlVal(panel, P_LED, 1);
    GetCtrlVal(panel, P_LED, v);
    EXPECT_EQ(v, 1);
    SetCtrlVal(panel, P_LED, 0);
    GetCtrlVal(panel, P_LED, v);
    EXPECT_EQ(v, 0);
    // The panel file sets the check box to 1, so writing 0 is a real change.
    SetCtrlVal(panel, P_CHECK, 0);
    GetCtrlVal(panel, P_CHECK, v);
    EXPECT_EQ(v, 0);
}

TEST_F(UiTest, AnimationRunsOnceWhenOneShot)
{
    // Success returns the control's own number, not 0, and the animation is already running
    // afterwards.
    EXPECT_EQ(AnimateCtrl_ConvertFromPictRing(panel, P_PICTS), P_PICTS);
    double running = 0;
    AnimateCtrl_GetAttribute(panel, P_PICTS, ATTR_ANIMATE_RUNNING, running);
    EXPECT_EQ(running, 1.0);
    AnimateCtrl_SetAttribute(panel, P_PICTS, ATTR_ANIMATE_DELAY, 0.01);
    AnimateCtrl_SetAttribute(panel, P_PICTS, ATTR_ANIMATE_ONE_SHOT, 1);
    double frame = -1;
    // Stops as soon as the animation does, and gives up after 100 rounds so that one that never
    // ends fails the test instead of hanging it.
    for (int i = 0; i < 100 && running != 0.0; ++i) {
        testutil::PumpEvents(10);
        AnimateCtrl_GetAttribute(panel, P_PICTS, ATTR_ANIMATE_RUNNING, running);
    }
    EXPECT_EQ(running, 0.0);
    AnimateCtrl_GetAttribute(panel, P_PICTS, ATTR_ANIMATE_FRAME, frame);
    // The ring has three pictures, frames 0 to 2, so a single run ends on frame 2.
    EXPECT_EQ(frame, 2.0);
    EXPECT_EQ(AnimateCtrl_ConvertFromPictRing(panel, P_TEXT), UIE_BAD_CONTROL);
}

TEST_F(UiTest, PasswordControlCutsToItsLength)
{
    EXPECT_EQ(PasswordCtrl_ConvertFromString(panel, P_STRING), P_STRING);
    // The limit is set before the value, so the value is cut on its way in, to six characters.
    // Lowering the limit to 3 later must also shorten the value already held.
    PasswordCtrl_SetAttribute(panel, P_STRING, ATTR_PASSWORD_MAX_LENGTH, 6);
    PasswordCtrl_SetAttribute(panel, P_STRING, ATTR_PASSWORD_VAL, "secret-and-more");
    std::string typed;
    PasswordCtrl_GetAttribute(panel, P_STRING, ATTR_PASSWORD_VAL, typed);
    EXPECT_EQ(typed, "secret");
    PasswordCtrl_SetAttribute(panel, P_STRING, ATTR_PASSWORD_MAX_LENGTH, 3);
    PasswordCtrl_GetAttribute(panel, P_STRING, ATTR_PASSWORD_VAL, typed);
    EXPECT_EQ(typed, "sec");
    EXPECT_EQ(PasswordCtrl_SetAttribute(panel, P_STRING, ATTR_PASSWORD_MAX_LENGTH, 300),
              UIE_BAD_VALUE_TYPE);
}

TEST_F(UiTest, CenterCtrlCentresInTheArea)
{
    // The area is given as top, left, height, width: 240 high and 380 wide. A control 300 wide
    // lands at (380 - 300) / 2 = 40.
    CenterCtrl(panel, P_STEXT, 0, 0, 240, 380);
    int left = 0, top = 0, width = 0, height = 0;
    GetCtrlAttribute(panel, P_STEXT, ATTR_LEFT, left);
    GetCtrlAttribute(panel, P_STEXT, ATTR_TOP, top);
    GetCtrlAttribute(panel, P_STEXT, ATTR_WIDTH, width);
    GetCtrlAttribute(panel, P_STEXT, ATTR_HEIGHT, height);
    // Fatal because the expected left of 40 holds only for this width; the height is read back and
    // used in the formula instead.
    ASSERT_EQ(width, 300) << "the width the panel file gives";
    EXPECT_EQ(left, 40);
    EXPECT_EQ(top, (240 - height) / 2);
}

}  // namespace
