// Settings store: one text file, named by RX7300_SETTINGS_FILE in these tests.
#include "platform/registry.h"
#include "platform/registry/settings_file.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

using namespace std::string_literals;

constexpr const char* kKey = "SOFTWARE\\Vantor\\RX7300 Programmer";

std::string ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteRaw(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.file("settings.ini");
        setenv("RX7300_SETTINGS_FILE", path_.c_str(), 1);
    }
    void TearDown() override { unsetenv("RX7300_SETTINGS_FILE"); }

    int Count(const char* key, unsigned& subkeys, unsigned& values)
    {
        return RegQueryInfoOnKey(REGKEY_HKLM, key, &subkeys, &values, nullptr, nullptr, nullptr);
    }

    testutil::TempDir dir_;
    std::string path_;
};

TEST_F(Registry, NoFileMeansNoKey)
{
    unsigned subkeys = 99, values = 99, value = 1234;
    EXPECT_EQ(RegistryFilePath(), path_);
    EXPECT_EQ(Count(kKey, subkeys, values), REG_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", value, 0), REG_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(value, 1234u);
}

TEST_F(Registry, WriteCreatesTheKeyAndCountsOnlyItsOwnValues)
{
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 260, 0), 0);
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "CHRTT", 10, 0), 0);
    ASSERT_EQ(RegWriteString(REGKEY_HKLM, std::string(kKey) + "\\Ports", "COM1", "/dev/ttyUSB0"), 0);
    ASSERT_EQ(RegWriteString(REGKEY_HKLM, std::string(kKey) + "\\Ports", "COM2", "/dev/ttyS1"), 0);
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, std::string(kKey) + "\\Deeper\\Still", "X", 1, 0), 0);
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 260, 0), 0);  // rewriting adds nothing

    unsigned subkeys = 0, values = 0;
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(subkeys, 2u);  // Ports and Deeper; Still is below Deeper
    // A key that only exists through a key below it.
    ASSERT_EQ(Count("SOFTWARE\\Vantor", subkeys, values), 0);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(subkeys, 1u);

    unsigned com = 0;
    ASSERT_EQ(RegReadULong(REGKEY_HKCU, kKey, "COM", com, 0), 0);  // every root is the same store
    EXPECT_EQ(com, 260u);
    EXPECT_EQ(com & 0xFFu, 4u);
    std::string port;
    ASSERT_EQ(RegReadString(REGKEY_HKLM, std::string(kKey) + "\\Ports", "com1", port), 0);
    EXPECT_EQ(port, "/dev/ttyUSB0");
}

TEST_F(Registry, ReadLeavesTheOutputAloneWhenItCannotStoreANumber)
{
    ASSERT_EQ(RegWriteString(REGKEY_HKLM, kKey, "CHRTT", "ten"), 0);
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 1, 0), 0);
    struct Case {
        const char* key;
        const char* name;
        int status;
    };
    const Case cases[] = {
        {kKey, "CHRTT", REG_ERR_WRONG_TYPE},
        {kKey, "MAXIMIZE", REG_ERR_VALUE_NOT_FOUND},
        {"SOFTWARE\\Elsewhere", "COM", REG_ERR_KEY_NOT_FOUND},
    };
    for (const auto& c : cases) {
        unsigned value = 77;
        EXPECT_EQ(RegReadULong(REGKEY_HKLM, c.key, c.name, value, 0), c.status) << c.name;
        EXPECT_EQ(value, 77u) << c.name;
    }
    std::string text = "kept";
    EXPECT_EQ(RegReadString(REGKEY_HKLM, kKey, "COM", text), REG_ERR_WRONG_TYPE);
    EXPECT_EQ(text, "kept");
}

TEST_F(Registry, FullRangeNumbersAndAwkwardTextsRoundTrip)
{
    const unsigned numbers[] = {0u, 1u, 260u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (unsigned n : numbers) {
        ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "N", n, 0), 0);
        unsigned back = 0;
        ASSERT_EQ(RegReadULong(REGKEY_HKLM, kKey, "N", back, 0), 0);
        EXPECT_EQ(back, n);
    }
    const std::string texts[] = {"", "quote \" and backslash \\", "line\nbreak\r\ttab", "caf\xE9 \x1b[0m",
                                 std::string("nul\0inside", 10), "#not a comment", "[not a section]"};
    for (const auto& t : texts) {
        ASSERT_EQ(RegWriteString(REGKEY_HKLM, kKey, "T", t), 0);
        std::string back;
        ASSERT_EQ(RegReadString(REGKEY_HKLM, kKey, "T", back), 0);
        EXPECT_EQ(back, t);
    }
    unsigned subkeys = 0, values = 0;
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    EXPECT_EQ(values, 2u);
}

