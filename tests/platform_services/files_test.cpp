// Files: lines go out and come back byte for byte; LF, CRLF and a lone CR
// read alike; a limit keeps the front of a long line and skips the rest;
// only regular files open; a replacement file is new, unique and keeps the
// mode of the file it replaces.
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Every line of the file, as ReadLine gives them with `limit`.
std::vector<std::string> ReadAll(const std::string& path, int limit)
{
    // Gathers the lines by calling ReadLine until it gives -2. The failed open is checked with
    // EXPECT and a plain return because gtest's ASSERT macros work only in functions that return
    // void.
    std::vector<std::string> lines;
    const int handle = CVI_OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    EXPECT_GT(handle, 0);
    if (handle <= 0)
        return lines;
    std::string line;
    // ReadLine gives the length of the line, so 0 is an empty line and goes into the list; -2
    // alone is the end of the file. Another negative value must leave the loop by the break below,
    // or a handle that keeps failing would spin here for ever.
    for (int n; (n = ReadLine(handle, line, limit)) != -2;) {
        EXPECT_GE(n, 0);
        if (n < 0)
            break;
        // The count is that of the bytes kept, not of the bytes in the file: "0123456789" read
        // with limit 4 gives n = 4 and the line "0123".
        EXPECT_EQ(static_cast<std::size_t>(n), line.size());
        lines.push_back(line);
    }
    EXPECT_EQ(ReadLine(handle, line, limit), -2);  // end of file stays the end
    EXPECT_EQ(CVI_CloseFile(handle), 0);
    return lines;
}

// Writes awkward lines through one handle, closes it, and reads them back through a second one, so
// the comparison is with what reached the file and not with what a handle still buffers.
TEST(Files, LinesRoundTripByteForByte)
{
    testutil::TempDir dir;
    const std::string path = dir.file("hist.dat");
    // The literals are split after \x1b and \xB0 because a hex escape takes every hex digit that
    // follows: "\x1bfg" would swallow the f, and "\xB0C" the C. The s suffix keeps the bytes
    // behind the embedded NUL. The last line has 199 bytes, so it fits whole within the limit of
    // 200 used below.
    const std::vector<std::string> lines = {
        "\x1b"
        "fg00FF00 12/15 10:00 Program started! \x1b"
        "fgFFFFFF 0x0",
        "",
        "Latin-1: 25\xB0"
        "C \xE9t\xE9",
        "NUL inside\0kept"s,
        std::string(199, 'x'),
    };
    const int handle = CVI_OpenFile(path, VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    ASSERT_GT(handle, 0);
    // With -1 the whole string is written, and the result counts the line end too: the empty line
    // gives 1, the one of 199 bytes gives 200.
    for (const auto& line : lines)
        EXPECT_EQ(WriteLine(handle, line, -1), static_cast<int>(line.size() + 1));
    ASSERT_EQ(CVI_CloseFile(handle), 0);

    EXPECT_EQ(ReadAll(path, 200), lines);
}

// Each case is a file's raw bytes, a limit and the lines that must come out. ReadAll also checks
// the returned lengths and that the end of the file stays the end.
TEST(Files, LineEndsAndLimits)
{
    struct Case {
        const char* why;
        std::string bytes;
        int limit;
        std::vector<std::string> lines;
    };
    // In "a\r\r\nb" the first CR ends "a", then CR LF together end an empty line, then "b" runs to
    // the end of the file. In "ab\r\n" with limit 3 there is room for one more byte, yet the CR
    // must not fill it. Limit 0 still consumes a line per call and gives it as "".
    const Case cases[] = {
        {"CRLF and LF read alike", "one\r\ntwo\nthree\r\n", 100, {"one", "two", "three"}},
        {"final line without line end", "a\nlast", 100, {"a", "last"}},
        {"empty lines", "\n\r\n\n", 100, {"", "", ""}},
        {"a limit keeps the front and skips the rest", "0123456789\nnext\n", 4, {"0123", "next"}},
        {"the limit exactly", "0123\r\nnext", 4, {"0123", "next"}},
        {"CR of a CRLF is not kept even with room", "ab\r\n", 3, {"ab"}},
        {"a lone CR ends a line", "one\rtwo\rthree", 100, {"one", "two", "three"}},
        {"a lone CR at the end of the file ends the last line", "ab\r", 10, {"ab"}},
        {"CR CR LF is an empty line between", "a\r\r\nb", 100, {"a", "", "b"}},
        {"LF CR is two line ends", "a\n\rb\n", 100, {"a", "", "b"}},
        {"a lone CR ends a cut line too", "0123456789\rnext", 4, {"0123", "next"}},
        {"limit 0 skips every line", "abc\ndef\n", 0, {"", ""}},
        {"empty file", "", 100, {}},
    };
    testutil::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("lines.txt");
        testutil::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(ReadAll(path, c.limit), c.lines) << c.why;
    }
}

