// The run's data file on a full disk: the file keeps its whole lines and no
// torn one, the recording alarm and one popup name the system's cause and
// the file, lines go in again when space returns after a comment line that
// says what was lost, and a run that ends inside the gap says so.
#include "tests/common/sim_fixture.h"

#include "monitor/recording_alarm.h"
#include "monitor/runlog.h"
#include "platform/utility.h"

#include <sstream>

namespace linktest {
namespace {

class RunLogFullDisk : public LinkTest {
protected:
    testutil::TempDir runs;
    testutil::ScopedEnv runsEnv{"RX7300_RUNS_DIR", runs.path()};
};

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(testutil::ReadFileBytes(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int PopupsWith(std::string_view text)
{
    int n = 0;
    for (const SeenPopup& p : Popups())
        n += p.message.find(text) != std::string::npos ? 1 : 0;
    return n;
}

constexpr const char* kNoSpace = "No space left on device";

TEST_F(RunLogFullDisk, LinesStopWholeAreMarkedAndGoOnWhenSpaceReturns)
{
    ASSERT_EQ(StartRunLog("6200-A1", 1, "/dev/pts/9"), 0);
    const std::string path = RunLogPath();
    LogRunReading(30.0f, 25.5f, 1);
    LogRunReading(30.0f, 25.7f, 1);
    const std::string before = testutil::ReadFileBytes(path);
    EXPECT_EQ(RecordingAlarmText(), "");

    // Room for part of a line: the disk fills in the middle of one.
    ASSERT_EQ(SetRunLogRoomForTest(12), 0);
    for (int i = 0; i < 3; ++i)
        LogRunReading(30.0f, 26.0f + static_cast<float>(i), 1);
    EXPECT_EQ(testutil::ReadFileBytes(path), before);
    const std::string alarm = RecordingAlarmText();
    EXPECT_NE(alarm.find(kNoSpace), std::string::npos) << alarm;
    EXPECT_NE(alarm.find(path), std::string::npos) << alarm;
    EXPECT_EQ(PopupsWith(kNoSpace), 1);
    EXPECT_EQ(PopupsWith(path), 1);
    EXPECT_EQ(HistoryLinesWith(kNoSpace), 1);

    ASSERT_EQ(SetRunLogRoomForTest(-1), 0);
    LogRunReading(30.0f, 29.5f, 1);
    EXPECT_EQ(RecordingAlarmText(), "");
    EndRunLog();

    const std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(lines.size(), 6u) << testutil::ReadFileBytes(path);
    // Everything written before the gap stays byte for byte.
    EXPECT_EQ(testutil::ReadFileBytes(path).substr(0, before.size()), before);
    const std::string& comment = lines[4];
    EXPECT_EQ(comment.rfind("# not recorded: 3 readings from ", 0), 0u) << comment;
    EXPECT_NE(comment.find(std::string("(") + kNoSpace + ")"), std::string::npos) << comment;
    // From the first lost reading to the last: after the line before the
    // gap and not after the one that follows it (same time zone, so the
    // texts compare as times).
    const std::string from = comment.substr(32, 29);
    const std::string to = comment.substr(32 + 29 + 4, 29);
    EXPECT_EQ(comment.substr(32 + 29, 4), " to ");
    EXPECT_GE(from, lines[3].substr(0, 29));
    EXPECT_LE(from, to);
    EXPECT_LE(to, lines[5].substr(0, 29));
    EXPECT_NE(lines[5].find(",29.5,C"), std::string::npos) << lines[5];
    EXPECT_EQ(HistoryLinesWith("Recording resumed in " + path + "; 3 readings from " + from), 1);
    EXPECT_EQ(PopupsWith(kNoSpace), 1);
}

TEST_F(RunLogFullDisk, ARunThatEndsInTheGapSaysWhatWasNotRecorded)
{
    ASSERT_EQ(StartRunLog("6200-A1", 1, "/dev/pts/9"), 0);
    const std::string path = RunLogPath();
    LogRunReading(30.0f, 25.5f, 1);
    ASSERT_EQ(SetRunLogRoomForTest(0), 0);
    LogRunReading(30.0f, 25.6f, 1);
    EndRunLog();
    EXPECT_EQ(FileLines(path).size(), 3u);
    EXPECT_EQ(HistoryLinesWith("took no lines; 1 reading at "), 1);
    EXPECT_NE(RecordingAlarmText().find("RUN FILE INCOMPLETE"), std::string::npos);
    // The next run starts with a file that takes lines, and no alarm.
    ASSERT_EQ(StartRunLog("6200-A1", 1, "/dev/pts/9"), 0);
    EXPECT_EQ(RecordingAlarmText(), "");
    EndRunLog();
}

}  // namespace
}  // namespace linktest
