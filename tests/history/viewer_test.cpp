// The viewer's callbacks: erase, search, arrow keys, LED blinking, hiding.
#include "history_fixture.h"
#include "platform/userint_testing.h"

namespace {

using namespace histtest;

// What the scripted popups answer and what they were asked.
struct PopupScript {
    // Answers popups that have a text field, such as the search prompt; ScriptedPopup picks
    // between the two buttons by whether it was given a response string.
    int button = VAL_GENERIC_POPUP_BTN1;
    int plainButton = VAL_GENERIC_POPUP_BTN1;  // popups without a text field
    // Copied into the popup's text field whichever button is scripted, so a cancelled prompt still
    // hands back typed text.
    std::string response;
    // Grows in step with messages, so the same index in both is the same popup, in the order
    // shown.
    std::vector<std::string> titles;
    std::vector<std::string> messages;
};
// Shared by the popup hook and the tests; SetUp puts it back to its defaults so that no answer or
// recorded popup carries over.
PopupScript script;

// Records the popup before answering it. A null response means a popup without a text field, which
// gets plainButton.
int ScriptedPopup(std::string_view title, std::string_view message, std::string* response)
{
    script.titles.emplace_back(title);
    script.messages.emplace_back(message);
    if (response != nullptr) {
        *response = script.response;
        return script.button;
    }
    return script.plainButton;
}

// Calls the callback directly as a click would, so a test can check its return value as well as
// its effect.
int Commit(CtrlCallbackPtr fn, int control)
{
    return fn(histPanel, control, EVENT_COMMIT, nullptr, 0, 0);
}

class Viewer : public HistoryPanelTest {
protected:
    void SetUp() override
    {
        HistoryPanelTest::SetUp();
        script = PopupScript{};
        SetPopupHook(ScriptedPopup);
    }

    // One search as the operator makes it; returns whether the end message
    // was shown.
    bool Search(const std::string& text, int button = VAL_GENERIC_POPUP_BTN1)
    {
        script.response = text;
        script.button = button;
        script.titles.clear();
        script.messages.clear();
        EXPECT_EQ(Commit(FindInHistory, HIST_FIND), 0);
        // No popup at all also gives false, the same as a match with lines still to search, so
        // callers check the selection or the stored search state too.
        if (script.titles.empty())
            return false;
        EXPECT_EQ(script.titles[0], "Search History");
        EXPECT_EQ(script.messages[0], "Search for:");
        if (script.titles.size() < 2)
            return false;
        EXPECT_EQ(script.titles[1], "Serach Info...");
        EXPECT_EQ(script.messages[1], "Nothing from here to the end of the viewer.");
        return true;
    }

