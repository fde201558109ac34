// InitHistoryViewer, CloseHistory and SendTextFile with the panel.
#include "history_fixture.h"

#include "platform/userint_testing.h"
#include "platform/utility.h"

#include <filesystem>
#include <iterator>

namespace {

using namespace histtest;
namespace fs = std::filesystem;

const std::string kWhite = "\x1B"
                           "fgFFFFFF";

class Persist : public HistoryPanelTest {
protected:
    void SetUp() override
    {
        HistoryPanelTest::SetUp();
        histFileName = dir.file("hist.dat");
    }
    // CloseHistory discards the panel; the fixture must not discard it again.
    void Close()
    {
        CloseHistory();
        histPanel = 0;
    }
    // A fresh panel, as the next start loads it.
    void Restart()
    {
        const std::string name = histFileName;
        ResetHistoryState();
        histFileName = name;
        histPanel = LoadPanel(0, "history.uir", HISTPANEL);
        ASSERT_GT(histPanel, 0);
    }
    testutil::TempDir dir;
};

TEST_F(Persist, HistorySurvivesARestartByteForByte)
{
    // A missing hist.dat is created empty by the file layer.
    EXPECT_EQ(InitHistoryViewer(1, 0), 0);
    EXPECT_EQ(histCount, 0u);
    SendStat(HIST_STAT, "Program started!", 0, 0);
    SendStat(HIST_ERR, "Could not open the selected COM port.", -305, 0);
    const std::string high = kWhite + "STAT: 25\xB0"
                                      "C caf\xE9";
    InsertListItem(histPanel, HIST_LIST, -1, high, 0);
    std::string longest = "\x1B"
                          "fgFF00FFWARN: " +
                          kWhite;
    longest.resize(199, 'w');
    InsertListItem(histPanel, HIST_LIST, -1, longest, 0);
    histCount += 2;
    const std::vector<std::string> before = ListLabels();
    ASSERT_EQ(before.size(), 4u);

    Close();
    Restart();
    EXPECT_EQ(InitHistoryViewer(1, 0), 0);
    EXPECT_EQ(ListLabels(), before);
    EXPECT_EQ(histCount, 4u);
}

TEST_F(Persist, LoadAppendsAfterEarlierLinesAndStoresTheFlags)
{
    testutil::WriteFileBytes(histFileName, "a\r\nb\nc\n");
    SendStat(HIST_WARN, "Some program information could not be retrieved. Defaults will be used.",
             0, 0);
    SetCtrlAttribute(histPanel, HIST_TIMER, ATTR_ENABLED, 1);
    EXPECT_EQ(InitHistoryViewer(7, 1), 0);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 1, labels.end()),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(histCount, 4u);
    EXPECT_EQ(histSaveOnClose, 7);
    EXPECT_EQ(histfile, 0);
    int enabled = -1;
    GetCtrlAttribute(histPanel, HIST_TIMER, ATTR_ENABLED, enabled);
    EXPECT_EQ(enabled, 1) << "timer flag 1 leaves the timer alone";

    EXPECT_EQ(InitHistoryViewer(1, 0), 0);
    GetCtrlAttribute(histPanel, HIST_TIMER, ATTR_ENABLED, enabled);
    EXPECT_EQ(enabled, 0);
}

TEST_F(Persist, WithoutPanelNothingHappens)
{
    DiscardPanel(histPanel);
    histPanel = 0;
    testutil::WriteFileBytes(histFileName, "a\n");
    EXPECT_EQ(InitHistoryViewer(1, 0), 1);
    EXPECT_EQ(histSaveOnClose, 0);
    EXPECT_EQ(histCount, 0u);
    CloseHistory();
    EXPECT_EQ(testutil::ReadFileBytes(histFileName), "a\n");
}

