// SendStat against the real history panel: capacity, LEDs, blink bits,
// HIST_RESET and the error-status word.
#include "history_fixture.h"

#include "platform/utility.h"

namespace {

using namespace histtest;

// Sends events with SendStat to a loaded panel and reads back what they leave in the list, the
// four LEDs and the module's globals: histCount, BLINK_REG and the error-status word. The fixture
// resets those globals, loads a fresh panel and switches the LEDs off before each test, so a test
// starts with an empty list. Each send trims the list if it is too long, adds a line for a known
// kind and selects the last line. Expected lines come from BuildHistLine without a stamp and are
// compared after WithoutStamp, as the time of sending is not fixed.
class EventLog : public HistoryPanelTest {};

// The minute may change while the test runs, so the clock is read before and after the send and
// the line may carry either time. Year and seconds are read only because the calls return them;
// the line shows neither.
TEST_F(EventLog, LineCarriesTheDateAndTimeOfSending)
{
    HistStamp before{};
    HistStamp after{};
    int year = 0;
    int seconds = 0;
    ASSERT_EQ(GetSystemDate(before.month, before.day, year), 0);
    ASSERT_EQ(CVI_GetSystemTime(before.hour, before.minute, seconds), 0);
    SendStat(HIST_STAT, "Program started!", 0, 0);
    ASSERT_EQ(GetSystemDate(after.month, after.day, year), 0);
    ASSERT_EQ(CVI_GetSystemTime(after.hour, after.minute, seconds), 0);

    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 1u);
    const std::string a = BuildHistLine(HIST_STAT, "Program started!", 0, &before);
    const std::string b = BuildHistLine(HIST_STAT, "Program started!", 0, &after);
    EXPECT_TRUE(labels[0] == a || labels[0] == b) << labels[0];
    EXPECT_EQ(histCount, 1u);
    EXPECT_EQ(CurrentIndex(), 0);
}

TEST_F(EventLog, ListGrowsTo1001AndThenDropsTheOldest)
{
    FillList(1000);
    SendStat(HIST_STAT, "new 1", 0, 0);
    std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 1001u);
    EXPECT_EQ(labels.front(), "line 0");
    EXPECT_EQ(histCount, 1001u);

    SendStat(HIST_STAT, "new 2", 0, 0);
    labels = ListLabels();
    ASSERT_EQ(labels.size(), 1001u);
    EXPECT_EQ(labels.front(), "line 1");
    EXPECT_EQ(WithoutStamp(labels.back()), BuildHistLine(HIST_STAT, "new 2", 0, nullptr));
    EXPECT_EQ(histCount, 1001u);
    EXPECT_EQ(CurrentIndex(), 1000);
}

TEST_F(EventLog, LongerLoadedListKeepsItsLength)
{
    FillList(5000);
    for (int i = 0; i < 3; ++i)
        SendStat(HIST_INFO, "more", 0, 0);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 5000u);
    EXPECT_EQ(labels.front(), "line 3");
    EXPECT_EQ(histCount, 5000u);
}

TEST_F(EventLog, UnknownKindAddsNothingButStillTrimsAndSelects)
{
    FillList(1001);
    // Selects the first line and lights one LED, so that a moved selection and an untouched LED
    // can both be told from the starting state.
    SetCtrlIndex(histPanel, HIST_LIST, 0);
    SetCtrlVal(histPanel, HIST_WARN_LED, 1);
    for (int kind : {0, 7}) {
        SendStat(kind, "ignored", 0, 0);
        EXPECT_EQ(Leds(), (std::vector<int>{0, 0, 0, 1}));
    }
    // The first call trims 1001 to 1000; at 1000 the second leaves the list.
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 1000u);
    EXPECT_EQ(labels.front(), "line 1");
    EXPECT_EQ(labels.back(), "line 1000");
    EXPECT_EQ(histCount, 1000u);
    EXPECT_EQ(CurrentIndex(), 999);
}

// The LEDs before and after one event, and whether the event adds a line. Both vectors use the
// order of Leds().
struct LedCase {
    const char* name;
    std::vector<int> before;  // done, info, error, warning
    int kind;
    std::vector<int> after;
    bool addsLine;
};

class LedRules : public HistoryPanelTest, public testing::WithParamInterface<LedCase> {};

TEST_P(LedRules, FollowTheKind)
{
    const LedCase& c = GetParam();
    // Must stay in the order of Leds(), or the values would be set on one LED and compared with
    // another.
    const int leds[] = {HIST_DONE_LED, HIST_INFO_LED, HIST_ERR_LED, HIST_WARN_LED};
    for (int i = 0; i < 4; ++i)
        SetCtrlVal(histPanel, leds[i], c.before[static_cast<size_t>(i)]);
    SendStat(c.kind, "event", 0, 0);
    EXPECT_EQ(Leds(), c.after);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), c.addsLine ? 1u : 0u);
    if (c.addsLine) {
        EXPECT_EQ(WithoutStamp(labels[0]), BuildHistLine(c.kind, "event", 0, nullptr));
    }
}

