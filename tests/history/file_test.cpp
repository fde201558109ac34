// hist.dat: reading and the atomic save, without the panel.
#include "history/Histbuf.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include "platform/utility.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs SaveHistoryLines and ReadHistoryLines on real files, each test in a temporary folder of its
// own. A test usually writes raw bytes or saves a list of lines, then compares the bytes on disk,
// the lines read back and the names left in the folder. A read gives 0 on success and 2 when the
// file can't be opened; it ends lines at LF, CR LF or a lone CR and cuts them at 199 bytes, while
// a save ends each line in LF. Failing saves are provoked through hooks in the file layer, which
// stay set between calls, so a test that sets one has to clear it again.
std::set<std::string> Entries(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Labels that a careless reader or writer would change: colour codes, bytes above 0x7F, an empty
// line, a line exactly at the length limit, and a tab with a trailing blank that trimming would
// lose.
std::vector<std::string> SpecialLines()
{
    // The literals are split after \x1B because a hex escape takes in every hex digit that
    // follows: in one piece, the f of "fg" would become part of the escape.
    std::string longest = "12/31 23:59 \x1B"
                          "fgFF0000ERR : \x1B"
                          "fgFFFFFF";
    // The colour codes and the prefix take 36 bytes, so the filling starts with 'k' (36 % 26 = 10)
    // and adds 163 letters. As each letter depends on its position, a lost or shifted byte shows
    // up in the comparison.
    while (longest.size() < 199)
        longest += static_cast<char>('a' + longest.size() % 26);
    return {
        "3/14 09:05 \x1B"
        "fgFFFFFFSTAT: Program started!",
        "\x1B"
        "fgFFFF00INFO: \x1B"
        "fgFFFFFFGlobal unit 25\xB0"
        "C caf\xE9 \xFF\x80",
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
    // Guards the test data: one byte less and the limit is no longer reached, one more and the
    // line would be cut and could not compare equal.
    ASSERT_EQ(lines[3].size(), 199u);

    ASSERT_EQ(SaveHistoryLines(file, lines), 0);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"hist.dat"}) << "no temporary file left";
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, lines);
    EXPECT_EQ(histfile, 0) << "the close status";
}

TEST(HistoryFile, ReadsLfAndCrLfLineEnds)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    // CR LF counts as one line end, so the two pairs after "three" give a single empty line.
    // "five" has no line end and still counts as a line.
    testutil::WriteFileBytes(file, "one\r\ntwo\nthree\r\n\r\nfive");
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, (std::vector<std::string>{"one", "two", "three", "", "five"}));
}

TEST(HistoryFile, OverlongLineIsCutAndTheNextLineIsKept)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    // Of the 250 bytes the first 199 are kept. The other 51 are skipped up to the LF and must not
    // turn up as a line of their own before "next".
    testutil::WriteFileBytes(file, std::string(250, 'x') + "\nnext\n");
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, (std::vector<std::string>{std::string(199, 'x'), "next"}));
}

// A file written by another tool may end its lines in a lone CR: each is a
// line of its own, and the lines stay as they are across restarts.
TEST(HistoryFile, LoneCrEndsALineAndTheLinesSurviveRestarts)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    // Traced: the first CR ends "ends in cr", the CR LF after it ends an empty line, and the CR
    // within "mid\rdle" splits it in two. The CR right after an LF ends another empty line, since
    // only CR followed by LF forms a pair. The CR at the very end closes "last" without adding an
    // empty line.
    testutil::WriteFileBytes(file, "ends in cr\r\r\nmid\rdle\n\rstarts\nlast\r");
    const std::vector<std::string> expected{"ends in cr", "", "mid", "dle", "", "starts", "last"};
    std::vector<std::string> back;
    ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, expected);
    // The first save turns the mixed line ends into LF, so the second round starts from a file in
    // the program's own form and shows that nothing shifts any more.
    for (int restart = 0; restart < 2; ++restart) {
        ASSERT_EQ(SaveHistoryLines(file, back), 0);
        // Emptied so that the comparison can only be met by lines from this read.
        back.clear();
        ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
        EXPECT_EQ(back, expected) << "after restart " << restart + 1;
    }
}