TEST_F(Registry, HandEditedFileWithJunkStillReadsItsGoodLines)
{
    WriteRaw(path_,
             "# edited by hand\n"
             "\"COM\"=dword:00000002\n"  // before any section: not filed anywhere
             "[SOFTWARE\\Vantor\\RX7300 Programmer]\r\n"
             "  \"COM\" = dword:00000003  \r\n"
             "\"LOGTF\"=dword:xyz\n"
             "\"CHRTT\"=dword:123456789\n"
             "garbage line \xFF\xFE\x00\x01 here\n"
             "\"HIST\"=\"unterminated\n"
             "\"INTRO\"=dword:0000000A\n"
             "[broken section\n"
             "\"MAXIMIZE\"=dword:00000001\n"
             "[software\\vantor\\rx7300 programmer]\n"
             "\"maximize\"=dword:00000005\n"s);
    unsigned subkeys = 0, values = 0;
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    EXPECT_EQ(values, 3u);  // COM, INTRO and (through the second header) MAXIMIZE
    unsigned com = 0, intro = 0, maximize = 0, logtf = 9;
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", com, 0), 0);
    EXPECT_EQ(com, 3u);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "INTRO", intro, 0), 0);
    EXPECT_EQ(intro, 10u);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "MAXIMIZE", maximize, 0), 0);
    EXPECT_EQ(maximize, 5u);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "LOGTF", logtf, 0), REG_ERR_VALUE_NOT_FOUND);
    EXPECT_EQ(logtf, 9u);

    // A write keeps the good values and drops the junk.
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "LOGTF", 0, 0), 0);
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    EXPECT_EQ(values, 4u);
    EXPECT_EQ(ReadRaw(path_).find("garbage"), std::string::npos);
}

TEST_F(Registry, UnusableFilesAreNoKeyAndAreNotOverwritten)
{
    // Binary noise parses to nothing; a directory cannot be read at all.
    WriteRaw(path_, std::string("\x00\x01\x02\xFF[\n\"", 7));
    unsigned subkeys = 0, values = 0;
    EXPECT_EQ(Count(kKey, subkeys, values), REG_ERR_KEY_NOT_FOUND);

    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(Count(kKey, subkeys, values), REG_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 1, 0), REG_ERR_READ_FAILED);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST_F(Registry, FailedWriteLeavesTheOldFileIntact)
{
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 1, 0), 0);
    const std::string before = ReadRaw(path_);

    // A read-only store is refused, even for a user whose rights would
    // override the permission bits.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 2, 0), REG_ERR_WRITE_FAILED);
    EXPECT_EQ(ReadRaw(path_), before);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);

    // No temporary file is left behind either.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    // A store whose folder cannot exist (its parent is a plain file).
    const std::string blocker = dir_.file("blocker");
    WriteRaw(blocker, "a file, not a folder");
    const std::string impossible = blocker + "/settings.ini";
    setenv("RX7300_SETTINGS_FILE", impossible.c_str(), 1);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 2, 0), REG_ERR_WRITE_FAILED);
    EXPECT_EQ(ReadRaw(blocker), "a file, not a folder");
    setenv("RX7300_SETTINGS_FILE", path_.c_str(), 1);

    unsigned com = 0;
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", com, 0), 0);
    EXPECT_EQ(com, 1u);
}

TEST_F(Registry, WriteCreatesTheFoldersOfTheStore)
{
    const std::string nested = dir_.file("config/rx7300-programmer/settings.ini");
    setenv("RX7300_SETTINGS_FILE", nested.c_str(), 1);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 3, 0), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(nested));
}

TEST(RegistryPath, FollowsTheEnvironment)
{
    struct Case {
        const char* override;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/s.ini", "/cfg", "/home/u", "/x/s.ini"},
        {nullptr, "/cfg", "/home/u", "/cfg/rx7300-programmer/settings.ini"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/rx7300-programmer/settings.ini"},
        {nullptr, "relative", "/home/u", "/home/u/.config/rx7300-programmer/settings.ini"},
        {"", "", "/home/u", "/home/u/.config/rx7300-programmer/settings.ini"},
    };
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = savedXdg != nullptr ? savedXdg : "";
    const auto set = [](const char* name, const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        set("RX7300_SETTINGS_FILE", c.override);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(RegistryFilePath(), c.expected);
    }
    unsetenv("RX7300_SETTINGS_FILE");
    set("XDG_CONFIG_HOME", savedXdg != nullptr ? xdg.c_str() : nullptr);
    set("HOME", savedHome != nullptr ? home.c_str() : nullptr);
}

TEST(RegistryErrors, OwnTextsForOwnCodes)
{
    const int codes[] = {REG_ERR_KEY_NOT_FOUND, REG_ERR_VALUE_NOT_FOUND, REG_ERR_WRONG_TYPE,
                         REG_ERR_READ_FAILED,   REG_ERR_WRITE_FAILED,    REG_ERR_CORRUPT};
    for (int code : codes) {
        const std::string text = GetGeneralErrorString(code);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << code;
    }
    EXPECT_STREQ(GetGeneralErrorString(-4242), "Unknown error (-4242)");
}

TEST(SettingsParser, SurvivesArbitraryBytesAndRoundTripsWhatItKeeps)
{
    std::mt19937 random(7300);
    const std::string alphabet = "[]\"=\\:#;dword0123456789abcdefxX \t\r\n\x00\xFF"s;
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i) {
            input.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                              : alphabet[random() % alphabet.size()]);
        }
        const rtsvc::SettingsModel model = rtsvc::ParseSettings(input);
        const std::string text = rtsvc::FormatSettings(model);
        // What the parser kept is written so that it reads back the same.
        EXPECT_EQ(rtsvc::FormatSettings(rtsvc::ParseSettings(text)), text);
    }
}

}  // namespace