// The LF is then the first byte of the next read. A reader that forgot the CR at that border would
// take the LF for a line of its own and give an empty line between the two expected ones.
TEST(Files, CrlfSplitAcrossTheReadBufferStillEndsTheLine)
{
    // The CR lands on the last byte of the first 64 KiB read.
    testutil::TempDir dir;
    const std::string path = dir.file("split.txt");
    const std::string first(65535, 'a');
    testutil::WriteFileBytes(path, first + "\r\nsecond\r\n");
    // A limit of 70000 is above the 65535 bytes of the first line, so nothing is cut and the whole
    // line is compared.
    EXPECT_EQ(ReadAll(path, 70000), (std::vector<std::string>{first, "second"}));
}

// The counterpart of the split CRLF: the byte after the border is an "s", not an LF. Looking ahead
// for the LF must not eat it, or the next line would come back as "econd".
TEST(Files, LoneCrAtTheEndOfTheReadBufferEndsTheLine)
{
    testutil::TempDir dir;
    const std::string path = dir.file("split.txt");
    const std::string first(65535, 'a');
    testutil::WriteFileBytes(path, first + "\rsecond\r\nthird");
    EXPECT_EQ(ReadAll(path, 70000), (std::vector<std::string>{first, "second", "third"}));
}

// The line of 10485760 bytes spans many 64 KiB reads. The skipping has to go on across all of them
// up to the LF, or a piece of the z's would come back as the second line instead of "after".
TEST(Files, TenMegabyteLineKeepsOnlyTheLimit)
{
    testutil::TempDir dir;
    const std::string path = dir.file("big.txt");
    testutil::WriteFileBytes(path, std::string(10 * 1024 * 1024, 'z') + "\nafter\n");
    EXPECT_EQ(ReadAll(path, 100), (std::vector<std::string>{std::string(100, 'z'), "after"}));
}

// An empty file has no line at all, so the first read gives -2 and not 0, which would stand for
// one empty line.
TEST(Files, EmptyFileIsTheEndAtOnce)
{
    testutil::TempDir dir;
    const std::string path = dir.file("empty.txt");
    testutil::WriteFileBytes(path, "");
    const int handle = CVI_OpenFile(path, VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_ASCII);
    ASSERT_GT(handle, 0);
    std::string line = "stale";
    EXPECT_EQ(ReadLine(handle, line, 100), -2);
    EXPECT_EQ(CVI_CloseFile(handle), 0);
}