TEST_F(Persist, UnopenableFileGivesStatusTwoAndStartUpGoesOn)
{
    histFileName = dir.file("missing/hist.dat");
    FillList(2);
    EXPECT_EQ(InitHistoryViewer(1, 0), 2);
    EXPECT_EQ(ListCount(), 2);
    EXPECT_EQ(histSaveOnClose, 1);
    int enabled = -1;
    GetCtrlAttribute(histPanel, HIST_TIMER, ATTR_ENABLED, enabled);
    EXPECT_EQ(enabled, 0);
    // The save cannot be made either; quit goes on and discards the panel.
    const int panel = histPanel;
    Close();
    int visible = 0;
    EXPECT_LT(GetPanelAttribute(panel, ATTR_VISIBLE, visible), 0);
}

TEST_F(Persist, SaveAfterEraseWritesTheNoticeAndTheNextLine)
{
    FillList(30);
    EXPECT_EQ(InitHistoryViewer(1, 0), 0);
    SetPopupHook(ConfirmErase);
    EraseHistory(histPanel, HIST_ERASE, EVENT_COMMIT, nullptr, 0, 0);
    SendStat(HIST_INFO, "Global sound ENABLED", 0, 0);
    const std::vector<std::string> labels = ListLabels();
    Close();
    EXPECT_EQ(testutil::ReadFileBytes(histFileName), labels.at(0) + "\n" + labels.at(1) + "\n");
}

TEST_F(Persist, OtherSaveFlagDeletesTheFile)
{
    testutil::WriteFileBytes(histFileName, "old\n");
    EXPECT_EQ(InitHistoryViewer(0, 0), 0);
    EXPECT_EQ(ListCount(), 1);
    Close();
    EXPECT_FALSE(fs::exists(histFileName));
}

TEST_F(Persist, QuitBeforeTheHistoryIsLoadedKeepsTheFile)
{
    // Start-up logs its warnings before the viewer loads hist.dat; a quit in
    // between must neither delete the file nor write the short list over it.
    testutil::WriteFileBytes(histFileName, "earlier run\n");
    SendStat(HIST_WARN, "Some program information could not be retrieved. Defaults will be used.",
             0, 0);
    Close();
    EXPECT_EQ(testutil::ReadFileBytes(histFileName), "earlier run\n");
}

TEST_F(Persist, FailedSaveKeepsThePreviousFile)
{
    testutil::WriteFileBytes(histFileName, "previous run\n");
    EXPECT_EQ(InitHistoryViewer(1, 0), 0);
    SendStat(HIST_STAT, "this run", 0, 0);
    SetFileOpenHookForTest([](std::string_view) -> int { return FILE_ERR_ACCESS_DENIED; });
    Close();
    SetFileOpenHookForTest(nullptr);
    EXPECT_EQ(testutil::ReadFileBytes(histFileName), "previous run\n");
}

// What the operator was told at quit, and the history line that came with
// it (read from the list at the popup, before the panel goes).
struct Told {
    std::string title;
    std::string message;
    std::string lastLine;
};
std::vector<Told> told;

int RecordPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    const std::vector<std::string> labels = ListLabels();
    told.push_back({std::string(title), std::string(message), labels.empty() ? "" : labels.back()});
    return 1;
}

// hist.dat belongs to another user: for a program not run as root the open
// fails with "access denied" (the seam stands in for the permission bits,
// which do not bite for root).
int DenyHistDat(std::string_view name)
{
    return fs::path(std::string(name)).filename() == "hist.dat" ? FILE_ERR_ACCESS_DENIED : 0;
}