// Old-Mac line ends: 40 lines of history, each ending in a bare CR, load as
// 40 lines and are all saved again, not as one line cut at the label limit.
TEST(HistoryFile, AFileWithCrLineEndsLoadsLineByLine)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    std::string bytes;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        lines.push_back("3/14 09:05 \x1B"
                        "fgFFFFFFSTAT: line " +
                        std::to_string(i));
        bytes += lines.back() + "\r";
    }
    testutil::WriteFileBytes(file, bytes);
    std::vector<std::string> back;
    ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, lines);
    ASSERT_EQ(SaveHistoryLines(file, back), 0);
    std::string saved;
    for (const std::string& line : lines)
        saved += line + "\n";
    // Compared as bytes, because reading the file back would accept CR ends just as well and not
    // tell which kind was written.
    EXPECT_EQ(testutil::ReadFileBytes(file), saved);
}

// A label holding a line break would come back as two lines at the next load. Each break byte
// becomes one blank, so the length stays the same, and a break at the end leaves a trailing blank
// ("tail\r" is saved as "tail ").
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

// The folder has to be missing, not just the file: a missing hist.dat in an existing folder is
// created empty and reads as no lines with status 0.
TEST(HistoryFile, MissingFolderCannotBeOpened)
{
    testutil::TempDir dir;
    std::vector<std::string> back;
    EXPECT_EQ(ReadHistoryLines(dir.file("no/such/hist.dat"), HIST_MAX_LINE, back), 2);
    EXPECT_TRUE(back.empty());
}

// One file content and the number of lines it must load as. The test checks the count and the
// length limit, not the text of the lines.
struct BadInput {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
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

// Each round holds every byte value once, since 7 is odd and so b * 7 runs through all 256
// remainders. Neighbours differ by 7 within a round (0, 7, 14, ...) and by 8 from one round to the
// next, so a CR (13) never directly precedes or follows an LF (10). That keeps the count exact:
// 128 line ends, plus the tail after the last one.
std::string AllBytes()
{
    std::string bytes;
    for (int round = 0; round < 64; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>((b * 7 + round) & 0xFF);
    return bytes;
}

// Every line ends in LF, so n is also the number of lines to expect, with no tail to add.
std::string ManyLines(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += "3/14 09:05 \x1B"
                 "fgFFFFFFSTAT: line " +
                 std::to_string(i) + "\n";
    return bytes;
}

// The NUL case passes its length, because a string built from the bare literal would stop at the
// first zero byte. Its 7 bytes make two lines, of 3 and 2 bytes. The ten-megabyte input has no
// line end at all and must come back as one line, cut to the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, HistoryFileBadInput,
    testing::Values(BadInput{"Empty", "", 0},
                    // 64 LF and 64 CR bytes (never next to each other) in
                    // 16 KiB of every byte value, then a tail without one.
                    BadInput{"Binary", AllBytes(), 129},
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
    // The length 3 is needed here too: without it the expected string would be just "a".
    EXPECT_EQ(back[0], std::string("a\0b", 3));
}

TEST(HistoryFile, SaveThatCannotCreateItsTemporaryFileKeepsTheOldFile)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, "old 1\nold 2\n");
    // As when the folder may not be written to (for root the permission
    // bits do not bite, so the file layer's seam refuses the open).
    SetFileOpenHookForTest([](std::string_view) -> int { return FILE_ERR_ACCESS_DENIED; });
    const std::vector<std::string> lines{"new"};
    // The code given by the hook must reach the caller unchanged.
    EXPECT_EQ(SaveHistoryLines(file, lines), FILE_ERR_ACCESS_DENIED);
    // Cleared before the checks, or the refusal would stay in force for later tests.
    SetFileOpenHookForTest(nullptr);
    EXPECT_EQ(testutil::ReadFileBytes(file), "old 1\nold 2\n");
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"hist.dat"});
}

// Just before the rename, hist.dat becomes a folder that is not empty: the
// rename over it fails.
void BlockTheRename(std::string_view target)
{
    const std::string path(target);
    // The plain file has to go first: create_directories throws if a file stands where it needs a
    // folder.
    fs::remove(path);
    fs::create_directories(path + "/keep");
    testutil::WriteFileBytes(path + "/keep/old", "old");
}

TEST(HistoryFile, SaveThatCannotReplaceTheFileLeavesNoTemporaryFile)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, "old\n");
    SetFileReplaceHookForTest(BlockTheRename);
    const std::vector<std::string> lines{"new"};
    // Kept in a variable so that the hook is cleared before any check runs. The exact code is left
    // open; only a negative status is required.
    const int status = SaveHistoryLines(file, lines);
    SetFileReplaceHookForTest(nullptr);
    EXPECT_LT(status, 0);
    EXPECT_EQ(testutil::ReadFileBytes(file + "/keep/old"), "old");
    // The one entry left is now the folder put there by the hook, so the temporary file was
    // removed although the rename failed.
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"hist.dat"});
}

