// hist.dat: reading and the atomic save, without the panel.
#include "history/Histbuf.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> SpecialLines()
{
    std::string longest = "12/31 23:59 \x1B" "fgFF0000ERR : \x1B" "fgFFFFFF";
    while (longest.size() < 199)
        longest += static_cast<char>('a' + longest.size() % 26);
    return {
        "3/14 09:05 \x1B" "fgFFFFFFSTAT: Program started!",
        "\x1B" "fgFFFF00INFO: \x1B" "fgFFFFFFGlobal unit 25\xB0" "C caf\xE9 \xFF\x80",
        "",
        longest,
        "tab\there and a trailing blank ",
    };
}

TEST(HistoryFile, SavedLinesReadBackByteForByte)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    const std::vector<std::string> lines = SpecialLines();
    ASSERT_EQ(lines[3].size(), 199u);

    ASSERT_EQ(SaveHistoryLines(file, lines), 0);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, lines);
    EXPECT_EQ(histfile, 0) << "the close status";
}

TEST(HistoryFile, ReadsLfAndCrLfLineEnds)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, "one\r\ntwo\nthree\r\n\r\nfive");
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, (std::vector<std::string>{"one", "two", "three", "", "five"}));
}

TEST(HistoryFile, OverlongLineIsCutAndTheNextLineIsKept)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, std::string(250, 'x') + "\nnext\n");
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, (std::vector<std::string>{std::string(199, 'x'), "next"}));
}

// A lone CR is data to the file layer. Kept in a label it would be shown as a
// break, and one that ends a label would be taken for half of a CR LF line
// end at the next load: the label would change across a restart.
TEST(HistoryFile, LoneCrInsideALineBecomesABlankAndSurvivesRestarts)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, "ends in cr\r\r\nmid\rdle\n\rstarts\nlast\r");
    const std::vector<std::string> expected{"ends in cr ", "mid dle", " starts", "last "};
    std::vector<std::string> back;
    ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, expected);
    for (int restart = 0; restart < 2; ++restart) {
        ASSERT_EQ(SaveHistoryLines(file, back), 0);
        back.clear();
        ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
        EXPECT_EQ(back, expected) << "after restart " << restart + 1;
    }
}

TEST(HistoryFile, LineBreakInsideALabelIsSavedAsABlank)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    const std::vector<std::string> lines{"two\nlines", "cr\rinside", "tail\r", "next"};
    ASSERT_EQ(SaveHistoryLines(file, lines), 0);
    EXPECT_EQ(testutil::ReadFileBytes(file), "two lines\ncr inside\ntail \nnext\n");
    std::vector<std::string> back;
    ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, (std::vector<std::string>{"two lines", "cr inside", "tail ", "next"}));
}

TEST(HistoryFile, MissingFolderCannotBeOpened)
{
    testutil::TempDir dir;
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(dir.file("no/such/hist.dat"), HIST_MAX_LINE, back), 2);
    EXPECT_TRUE(back.empty());
}

struct BadInput {
    const char* name;
    std::string bytes;
    size_t lines;
};

class HistoryFileBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(HistoryFileBadInput, LoadsWithoutHarm)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, GetParam().bytes);
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back.size(), GetParam().lines);
    for (const std::string& line : back)
        EXPECT_LE(line.size(), 199u);
}

std::string AllBytes()
{
    std::string bytes;
    for (int round = 0; round < 64; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>((b * 7 + round) & 0xFF);
    return bytes;
}

std::string ManyLines(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += "3/14 09:05 \x1B" "fgFFFFFFSTAT: line " + std::to_string(i) + "\n";
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HistoryFileBadInput,
    testing::Values(BadInput{"Empty", "", 0},
                    // 64 LF bytes in 16 KiB of every byte value, then a tail without one.
                    BadInput{"Binary", AllBytes(), 65},
                    BadInput{"NulBytes", std::string("a\0b\n\0\0\n", 7), 2},
                    BadInput{"TenMegabyteLine", std::string(10 * 1024 * 1024, 'z'), 1},
                    BadInput{"HundredThousandLines", ManyLines(100000), 100000},
                    BadInput{"NoFinalLineEnd", "first\nlast", 2}),
    [](const testing::TestParamInfo<BadInput>& p) { return std::string(p.param.name); });

TEST(HistoryFile, NulBytesAreKeptInTheLine)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, std::string("a\0b\n", 4));
    std::vector<std::string> back;
    ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], std::string("a\0b", 3));
}

TEST(HistoryFile, SaveThatCannotCreateItsTemporaryFileKeepsTheOldFile)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, "old 1\nold 2\n");
    // A folder where the temporary file would go: no one, root included,
    // can open it for writing.
    fs::create_directories(file + ".tmp/inside");
    const std::vector<std::string> lines{"new"};
    EXPECT_LT(SaveHistoryLines(file, lines), 0);
    EXPECT_EQ(testutil::ReadFileBytes(file), "old 1\nold 2\n");
    EXPECT_TRUE(fs::is_directory(file + ".tmp/inside"));
}

TEST(HistoryFile, SaveThatCannotReplaceTheFileLeavesNoTemporaryFile)
{
    testutil::TempDir dir;
    // hist.dat is a folder that is not empty: the rename over it fails.
    const std::string file = dir.file("hist.dat");
    fs::create_directories(file + "/keep");
    testutil::WriteFileBytes(file + "/keep/old", "old");
    const std::vector<std::string> lines{"new"};
    EXPECT_LT(SaveHistoryLines(file, lines), 0);
    EXPECT_EQ(testutil::ReadFileBytes(file + "/keep/old"), "old");
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST(HistoryFile, SaveReplacesAStaleTemporaryFile)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file + ".tmp", "stale stale stale stale\n");
    const std::vector<std::string> lines{"a", "b"};
    ASSERT_EQ(SaveHistoryLines(file, lines), 0);
    std::vector<std::string> back;
    ReadHistoryLines(file, HIST_MAX_LINE, back);
    EXPECT_EQ(back, lines);
}

}  // namespace