// Follows one file through several opens: as it is, truncated for writing, and truncated without a
// write. Each part starts from the bytes the part before it left, so their order matters.
TEST(Files, OpenActions)
{
    testutil::TempDir dir;
    const std::string path = dir.file("f.txt");
    testutil::WriteFileBytes(path, "old\nrest of the old file\n");

    int h = CVI_OpenFile(path, VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_ASCII);
    ASSERT_GT(h, 0);
    std::string line;
    EXPECT_EQ(ReadLine(h, line, 100), 3);
    EXPECT_EQ(line, "old");
    // Writing after a buffered read goes where the reader stopped.
    WriteLine(h, "NEW", 2);
    // The write put "NE" and a line end at offset 4, right after "old\n", over the "res" of
    // "rest". Nothing is inserted or cut off, which is why "t of the old file" is still there when
    // the bytes are compared below.
    EXPECT_EQ(SetFilePtr(h, 0, VAL_START_OF_FILE), 0);
    EXPECT_EQ(ReadLine(h, line, 100), 3);
    EXPECT_EQ(ReadLine(h, line, 100), 2);
    EXPECT_EQ(line, "NE");
    // The result is the new position. Offset 4 is the start of the second line, so the next read
    // gives "NE" again.
    EXPECT_EQ(SetFilePtr(h, 4, VAL_START_OF_FILE), 4);
    EXPECT_EQ(ReadLine(h, line, 100), 2);
    EXPECT_EQ(line, "NE");
    EXPECT_EQ(FlushFile(h), 0);
    EXPECT_EQ(SetFilePtr(h, 0, 2), FILE_ERR_BAD_ARGUMENT);
    CVI_CloseFile(h);
    EXPECT_EQ(testutil::ReadFileBytes(path), "old\nNE\nt of the old file\n");

    h = CVI_OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
    ASSERT_GT(h, 0);
    EXPECT_EQ(WriteLine(h, "fresh", -1), 6);
    std::string nothing;
    EXPECT_EQ(ReadLine(h, nothing, 100), -1) << "a write-only file is not read";
    CVI_CloseFile(h);
    EXPECT_EQ(testutil::ReadFileBytes(path), "fresh\n");

    // Nothing is written through this handle: opening with VAL_TRUNCATE is enough to empty the
    // file.
    h = CVI_OpenFile(path, VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    ASSERT_GT(h, 0);
    CVI_CloseFile(h);
    EXPECT_EQ(testutil::ReadFileBytes(path), "");
    EXPECT_EQ(CVI_OpenFile(path, VAL_READ_WRITE, 1, VAL_ASCII), FILE_ERR_BAD_ARGUMENT);
}

// Failed opens give a negative code that tells the reason, while ReadLine and WriteLine on a
// handle they can't use give a plain -1.
TEST(Files, HandlesAndErrors)
{
    testutil::TempDir dir;
    const std::string missing = dir.file("missing.txt");
    EXPECT_EQ(CVI_OpenFile(missing, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), FILE_ERR_NOT_FOUND);
    // VAL_TRUNCATE creates a missing file, as for "a" and "b" below, but not the folders above it.
    EXPECT_EQ(CVI_OpenFile(dir.file("no/such/dir.txt"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII),
              FILE_ERR_NOT_FOUND);
    EXPECT_EQ(CVI_OpenFile(dir.path(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII),
              FILE_ERR_ACCESS_DENIED);
    EXPECT_EQ(CVI_OpenFile(dir.file("x"), 9, VAL_TRUNCATE, VAL_ASCII), FILE_ERR_BAD_ARGUMENT);

    const int a = CVI_OpenFile(dir.file("a"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    const int b = CVI_OpenFile(dir.file("b"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    // The two closes must follow each other directly. Free handle numbers are given out again, so
    // an open in between could get the number of a, and the second close would then hit that file.
    EXPECT_EQ(CVI_CloseFile(a), 0);
    EXPECT_EQ(CVI_CloseFile(a), FILE_ERR_BAD_HANDLE);
    std::string line;
    // It is -1 and not -2, so a closed handle can't be mistaken for the end of a file.
    EXPECT_EQ(ReadLine(a, line, 10), -1);
    EXPECT_EQ(WriteLine(a, "x", -1), -1);
    EXPECT_EQ(CVI_CloseFile(b), 0);

    const int readOnly = CVI_OpenFile(dir.file("a"), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    ASSERT_GT(readOnly, 0);
    EXPECT_EQ(WriteLine(readOnly, "x", -1), -1);
    CVI_CloseFile(readOnly);

    EXPECT_STRNE(GetFileErrorString(FILE_ERR_NOT_FOUND),
                 GetFileErrorString(FILE_ERR_ACCESS_DENIED));
    EXPECT_STREQ(GetFileErrorString(-999), "Unknown file error (-999)");
}

// Walks one path through attributes, replacement by rename and deletion; the later steps need the
// file the earlier ones leave.
TEST(Files, AttributesDeleteAndRename)
{
    namespace fs = std::filesystem;
    testutil::TempDir dir;
    const std::string path = dir.file("hist.dat");
    testutil::WriteFileBytes(path, "x\n");

    // Hidden, system and archive have no meaning here and change nothing.
    const auto before = fs::status(path).permissions();
    EXPECT_EQ(SetFileAttrs(path, -1, 1, 1, 1), 0);
    EXPECT_EQ(fs::status(path).permissions(), before);
    EXPECT_EQ(testutil::ReadFileBytes(path), "x\n");
    // A missing file is still an error, although the call changes nothing on a file that is there.
    EXPECT_EQ(SetFileAttrs(dir.file("missing"), -1, -1, 1, -1), FILE_ERR_NOT_FOUND);

    const std::string other = dir.file("other");
    testutil::WriteFileBytes(other, "new\n");
    EXPECT_EQ(CVI_RenameFile(other, path), 0);  // replaces the target
    EXPECT_EQ(testutil::ReadFileBytes(path), "new\n");
    EXPECT_FALSE(fs::exists(other));

    EXPECT_EQ(CVI_DeleteFile(path), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(CVI_DeleteFile(path), FILE_ERR_NOT_FOUND);
}

}  // namespace
