// Files that are no regular files (a FIFO, a device) are turned away at once,
// and the replacement file of a save: new, under a name no one planted,
// beside the file a link leads to, with that file's permission bits.
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Opens `path` every way the program opens files and reads a line from what
// opened. Before the special files were turned away, a FIFO held the
// read-only open (no writer), or the first read (its own write end keeps it
// from ever ending), and /dev/zero spun the read for ever, so this runs in
// a child process with an alarm clock.
void OpenEveryWayAndRead(const std::string& path)
{
    ::alarm(20);
    int refused = 0;
    for (const int access : {VAL_READ_ONLY, VAL_READ_WRITE, VAL_WRITE_ONLY}) {
        const int handle = CVI_OpenFile(path, access, VAL_OPEN_AS_IS, VAL_ASCII);
        if (handle == FILE_ERR_NOT_REGULAR) {
            ++refused;
            continue;
        }
        std::string line;
        if (handle > 0) {
            ReadLine(handle, line, 100);
            CVI_CloseFile(handle);
        }
    }
    std::string temp;
    std::string target;
    if (OpenReplacementFile(path, temp, target) == FILE_ERR_NOT_REGULAR)
        ++refused;
    std::_Exit(refused == 4 ? 0 : 1);
}

TEST(SpecialFiles, AFifoOrADeviceIsTurnedAwayAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testutil::TempDir dir;
    const std::string fifo = dir.file("hist.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(OpenEveryWayAndRead(fifo), testing::ExitedWithCode(0), "") << "a FIFO";

    const std::string zero = dir.file("zero.dat");
    fs::create_symlink("/dev/zero", zero);
    EXPECT_EXIT(OpenEveryWayAndRead(zero), testing::ExitedWithCode(0), "") << "a link to /dev/zero";

    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fs::read_symlink(zero), "/dev/zero");
    EXPECT_STREQ(GetFileErrorString(FILE_ERR_NOT_REGULAR), "Not a regular file");
}

int OpenDescriptors()
{
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(SpecialFiles, FailedOpenLeavesNoHandleBehind)
{
    // Turned-away opens must use up neither handles nor descriptors.
    testutil::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int before = OpenDescriptors();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(CVI_OpenFile(fifo, VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_ASCII),
                  FILE_ERR_NOT_REGULAR);
    EXPECT_EQ(OpenDescriptors(), before);
    const int handle = CVI_OpenFile(dir.file("plain"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(CVI_CloseFile(handle), 0);
    EXPECT_EQ(OpenDescriptors(), before);
}

// Writes "new" through a replacement of `name` and renames it into place.
int Replace(const std::string& name, std::string& temp, std::string& target)
{
    const int handle = OpenReplacementFile(name, temp, target);
    if (handle <= 0)
        return handle;
    WriteLine(handle, "new", -1);
    FlushFile(handle);
    CVI_CloseFile(handle);
    return CVI_RenameFile(temp, target);
}

TEST(Replacement, IsANewFileBesideTheTargetUnderAFreshName)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    testutil::WriteFileBytes(file, "old\n");
    // Names a save once used, planted as links to a file that must not be
    // written and as a folder.
    testutil::WriteFileBytes(dir.file("victim"), "victim\n");
    fs::create_symlink(dir.file("victim"), file + ".tmp");
    fs::create_directory(file + ".XXXXXX");

    std::set<std::string> temps;
    for (int i = 0; i < 20; ++i) {
        std::string temp;
        std::string target;
        const int handle = OpenReplacementFile(file, temp, target);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(target, file);
        EXPECT_EQ(fs::path(temp).parent_path(), fs::path(file).parent_path());
        EXPECT_EQ(fs::path(temp).filename().string().rfind("hist.dat.", 0), 0u) << temp;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp)));
        EXPECT_EQ(fs::file_size(temp), 0u);
        temps.insert(temp);
        EXPECT_EQ(CVI_CloseFile(handle), 0);
        EXPECT_EQ(CVI_DeleteFile(temp), 0);
    }
    EXPECT_EQ(temps.size(), 20u) << "every save draws a name of its own";
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("victim")), "victim\n");
    EXPECT_EQ(testutil::ReadFileBytes(file), "old\n");
    EXPECT_EQ(Entries(dir.path()),
              (std::set<std::string>{"hist.dat", "hist.dat.tmp", "hist.dat.XXXXXX", "victim"}));
}

TEST(Replacement, FollowsLinksToTheFileTheyLeadTo)
{
    struct Case {
        const char* why;
        std::vector<std::pair<std::string, std::string>> links;  // link name, what it says
        std::string real;                                        // the file saved to
        bool exists;
    };
    const Case cases[] = {
        {"absolute link", {{"hist.dat", "@/data/real.dat"}}, "data/real.dat", true},
        {"relative link", {{"hist.dat", "data/real.dat"}}, "data/real.dat", true},
        {"link to a link",
         {{"hist.dat", "data/second"}, {"data/second", "real.dat"}},
         "data/real.dat",
         true},
        {"link to a file not there yet", {{"hist.dat", "data/new.dat"}}, "data/new.dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testutil::TempDir dir;
        fs::create_directory(dir.file("data"));
        if (c.exists)
            testutil::WriteFileBytes(dir.file(c.real), "old\n");
        for (const auto& [name, says] : c.links)
            fs::create_symlink(says[0] == '@' ? dir.path() + says.substr(1) : says, dir.file(name));

        std::string temp;
        std::string target;
        ASSERT_EQ(Replace(dir.file("hist.dat"), temp, target), 0);
        EXPECT_EQ(fs::canonical(target), fs::canonical(dir.file(c.real)));
        EXPECT_EQ(testutil::ReadFileBytes(dir.file(c.real)), "new\n");
        for (const auto& [name, says] : c.links)
            EXPECT_TRUE(fs::is_symlink(dir.file(name))) << name << " is still a link";
        EXPECT_FALSE(fs::exists(temp));
    }
}

TEST(Replacement, LinksInALoopAreRefused)
{
    testutil::TempDir dir;
    fs::create_symlink("b", dir.file("hist.dat"));
    fs::create_symlink("hist.dat", dir.file("b"));
    std::string temp;
    std::string target;
    EXPECT_LT(OpenReplacementFile(dir.file("hist.dat"), temp, target), 0);
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"b", "hist.dat"}));
}

TEST(Replacement, KeepsThePermissionBitsOfTheFileItReplaces)
{
    testutil::TempDir dir;
    const std::string file = dir.file("hist.dat");
    for (const mode_t mode : {0600, 0640, 0604, 0660}) {
        SCOPED_TRACE(mode);
        testutil::WriteFileBytes(file, "old\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        std::string temp;
        std::string target;
        const int handle = OpenReplacementFile(file, temp, target);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(ModeOf(temp), mode) << "the temporary file already";
        CVI_CloseFile(handle);
        ASSERT_EQ(CVI_RenameFile(temp, target), 0);
        EXPECT_EQ(ModeOf(file), mode);
    }
    // A first save gives the file the mode of any new file.
    const mode_t old = ::umask(027);
    std::string temp;
    std::string target;
    const int status = Replace(dir.file("first.dat"), temp, target);
    ::umask(old);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ModeOf(dir.file("first.dat")), 0640);
}

}  // namespace