    // Puts bare labels into the list without SendStat, so a search sees exactly the given text,
    // with no stamp, prefix or colour code.
    void Lines(const std::vector<std::string>& labels)
    {
        for (const std::string& label : labels)
            InsertListItem(histPanel, HIST_LIST, -1, label, 0);
        // These lines bypass the logging code, so the count is set by hand to agree with the list;
        // the last line is then selected.
        histCount = static_cast<uint32_t>(labels.size());
        SetCtrlIndex(histPanel, HIST_LIST, static_cast<int>(labels.size()) - 1);
    }
};

// One slip of the mouse would lose the whole history (hist.dat is written
// from the list at quit): Erase asks, and only its Erase button erases.
TEST_F(Viewer, EraseAsksFirstAndCancelKeepsEveryLine)
{
    FillList(40);
    SendStat(HIST_ERR, "e", 0, 0);
    const std::vector<std::string> before = ListLabels();
    const std::vector<int> leds = Leds();
    // Neither the second button nor an answer without a button may touch the list, the count or
    // the LEDs.
    for (const int answer : {VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_NO_CTRL}) {
        script.titles.clear();
        script.messages.clear();
        script.plainButton = answer;
        EXPECT_EQ(Commit(EraseHistory, HIST_ERASE), 0);
        ASSERT_EQ(script.titles.size(), 1u) << "the erase must ask first";
        EXPECT_EQ(script.titles[0], "Erase History");
        // 40 filler lines and the error make 41, the number the question has to quote.
        EXPECT_NE(script.messages[0].find("all 41 lines"), std::string::npos) << script.messages[0];
        EXPECT_EQ(ListLabels(), before);
        EXPECT_EQ(histCount, 41u);
        EXPECT_EQ(Leds(), leds);
    }
    script.plainButton = VAL_GENERIC_POPUP_BTN1;
    EXPECT_EQ(Commit(EraseHistory, HIST_ERASE), 0);
    // The one line left is the notice that the erase itself logs.
    EXPECT_EQ(histCount, 1u);
}

TEST_F(Viewer, EraseLeavesOnlyTheNoticeWithAllLedsOff)
{
    FillList(40);
    SendStat(HIST_ERR, "e", 0, 0);
    SendStat(HIST_INFO, "i", 0, 0);
    // Set after the SendStat calls because logging writes BLINK_REG too. The values are
    // non-default so that a reset by the erase would show.
    BLINK_REG = 1 << 2;
    histSearchText = "abc";
    histSearchPos = 7;

    // An event other than a commit erases nothing: 40 + 2 lines remain.
    EXPECT_EQ(EraseHistory(histPanel, HIST_ERASE, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
    EXPECT_EQ(ListCount(), 42);

    EXPECT_EQ(Commit(EraseHistory, HIST_ERASE), 0);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(WithoutStamp(labels[0]),
              BuildHistLine(HIST_WARN, "History viewer events were erased!", 0, nullptr));
    // The stamp stands before the first colour code, so a label that began with ESC would have no
    // stamp.
    EXPECT_NE(labels[0].front(), '\x1B') << "the notice carries its date and time";
    EXPECT_EQ(histCount, 1u);
    // The notice is a warning line, yet it neither lights the warning LED nor changes BLINK_REG.
    EXPECT_EQ(Leds(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(BLINK_REG, 1 << 2);
    EXPECT_EQ(histSearchText, "abc");
    EXPECT_EQ(histSearchPos, 7u);
}

TEST_F(Viewer, SearchStepsThroughMatchesThenReportsTheEnd)
{
    Lines({"alpha", "an Err here", "beta", "xxERRxx", "gamma"});

    EXPECT_FALSE(Search("err"));
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_FALSE(Search("err"));
    EXPECT_EQ(CurrentIndex(), 3);
    EXPECT_TRUE(Search("err"));
    EXPECT_EQ(CurrentIndex(), 3);
    EXPECT_EQ(histSearchPos, 0u);
    EXPECT_FALSE(Search("err"));
    EXPECT_EQ(CurrentIndex(), 1);

    // Another text (only by case) starts again at the first line.
    EXPECT_FALSE(Search("err"));
    EXPECT_EQ(CurrentIndex(), 3);
    EXPECT_FALSE(Search("ERR"));
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(histSearchText, "ERR");
}

TEST_F(Viewer, MatchOnTheLastLineSelectsItAndReportsTheEnd)
{
    Lines({"one", "two", "three target"});
    SetCtrlIndex(histPanel, HIST_LIST, 0);
    EXPECT_TRUE(Search("TARGET"));
    EXPECT_EQ(CurrentIndex(), 2);
    EXPECT_EQ(histSearchPos, 0u);
}

TEST_F(Viewer, NoMatchReportsTheEndAndKeepsTheSelection)
{
    Lines({"one", "two"});
    SetCtrlIndex(histPanel, HIST_LIST, 0);
    EXPECT_TRUE(Search("zzz"));
    EXPECT_EQ(CurrentIndex(), 0);
}

TEST_F(Viewer, SearchContinuesAfterThePreviousMatchWhateverTheSelection)
{
    Lines({"hit 0", "x", "hit 2", "hit 3", "y"});
    EXPECT_FALSE(Search("hit"));
    EXPECT_EQ(CurrentIndex(), 0);
    // The operator walks down with the arrow keys.
    for (int i = 0; i < 3; ++i)
        MsgBoxEvents(histPanel, HIST_LIST, EVENT_KEYPRESS, nullptr, VAL_DOWN_ARROW_VKEY, 0);
    EXPECT_EQ(CurrentIndex(), 3);
    EXPECT_FALSE(Search("hit"));
    EXPECT_EQ(CurrentIndex(), 2);
}

TEST_F(Viewer, SearchLooksAtColourCodesAndPrefixesToo)
{
    SendStat(HIST_STAT, "Program started!", 0, 0);
    SendStat(HIST_DONE, "finished", 0, 0);
    SendStat(HIST_INFO, "Global status shown", 0, 0);
    SendStat(HIST_DONE, "again", 0, 0);

    EXPECT_FALSE(Search("fg00FF00"));
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_TRUE(Search("fg00FF00"));
    EXPECT_EQ(CurrentIndex(), 3);

    EXPECT_FALSE(Search("STAT"));
    EXPECT_EQ(CurrentIndex(), 0);
    EXPECT_FALSE(Search("STAT"));
    EXPECT_EQ(CurrentIndex(), 2) << "\"status\" matches in any case";
}

TEST_F(Viewer, ForgetItChangesNothing)
{
    Lines({"err", "err"});
    EXPECT_FALSE(Search("err"));
    EXPECT_EQ(histSearchPos, 1u);
    // The prompt returns "other" together with the second button, and neither the stored text nor
    // the position may take it over.
    EXPECT_FALSE(Search("other", VAL_GENERIC_POPUP_BTN2));
    EXPECT_EQ(histSearchText, "err");
    EXPECT_EQ(histSearchPos, 1u);
    EXPECT_EQ(CurrentIndex(), 0);
}

TEST_F(Viewer, EmptyListShowsNoPopup)
{
    script.titles.clear();
    // With no lines the callback returns 0 before asking, so no search text is stored either.
    EXPECT_EQ(Commit(FindInHistory, HIST_FIND), 0);
    EXPECT_TRUE(script.titles.empty());
    EXPECT_TRUE(histSearchText.empty());
}

TEST_F(Viewer, SearchTextIsAtMost25Characters)
{
    Lines({std::string(30, 'a')});
    // The single line is also the last, so the end message comes whether or not the shortened text
    // matches; the stored length is the real check.
    EXPECT_TRUE(Search(std::string(30, 'a')));
    EXPECT_EQ(histSearchText.size(), 25u);
}

TEST_F(Viewer, ArrowKeysStopAtBothEnds)
{
    Lines({"a", "b", "c"});
    auto key = [](int code) {
        return MsgBoxEvents(histPanel, HIST_LIST, EVENT_KEYPRESS, nullptr, code, 0);
    };
    EXPECT_EQ(CurrentIndex(), 2);
    EXPECT_EQ(key(VAL_DOWN_ARROW_VKEY), 0);
    EXPECT_EQ(CurrentIndex(), 2);
    EXPECT_EQ(key(VAL_UP_ARROW_VKEY), 0);
    EXPECT_EQ(CurrentIndex(), 1);
    key(VAL_UP_ARROW_VKEY);
    EXPECT_EQ(CurrentIndex(), 0);
    EXPECT_EQ(key(VAL_UP_ARROW_VKEY), 0);
    EXPECT_EQ(CurrentIndex(), 0);
    key(VAL_DOWN_ARROW_VKEY);
    EXPECT_EQ(CurrentIndex(), 1);
    // With a modifier it is another key.
    key(VAL_DOWN_ARROW_VKEY | VAL_SHIFT_MODIFIER);
    key(VAL_UP_ARROW_VKEY | VAL_MENUKEY_MODIFIER);
    EXPECT_EQ(CurrentIndex(), 1);
    // The right key code with the wrong event must not move the selection.
    EXPECT_EQ(MsgBoxEvents(histPanel, HIST_LIST, EVENT_COMMIT, nullptr, VAL_DOWN_ARROW_VKEY, 0), 0);
    EXPECT_EQ(CurrentIndex(), 1);
}

TEST_F(Viewer, ArrowKeyPressMovesOneLine)
{
    Lines({"a", "b", "c"});
    SetCtrlIndex(histPanel, HIST_LIST, 0);
    // Sent as a control event instead of a direct callback call. Starting at 0, a press handled
    // twice would land on 2.
    FakeCtrlEvent(histPanel, HIST_LIST, EVENT_KEYPRESS, VAL_DOWN_ARROW_VKEY, 0);
    EXPECT_EQ(CurrentIndex(), 1);
    FakeCtrlEvent(histPanel, HIST_LIST, EVENT_KEYPRESS, VAL_DOWN_ARROW_VKEY, 0);
    FakeCtrlEvent(histPanel, HIST_LIST, EVENT_KEYPRESS, VAL_DOWN_ARROW_VKEY, 0);
    EXPECT_EQ(CurrentIndex(), 2);
    FakeCtrlEvent(histPanel, HIST_LIST, EVENT_KEYPRESS, VAL_UP_ARROW_VKEY, 0);
    EXPECT_EQ(CurrentIndex(), 1);
}

// Leds() lists done first and warning last. A tick inverts the LEDs whose bits are set in
// BLINK_REG and leaves the others as they are.
TEST_F(Viewer, TimerTicksToggleTheLedsWhoseBitsAreSet)
{
    auto tick = [] {
        return StatusCenterTimer(histPanel, HIST_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    };
    SetCtrlVal(histPanel, HIST_DONE_LED, 1);
    SetCtrlVal(histPanel, HIST_WARN_LED, 1);

    BLINK_REG = 0;
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(Leds(), (std::vector<int>{1, 0, 0, 1}));
    // Bit 5 belongs to none of the four LEDs, so nothing changes.
    BLINK_REG = 1 << 5;
    tick();
    EXPECT_EQ(Leds(), (std::vector<int>{1, 0, 0, 1}));

    // Done and error alternate (one on, one off); info and warning too.
    BLINK_REG = (1 << 1) | (1 << 4) | (1 << 2) | (1 << 3);
    tick();
    EXPECT_EQ(Leds(), (std::vector<int>{0, 1, 1, 0}));
    tick();
    EXPECT_EQ(Leds(), (std::vector<int>{1, 0, 0, 1}));

    BLINK_REG = 1 << 4;
    // Without EVENT_TIMER_TICK the set bit has no effect; the tick after it turns on one LED and
    // leaves the rest.
    StatusCenterTimer(histPanel, HIST_TIMER, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(Leds(), (std::vector<int>{1, 0, 0, 1}));
    tick();
    EXPECT_EQ(Leds(), (std::vector<int>{1, 0, 1, 1}));
}

TEST_F(Viewer, ShowHideAndTimer)
{
    // Starts at neither 0 nor 1, so a read that failed to fill it in could not pass for an answer.
    int visible = -1;
    EXPECT_GE(ShowHistoryPanel(), 0);
    GetPanelAttribute(histPanel, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 1);
    HideHistory(histPanel, HIST_HIDE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    GetPanelAttribute(histPanel, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(Commit(HideHistory, HIST_HIDE), 0);
    GetPanelAttribute(histPanel, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);

    // Logging goes on into the hidden list.
    SendStat(HIST_INFO, "hidden", 0, 0);
    EXPECT_EQ(ListCount(), 1);

    int enabled = -1;
    // Enabled first, so the 0 read back must come from DisableHistTimer.
    SetCtrlAttribute(histPanel, HIST_TIMER, ATTR_ENABLED, 1);
    DisableHistTimer();
    GetCtrlAttribute(histPanel, HIST_TIMER, ATTR_ENABLED, enabled);
    EXPECT_EQ(enabled, 0);
}

}  // namespace