// DONE and ERR switch each other off, INFO and WARN only switch their own LED on, STAT changes
// none and RESET clears all four. Unknown kinds change no LED and add no line.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LedRules,
    testing::Values(LedCase{"DoneAfterError", {0, 0, 1, 0}, HIST_DONE, {1, 0, 0, 0}, true},
                    LedCase{"ErrorAfterDone", {1, 0, 0, 0}, HIST_ERR, {0, 0, 1, 0}, true},
                    LedCase{"InfoSwitchesNothingOff", {1, 0, 1, 1}, HIST_INFO, {1, 1, 1, 1}, true},
                    LedCase{"WarnSwitchesNothingOff", {1, 1, 1, 0}, HIST_WARN, {1, 1, 1, 1}, true},
                    LedCase{"StatLeavesLeds", {1, 0, 1, 0}, HIST_STAT, {1, 0, 1, 0}, true},
                    LedCase{"ResetSwitchesAllOff", {1, 1, 1, 1}, HIST_RESET, {0, 0, 0, 0}, true},
                    LedCase{"KindZeroLeavesLeds", {0, 1, 0, 1}, 0, {0, 1, 0, 1}, false},
                    LedCase{"KindSevenLeavesLeds", {1, 0, 1, 0}, 7, {1, 0, 1, 0}, false}),
    [](const testing::TestParamInfo<LedCase>& p) { return std::string(p.param.name); });

TEST_F(EventLog, ResetWithEmptyTextAddsNoLine)
{
    FillList(3);
    SetCtrlIndex(histPanel, HIST_LIST, 0);
    for (int led : {HIST_DONE_LED, HIST_INFO_LED, HIST_ERR_LED, HIST_WARN_LED})
        SetCtrlVal(histPanel, led, 1);
    // Sets bits 1 to 5, the kinds from DONE to STAT. The send below passes the blink flag, yet the
    // result must be 0: a reset clears the bits and does not set its own.
    BLINK_REG = 0x3E;
    SendStat(HIST_RESET, "", 0, 1);
    EXPECT_EQ(ListCount(), 3);
    EXPECT_EQ(Leds(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(BLINK_REG, 0);
    // The selection moves from the first line to the last, although no line was added.
    EXPECT_EQ(CurrentIndex(), 2);
}

// The kind is the bit number, and bits add up until a reset. A send with flag 0 leaves them as
// they are. Kind 7 sets its bit although it adds no line, while 40 lies beyond the register and
// must change nothing.
TEST_F(EventLog, BlinkFlagSetsTheKindsBit)
{
    SendStat(HIST_WARN, "w", 0, 1);
    EXPECT_EQ(BLINK_REG, 1 << 3);
    SendStat(HIST_ERR, "e", 0, 0);
    EXPECT_EQ(BLINK_REG, 1 << 3);
    SendStat(HIST_STAT, "s", 0, 1);
    EXPECT_EQ(BLINK_REG, (1 << 3) | (1 << 5));
    SendStat(7, "none", 0, 1);
    EXPECT_EQ(BLINK_REG, (1 << 3) | (1 << 5) | (1 << 7));
    SendStat(40, "no such bit", 0, 1);
    EXPECT_EQ(BLINK_REG, (1 << 3) | (1 << 5) | (1 << 7));
    SendStat(HIST_RESET, "reset", 0, 1);
    EXPECT_EQ(BLINK_REG, 0);
}

TEST_F(EventLog, ErrorLineClearsTheErrorStatusWord)
{
    histErrStat = 5;
    EXPECT_EQ(IsHistErrStat(), 5);
    SendStat(HIST_WARN, "w", 0, 0);
    EXPECT_EQ(IsHistErrStat(), 5);
    SendStat(HIST_ERR, "e", 0, 0);
    EXPECT_EQ(IsHistErrStat(), 0);
    // Set again because the error line has just cleared the word; otherwise ClearHistErrStat would
    // have nothing to clear.
    histErrStat = 3;
    ClearHistErrStat();
    EXPECT_EQ(IsHistErrStat(), 0);
}

// The third argument is the value, shown in hex right after the text; 0 adds nothing.
TEST_F(EventLog, ValueSuffixReachesTheList)
{
    SendStat(HIST_STAT, "v", 0, 0);
    SendStat(HIST_STAT, "v", 10, 0);
    SendStat(HIST_STAT, "v", -1, 0);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(WithoutStamp(labels[0]), "\x1B"
                                       "fgFFFFFFSTAT: v");
    EXPECT_EQ(WithoutStamp(labels[1]), "\x1B"
                                       "fgFFFFFFSTAT: vA");
    EXPECT_EQ(WithoutStamp(labels[2]), "\x1B"
                                       "fgFFFFFFSTAT: vFFFFFFFF");
}

TEST_F(EventLog, NoPanelLoadedLogsNothingAndCountsNothing)
{
    DiscardPanel(histPanel);
    // Set to 0 as well as discarded: SendStat must see that there is no panel, and the fixture's
    // TearDown must not discard it again.
    histPanel = 0;
    SendStat(HIST_ERR, "lost", 0, 1);
    EXPECT_EQ(histCount, 0u);
    // The blink bit (ERR is kind 4) is set even without a panel, while the line is lost and not
    // counted.
    EXPECT_EQ(BLINK_REG, 1 << 4);
}

}  // namespace