TEST_F(Persist, AFileThatCouldNotBeReadIsNeverReplacedAndTheQuitSaysSoOnce)
{
    const std::string earlier = "earlier runs, line 1\nearlier runs, line 2\n";
    testutil::WriteFileBytes(histFileName, earlier);
    SetFileOpenHookForTest(DenyHistDat);
    EXPECT_EQ(InitHistoryViewer(1, 0), 2);
    EXPECT_EQ(ListCount(), 0);
    SendStat(HIST_STAT, "Program started!", 0, 0);
    SendStat(HIST_ERR, "Could not open the selected COM port.", 0, 0);
    // Whether the file can be opened by the time of the quit or not: this
    // run never saw its lines, so its own must not take their place.
    for (const bool readableAtQuit : {false, true}) {
        SCOPED_TRACE(readableAtQuit ? "readable at quit" : "still unreadable at quit");
        if (readableAtQuit) {
            Restart();
            SetFileOpenHookForTest(DenyHistDat);
            EXPECT_EQ(InitHistoryViewer(1, 0), 2);
            SetFileOpenHookForTest(nullptr);
        }
        told.clear();
        SetPopupHook(RecordPopup);
        Close();
        SetPopupHook(nullptr);
        SetFileOpenHookForTest(nullptr);

        EXPECT_EQ(testutil::ReadFileBytes(histFileName), earlier);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, "ERROR");
        const std::string expected = "Access to the file denied. The history file " + histFileName +
                                     " could not be read at start-up and was left as it is; this "
                                     "session's history was not saved.";
        EXPECT_EQ(told[0].message, expected);
        // The line is cut at the label limit (the test's file name is long).
        EXPECT_EQ(WithoutStamp(told[0].lastLine)
                      .rfind("\x1B"
                             "fgFF0000ERR : \x1B"
                             "fgFFFFFF" +
                                 expected.substr(0, 60),
                             0),
                  0u)
            << told[0].lastLine;
    }
}

TEST_F(Persist, AMissingFileIsNoReasonToKeepQuiet)
{
    // No hist.dat and no folder for it: nothing to protect, nothing to say
    // (the save fails quietly, as any failed save).
    histFileName = dir.file("missing/hist.dat");
    EXPECT_EQ(InitHistoryViewer(1, 0), 2);
    told.clear();
    SetPopupHook(RecordPopup);
    Close();
    SetPopupHook(nullptr);
    EXPECT_TRUE(told.empty());
}

TEST_F(Persist, TextFileIsAppendedAsABlock)
{
    const std::string text = dir.file("notes.txt");
    testutil::WriteFileBytes(text, "line 1\nline 2\r\nline 3\n");
    FillList(2);
    SetCtrlIndex(histPanel, HIST_LIST, 0);
    SendTextFile(HIST_STAT, text);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 2, labels.end()),
              (std::vector<std::string>{kWhite, kWhite + "line 1", "line 2", "line 3", ""}));
    EXPECT_EQ(histCount, 7u);
    EXPECT_EQ(CurrentIndex(), 6);
}

TEST_F(Persist, EmptyTextFileGivesTwoWhiteLines)
{
    const std::string text = dir.file("empty.txt");
    testutil::WriteFileBytes(text, "");
    SendTextFile(HIST_STAT, text);
    EXPECT_EQ(ListLabels(), (std::vector<std::string>{kWhite, kWhite}));
    EXPECT_EQ(histCount, 2u);
}

TEST_F(Persist, TextFileLinesAreCutAt100Characters)
{
    const std::string text = dir.file("long.txt");
    testutil::WriteFileBytes(text, std::string(150, 'q') + "\n");
    SendTextFile(HIST_STAT, text);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1], kWhite + std::string(100, 'q'));
}

TEST_F(Persist, OtherKindsOnlyTrimAndSelect)
{
    const std::string text = dir.file("notes.txt");
    testutil::WriteFileBytes(text, "x\n");
    FillList(1001);
    SetCtrlIndex(histPanel, HIST_LIST, 0);
    SendTextFile(HIST_INFO, text);
    EXPECT_EQ(ListCount(), 1000);
    EXPECT_EQ(ListLabels().front(), "line 1");
    EXPECT_EQ(histCount, 1000u);
    EXPECT_EQ(CurrentIndex(), 999);

    SendTextFile(HIST_STAT, dir.file("no such file"));
    EXPECT_EQ(ListCount(), 1000);
}

TEST_F(Persist, ThousandsOfLoadedLinesStayAtThatLength)
{
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += "old " + std::to_string(i) + "\n";
    testutil::WriteFileBytes(histFileName, bytes);
    EXPECT_EQ(InitHistoryViewer(1, 0), 0);
    EXPECT_EQ(histCount, 5000u);
    SendStat(HIST_STAT, "Program started!", 0, 0);
    EXPECT_EQ(ListCount(), 5000);
    EXPECT_EQ(ListLabels().front(), "old 1");
}

}  // namespace