// Here the folder stands at the target name from the start, so no hook is needed. The folder and
// its content must survive the refused save.
TEST(HistoryFile, SaveIntoAFolderIsRefusedAndLeavesNothing)
{
    testutil::TempDir dir;
    const std::string folder = dir.file("hist.dat");
    fs::create_directories(folder + "/keep");
    const std::vector<std::string> lines{"new"};
    EXPECT_LT(SaveHistoryLines(folder, lines), 0);
    EXPECT_TRUE(fs::is_directory(folder + "/keep"));
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"hist.dat"});
}

TEST(HistoryFile, SaveReplacesAStaleTemporaryFile)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    // The leftover is longer than the new content (24 bytes against 4), so if its bytes were kept,
    // the rest of them would be read back as extra lines.
    testutil::WriteFileBytes(file + ".tmp", "stale stale stale stale\n");
    const std::vector<std::string> lines{"a", "b"};
    ASSERT_EQ(SaveHistoryLines(file, lines), 0);
    std::vector<std::string> back;
    ReadHistoryLines(file, HIST_MAX_LINE, back);
    EXPECT_EQ(back, lines);
}

// A hist.dat.tmp planted as a link (by anyone who may write to the folder)
// once took the save into the file it points at.
TEST(HistoryFile, SaveNeverWritesThroughAPlantedTemporaryName)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, "old\n");
    testutil::WriteFileBytes(dir.file("victim"), "someone else's file\n");
    fs::create_symlink(dir.file("victim"), file + ".tmp");
    const std::vector<std::string> lines{"new 1", "new 2"};
    ASSERT_EQ(SaveHistoryLines(file, lines), 0);
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("victim")), "someone else's file\n");
    EXPECT_EQ(testutil::ReadFileBytes(file), "new 1\nnew 2\n");
    // The link is still there and hist.dat has the new lines, so the save went through a temporary
    // file of another name, which the listing below shows is gone as well.
    EXPECT_TRUE(fs::is_symlink(file + ".tmp"));
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"hist.dat", "hist.dat.tmp", "victim"}));
}

// A hist.dat kept elsewhere through a link stays a link, and the file it
// leads to gets the lines (it was once replaced by a plain file, the target
// left stale).
TEST(HistoryFile, SaveThroughALinkWritesTheFileItLeadsTo)
{
    testutil::TempDir dir;
    fs::create_directory(dir.file("shared"));
    const std::string real = dir.file("shared/hist.dat");
    testutil::WriteFileBytes(real, "old\n");
    const std::string file = dir.file("hist.dat");
    // The link's text is relative and counts from the folder that holds the link, not from the
    // current directory. A save that follows it has to resolve it the same way.
    fs::create_symlink("shared/hist.dat", file);
    const std::vector<std::string> lines{"new"};
    ASSERT_EQ(SaveHistoryLines(file, lines), 0);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), "shared/hist.dat");
    EXPECT_EQ(testutil::ReadFileBytes(real), "new\n");
    // Looks into the target's folder, as a temporary file made beside the real file would be left
    // there and not next to the link.
    EXPECT_EQ(Entries(dir.file("shared")), std::set<std::string>{"hist.dat"});
    std::vector<std::string> back;
    ASSERT_EQ(ReadHistoryLines(file, HIST_MAX_LINE, back), 0);
    EXPECT_EQ(back, lines);
}

// An atomic save puts a new file in the old one's place, and a new file gets default permission
// bits unless the old ones are carried over.
TEST(HistoryFile, SaveKeepsTheFilesPermissionBits)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0660)}) {
        // The trace shows the mode in decimal: 0600 appears as 384, 0640 as 416 and 0660 as 432.
        SCOPED_TRACE(static_cast<int>(mode));
        testutil::WriteFileBytes(file, "old\n");
        fs::permissions(file, mode);
        const std::vector<std::string> lines{"new"};
        ASSERT_EQ(SaveHistoryLines(file, lines), 0);
        EXPECT_EQ(fs::status(file).permissions(), mode);
        EXPECT_EQ(testutil::ReadFileBytes(file), "new\n");
    }
}

}  // namespace
