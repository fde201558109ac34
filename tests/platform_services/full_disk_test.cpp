// Files on a full disk: a line the system takes only in part is taken back
// off the file, so the file ends with its last whole line and takes the
// next one once there is room; and the cause a message gives is the
// system's own, not a generic input/output error.
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FullDisk, ALineIsWrittenWholeOrNotAtAllAndTheNextGoesOnAfterTheLastWholeOne)
{
    testutil::TempDir dir;
    const std::string path = dir.file("run.csv");
    const int handle = CreateNewFile(path);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(WriteLineNow(handle, "first line"), 11);
    // Room for none of the line, for part of it, and for all of it but its
    // line end.
    for (const long room : {0L, 5L, 11L}) {
        SCOPED_TRACE(room);
        ASSERT_EQ(SetFileRoomForTest(handle, room), 0);
        EXPECT_EQ(WriteLineNow(handle, "second line"), -1);
        EXPECT_EQ(GetFileErrorCause(-1), "No space left on device");
        EXPECT_EQ(testutil::ReadFileBytes(path), "first line\n");
    }
    ASSERT_EQ(SetFileRoomForTest(handle, -1), 0);
    EXPECT_EQ(WriteLineNow(handle, "second line"), 12);
    EXPECT_EQ(CVI_CloseFile(handle), 0);
    EXPECT_EQ(testutil::ReadFileBytes(path), "first line\nsecond line\n");
}

TEST(FullDisk, TheCauseIsTheSystemsOwnWords)
{
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir.file("plain"), "x");
    struct Case {
        std::string name;
        const char* cause;
    } cases[] = {
        {dir.file("missing/file"), "No such file or directory"},
        {dir.file("plain/file"), "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = CreateNewFile(c.name);
        ASSERT_LT(status, 0);
        EXPECT_EQ(GetFileErrorCause(status), c.cause);
    }
    // A status that came from no system error keeps its own text.
    const int status = CreateNewFile(dir.file("plain"));
    EXPECT_EQ(status, FILE_ERR_EXISTS);
    EXPECT_EQ(GetFileErrorCause(status), GetFileErrorString(FILE_ERR_EXISTS));
}

}  // namespace
