// Settings store: one text file, named by RX7300_SETTINGS_FILE in these tests.
#include "platform/registry.h"
#include "platform/registry/settings_file.h"
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// The key path without its root, which the calls take as a separate argument. Backslashes separate
// the levels, so appending "\\Ports" names a key below it.
constexpr const char* kKey = "SOFTWARE\\Vantor\\RX7300 Programmer";

// Gives each test a store of its own: gtest makes a new fixture object per test, and with it a new
// folder. The settings file is only named here, not created, so a test starts without a store
// unless it writes one.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.file("settings.ini");
        setenv("RX7300_SETTINGS_FILE", path_.c_str(), 1);
    }
    // The variable belongs to the whole process. Left set, it would point later tests at a folder
    // that goes away with this fixture.
    void TearDown() override { unsetenv("RX7300_SETTINGS_FILE"); }

    // Gives the status of the query and fills in the numbers of direct subkeys and of own values.
    // The other three results aren't needed and are passed as null.
    int Count(const char* key, unsigned& subkeys, unsigned& values)
    {
        return RegQueryInfoOnKey(REGKEY_HKLM, key, &subkeys, &values, nullptr, nullptr, nullptr);
    }

    testutil::TempDir dir_;
    std::string path_;
};

TEST_F(Registry, NoFileMeansNoKey)
{
    // Values no query here would give, so an output touched by a failed read shows.
    unsigned subkeys = 99, values = 99, value = 1234;
    EXPECT_EQ(RegistryFilePath(), path_);
    EXPECT_EQ(Count(kKey, subkeys, values), REG_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", value, 0), REG_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(value, 1234u);
}

// The counts take in one level only: COM and CHRTT are the key's own two values, while COM1, COM2
// and X belong to keys below it.
TEST_F(Registry, WriteCreatesTheKeyAndCountsOnlyItsOwnValues)
{
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 260, 0), 0);
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "CHRTT", 10, 0), 0);
    ASSERT_EQ(RegWriteString(REGKEY_HKLM, std::string(kKey) + "\\Ports", "COM1", "/dev/ttyUSB0"),
              0);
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
    // 260 is 0x104, so its low byte is 4. The full number has to be stored for both this and the
    // bits above it to survive.
    EXPECT_EQ(com & 0xFFu, 4u);
    std::string port;
    // Written as "COM1" and asked for as "com1": names are matched without regard to case.
    ASSERT_EQ(RegReadString(REGKEY_HKLM, std::string(kKey) + "\\Ports", "com1", port), 0);
    EXPECT_EQ(port, "/dev/ttyUSB0");
}

TEST_F(Registry, ReadLeavesTheOutputAloneWhenItCannotStoreANumber)
{
    // A text under CHRTT and a number under COM let both wrong-type directions be tried: the text
    // read as a number in the table, the number read as a text after it.
    ASSERT_EQ(RegWriteString(REGKEY_HKLM, kKey, "CHRTT", "ten"), 0);
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 1, 0), 0);
    struct Case {
        const char* key;
        const char* name;
        int status;
    };
    // The three ways a read can miss have separate codes: the value has another type, the key has
    // no such value, or there is no such key.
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
    // The last two numbers don't fit a signed 32-bit integer and would come back changed or be
    // refused if the text were read as one.
    const unsigned numbers[] = {0u, 1u, 260u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (unsigned n : numbers) {
        ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "N", n, 0), 0);
        unsigned back = 0;
        ASSERT_EQ(RegReadULong(REGKEY_HKLM, kKey, "N", back, 0), 0);
        EXPECT_EQ(back, n);
    }
    // Each text holds something the file format itself uses or can't hold raw in a line: quotes,
    // backslashes, line ends, a NUL, and the openings of a comment and of a section. The explicit
    // length 10 keeps the part behind the NUL, 3 + 1 + 6 bytes.
    const std::string texts[] = {"",
                                 "quote \" and backslash \\",
                                 "line\nbreak\r\ttab",
                                 "caf\xE9 \x1b[0m",
                                 std::string("nul\0inside", 10),
                                 "#not a comment",
                                 "[not a section]"};
    for (const auto& t : texts) {
        ASSERT_EQ(RegWriteString(REGKEY_HKLM, kKey, "T", t), 0);
        std::string back;
        ASSERT_EQ(RegReadString(REGKEY_HKLM, kKey, "T", back), 0);
        EXPECT_EQ(back, t);
    }
    unsigned subkeys = 0, values = 0;
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    // N and T were rewritten in every turn, so there are two values and not one per write.
    EXPECT_EQ(values, 2u);
}

TEST_F(Registry, HandEditedFileWithJunkStillReadsItsGoodLines)
{
    // The good lines differ in spacing, case and line ends, and the bad ones stand between them,
    // so a reader that gave up at the first bad line would miss INTRO and the second section.
    // INTRO's 0000000A is hexadecimal and reads as 10.
    const std::string before = "# edited by hand\n"
                               "\"COM\"=dword:00000002\n"  // before any section: not filed anywhere
                               "[SOFTWARE\\Vantor\\RX7300 Programmer]\r\n"
                               "  \"COM\" = dword:00000003  \r\n"
                               "\"LOGTF\"=dword:xyz\n"
                               "\"CHRTT\"=dword:123456789\n"
                               "garbage line \xFF\xFE here\n"
                               "\"HIST\"=\"unterminated\n"
                               "\"INTRO\"=dword:0000000A\n"
                               "[broken section\n"
                               "\"MAXIMIZE\"=dword:00000001\n"
                               "[software\\vantor\\rx7300 programmer]\n"
                               "\"maximize\"=dword:00000005\n"s;
    testutil::WriteFileBytes(path_, before);
    unsigned subkeys = 0, values = 0;
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    // COM, INTRO, (through the second header) MAXIMIZE, and LOGTF, CHRTT and
    // HIST as values of a form this store does not read.
    EXPECT_EQ(values, 6u);
    unsigned com = 0, intro = 0, maximize = 0;
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", com, 0), 0);
    EXPECT_EQ(com, 3u);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "INTRO", intro, 0), 0);
    EXPECT_EQ(intro, 10u);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "MAXIMIZE", maximize, 0), 0);
    EXPECT_EQ(maximize, 5u);
    // A value in a form that can't be read is there all the same: it gives the wrong-type code and
    // not the not-found one, whether a number or a text is asked for.
    for (const char* name : {"LOGTF", "CHRTT", "HIST"}) {
        unsigned number = 9;
        std::string text = "kept";
        EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, name, number, 0), REG_ERR_WRONG_TYPE) << name;
        EXPECT_EQ(number, 9u) << name;
        EXPECT_EQ(RegReadString(REGKEY_HKLM, kKey, name, text), REG_ERR_WRONG_TYPE) << name;
        EXPECT_EQ(text, "kept") << name;
    }

    // A write changes the one line of its value, in place, and nothing else.
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "LOGTF", 0, 0), 0);
    std::string expected = before;
    // 17 is the length of the old line without its line end. Everything around it, junk lines
    // included, has to come back byte for byte, and the count stays 6 because LOGTF was already
    // one of the six.
    expected.replace(expected.find("\"LOGTF\"=dword:xyz"), 17, "\"LOGTF\"=dword:00000000");
    EXPECT_EQ(testutil::ReadFileBytes(path_), expected);
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    EXPECT_EQ(values, 6u);
    // The value of a name given twice is the later line, and that is the
    // one rewritten.
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "MAXIMIZE", 1, 0), 0);
    // rfind picks the later of the two lines, and 25 is the length of that text. The new line
    // takes the spelling of the name from the write, so "maximize" becomes "MAXIMIZE".
    expected.replace(expected.rfind("\"maximize\"=dword:00000005"), 25,
                     "\"MAXIMIZE\"=dword:00000001");
    EXPECT_EQ(testutil::ReadFileBytes(path_), expected);
}

// Works on the model in memory without a store file: parse a text, set one number, format it again
// and compare the whole text.
TEST(SettingsParser, AChangeRewritesOneLineOrAddsOneWhereItBelongs)
{
    struct Case {
        const char* why;
        std::string before;
        const char* key;
        const char* name;
        std::uint32_t number;
        std::string after;
    };
    const std::string k = "[SOFTWARE\\Vantor\\RX7300 Programmer]";
    // In the first case the complete line is made anew: the name becomes "com" as given, 0x3c
    // becomes 00000007 and the remark behind it goes, while the CR LF and the lines around it
    // stay. A new value goes right behind the last value of its section, ahead of blank lines and
    // comments that may belong to the next one.
    const Case cases[] = {
        {"an existing value, in place, keeping its CR LF",
         "; top\r\n" + k + "\r\n\"COM\"=dword:0x3c ; hand\r\n# end\r\n", kKey, "com", 7,
         "; top\r\n" + k + "\r\n\"com\"=dword:00000007\r\n# end\r\n"},
        {"a new value after the last one of its section, before the next section's comment",
         k + "\n\"A\"=dword:00000001\n\n# ports follow\n[Other]\n\"B\"=\"b\"\n", kKey, "C", 2,
         k + "\n\"A\"=dword:00000001\n\"C\"=dword:00000002\n\n# ports "
             "follow\n[Other]\n\"B\"=\"b\"\n"},
        {"a new value in a section without values", "# x\n" + k + "\n# nothing yet\n", kKey, "C", 2,
         "# x\n" + k + "\n\"C\"=dword:00000002\n# nothing yet\n"},
        {"a new key at the end, after a blank line, the last line ended first",
         "# mine\n[Other]\n\"B\"=\"b\"", kKey, "COM", 1,
         "# mine\n[Other]\n\"B\"=\"b\"\n\n" + k + "\n\"COM\"=dword:00000001\n"},
        {"a new key in a CR LF file", "# mine\r\n", kKey, "COM", 1,
         "# mine\r\n\r\n" + k + "\r\n\"COM\"=dword:00000001\r\n"},
        {"a section given twice gets the new value in its later part",
         k + "\n\"A\"=dword:00000001\n[Other]\n" + k + "\n\"B\"=dword:00000002\n# tail\n", kKey,
         "C", 3,
         k + "\n\"A\"=dword:00000001\n[Other]\n" + k +
             "\n\"B\"=dword:00000002\n\"C\"=dword:00000003\n# tail\n"},
        {"behind a byte-order mark", "\xEF\xBB\xBF" + k + "\n\"COM\"=dword:00000004\n", kKey, "COM",
         5, "\xEF\xBB\xBF" + k + "\n\"COM\"=dword:00000005\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        rtsvc::SettingsModel model = rtsvc::ParseSettings(c.before);
        // Checked before the change, so a difference found afterwards comes from SetValue and not
        // from the parsing.
        EXPECT_EQ(rtsvc::FormatSettings(model), c.before);
        rtsvc::SetValue(model, c.key,
                        rtsvc::SettingValue{c.name, rtsvc::SettingType::Number, c.number, {}});
        EXPECT_EQ(rtsvc::FormatSettings(model), c.after);
        // The model must answer with the new number as well as print it, or a reader of the same
        // model would see the old value.
        const rtsvc::SettingKey* key = rtsvc::FindKey(model, c.key);
        ASSERT_NE(key, nullptr);
        const rtsvc::SettingValue* value = rtsvc::FindValue(*key, c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, rtsvc::SettingType::Number);
        EXPECT_EQ(value->number, c.number);
    }
    // A new store opens with a comment that says how to edit it.
    rtsvc::SettingsModel fresh;
    rtsvc::SetValue(fresh, kKey, rtsvc::SettingValue{"COM", rtsvc::SettingType::Number, 1, {}});
    const std::string text = rtsvc::FormatSettings(fresh);
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the comment. The two line ends searched for next show that a blank line parts it from the
    // section.
    EXPECT_EQ(text.rfind("# RX7300 Programmer settings.", 0), 0u) << text;
    EXPECT_NE(text.find("\n\n" + k + "\n\"COM\"=dword:00000001\n"), std::string::npos) << text;
}

// Were the mark taken as part of the line, that line would not begin with "[" and the first
// section, with its values, would be lost.
TEST(SettingsParser, AByteOrderMarkIsNotPartOfTheFirstLine)
{
    const std::string text =
        "\xEF\xBB\xBF[SOFTWARE\\Vantor\\RX7300 Programmer]\r\n\"COM\"=dword:00000003\r\n";
    const rtsvc::SettingsModel model = rtsvc::ParseSettings(text);
    const rtsvc::SettingKey* key = rtsvc::FindKey(model, kKey);
    ASSERT_NE(key, nullptr);
    // Fatal, because the next line uses the first element.
    ASSERT_EQ(key->values.size(), 1u);
    EXPECT_EQ(key->values[0].number, 3u);
    // Only at the very start: elsewhere the bytes are a line's own.
    const rtsvc::SettingsModel later =
        rtsvc::ParseSettings("# x\n\xEF\xBB\xBF[K]\n\"A\"=dword:1\n");
    // Here the three bytes stand before "[K]" on the second line, so that line is no section
    // header and the key K doesn't exist.
    EXPECT_EQ(rtsvc::FindKey(later, "K"), nullptr);
}

// What marks a file as no text in these cases is a NUL byte, and one is enough. Bytes above 127
// pass whether or not they form valid UTF-8, as the lone \xE9 shows. The s suffix is what keeps
// the NULs in the literals.
TEST(SettingsParser, TextOrNot)
{
    EXPECT_TRUE(rtsvc::IsSettingsText(""));
    EXPECT_TRUE(rtsvc::IsSettingsText("\xEF\xBB\xBF# caf\xC3\xA9 caf\xE9\t\r\n\f\v"));
    EXPECT_FALSE(rtsvc::IsSettingsText("[K]\n\"A\"=dword:1\n\0"s));
    EXPECT_FALSE(rtsvc::IsSettingsText("\xFF\xFE[\0K\0]\0"s));  // UTF-16
    EXPECT_FALSE(rtsvc::IsSettingsText(std::string(4096, '\0')));
    // A stray control byte is one line's business, not the file's.
    EXPECT_TRUE(rtsvc::IsSettingsText("[K]\n\x01\x1b[0m\n"));
}

// Two kinds of unusable store with different results: damaged content reads as REG_ERR_CORRUPT,
// while a folder reads as a missing key and refuses a write with REG_ERR_READ_FAILED.
TEST_F(Registry, UnusableFilesAreNoKeyAndAreNotOverwritten)
{
    // Binary noise is a damaged store; a directory cannot be read at all.
    const std::string noise("\x00\x01\x02\xFF[\n\"", 7);
    testutil::WriteFileBytes(path_, noise);
    unsigned subkeys = 0, values = 0, value = 77;
    EXPECT_EQ(Count(kKey, subkeys, values), REG_ERR_CORRUPT);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", value, 0), REG_ERR_CORRUPT);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(testutil::ReadFileBytes(path_), noise) << "reading changes nothing";

    // The file has to go first, as a folder can't be created under a name that is taken.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(Count(kKey, subkeys, values), REG_ERR_KEY_NOT_FOUND);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 1, 0), REG_ERR_READ_FAILED);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
}

// A write to a damaged store succeeds: the old bytes go to a file of the same name with ".bad"
// added, and the store begins anew with just the value written.
TEST_F(Registry, ADamagedStoreIsKeptBesideItBeforeItIsWrittenAfresh)
{
    const std::string noise = "\xFF\xFE[\0S\0]\0\n\0\"\0C\0O\0M\0\"\0"s;
    testutil::WriteFileBytes(path_, noise);
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 4, 0), 0);
    EXPECT_EQ(testutil::ReadFileBytes(path_ + ".bad"), noise);
    // The copy may hold whatever the store held, so it gets owner-only rights like the store.
    EXPECT_EQ(std::filesystem::status(path_ + ".bad").permissions(), std::filesystem::perms(0600));
    unsigned subkeys = 0, values = 0, com = 0;
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    // Just the COM of this write; nothing is picked out of the damaged bytes.
    EXPECT_EQ(values, 1u);
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", com, 0), 0);
    EXPECT_EQ(com, 4u);
    // Later writes find a text store and leave the copy as it is.
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "LOGTF", 0, 0), 0);
    EXPECT_EQ(testutil::ReadFileBytes(path_ + ".bad"), noise);
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    EXPECT_EQ(values, 2u);
}

// A text file far bigger than any store (a log written over it, say) is as
// damaged as binary noise: it reads as CORRUPT, never as a missing store
// (whose defaults would quietly stand in for the port map), and the first
// write keeps all of it as .bad before it starts the store afresh.
TEST_F(Registry, AStoreTooBigToBeOneIsDamagedNotMissing)
{
    // The text opens with a valid section and value, and the padding is made of comment lines, so
    // its size is the one thing that makes this store damaged.
    std::string big = std::string("[") + kKey + "\\Ports]\n\"COM1\"=\"/dev/ttyUSB0\"\n";
    while (big.size() <= 17u * 1024 * 1024)
        big += "# a line of a file that is no settings file at all\n";
    testutil::WriteFileBytes(path_, big);
    unsigned subkeys = 0, values = 0, value = 77;
    EXPECT_EQ(Count(kKey, subkeys, values), REG_ERR_CORRUPT);
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", value, 0), REG_ERR_CORRUPT);
    EXPECT_EQ(value, 77u);
    std::string device = "untouched";
    // COM1 stands in the file in good form, yet the read must say CORRUPT and leave the output
    // alone, so that a caller can tell it from a port that was never set.
    EXPECT_EQ(RegReadString(REGKEY_HKLM, std::string(kKey) + "\\Ports", "COM1", device),
              REG_ERR_CORRUPT);
    EXPECT_EQ(device, "untouched");

    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 4, 0), 0);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts of over 17 MiB on a
    // failure.
    EXPECT_TRUE(testutil::ReadFileBytes(path_ + ".bad") == big) << "the copy is not whole";
    EXPECT_EQ(std::filesystem::status(path_ + ".bad").permissions(), std::filesystem::perms(0600));
    ASSERT_EQ(Count(kKey, subkeys, values), 0);
    EXPECT_EQ(values, 1u);
    EXPECT_LT(std::filesystem::file_size(path_), 4096u);
}

// Tries two writes that must fail, one refused by the file's mode and one by its path, and then
// reads the value written before them.
TEST_F(Registry, FailedWriteLeavesTheOldFileIntact)
{
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 1, 0), 0);
    const std::string before = testutil::ReadFileBytes(path_);

    // A read-only store is refused, even for a user whose rights would
    // override the permission bits.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 2, 0), REG_ERR_WRITE_FAILED);
    EXPECT_EQ(testutil::ReadFileBytes(path_), before);
    // Gives the owner full rights again once the refused write has been checked.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);

    // No temporary file is left behind either.
    int entries = 0;
    // Counts the entries before the blocker file is made below. The store itself must be the only
    // one, so a temporary file left over would make it 2.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    // A store whose folder cannot exist (its parent is a plain file).
    const std::string blocker = dir_.file("blocker");
    testutil::WriteFileBytes(blocker, "a file, not a folder");
    // A path through a plain file can't be created, whatever rights the user has.
    const std::string impossible = blocker + "/settings.ini";
    setenv("RX7300_SETTINGS_FILE", impossible.c_str(), 1);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 2, 0), REG_ERR_WRITE_FAILED);
    EXPECT_EQ(testutil::ReadFileBytes(blocker), "a file, not a folder");
    // Points back at the first store, or the read below would look for COM at the impossible path.
    setenv("RX7300_SETTINGS_FILE", path_.c_str(), 1);

    unsigned com = 0;
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", com, 0), 0);
    EXPECT_EQ(com, 1u);
}

// Stands outside the tests because the hook that fills it is a plain function which gets nothing
// but the target's path. The test clears it before use.
std::vector<std::filesystem::perms> tempModes;

// Runs as the file replace hook, while the temporary file lies beside its target, and records the
// mode of each such file.
void RecordTemporaryModes(std::string_view target)
{
    namespace fs = std::filesystem;
    const fs::path store{std::string(target)};
    for (const auto& e : fs::directory_iterator(store.parent_path())) {
        const std::string name = e.path().filename().string();
        // The added dot leaves out the store itself: "settings.ini" doesn't begin with
        // "settings.ini.", a temporary name made from it does.
        if (name.rfind(store.filename().string() + ".", 0) == 0)
            tempModes.push_back(e.status().permissions());
    }
}

// The store holds the maintenance password's hash: no one but its owner may
// read it, not even for the moment its temporary file exists, whatever the
// umask.
TEST_F(Registry, TheStoreAndItsTemporaryFileAreReadableByTheOwnerOnly)
{
    namespace fs = std::filesystem;
    // With a umask of 0 no permission bit is taken away by the system, so 0600 can only come from
    // the mode the code asks for.
    const mode_t umaskBefore = ::umask(0);
    tempModes.clear();
    SetFileReplaceHookForTest(RecordTemporaryModes);
    // The results are kept and asserted after the hook and the umask are put back. An ASSERT here
    // would return at once on a failure and leave both changed for the tests that follow.
    const int first = RegWriteString(REGKEY_HKLM, std::string(kKey) + "\\Maintenance",
                                     "PasswordHash", "$argon2id$x");
    const fs::perms created = fs::status(path_).permissions();
    const int second = RegWriteULong(REGKEY_HKLM, kKey, "COM", 2, 0);
    SetFileReplaceHookForTest(nullptr);
    ::umask(umaskBefore);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 0);
    EXPECT_EQ(created, fs::perms(0600));
    EXPECT_EQ(fs::status(path_).permissions(), fs::perms(0600)) << "kept on a rewrite";
    // One entry for each of the two writes. An empty list would mean the hook saw no temporary
    // file and had checked nothing.
    EXPECT_EQ(tempModes, (std::vector<fs::perms>{fs::perms(0600), fs::perms(0600)}));
}

// Whoever made the store readable by others (a script's umask, an editor, a
// copy), once it holds the hash the next write takes that away; bits chosen
// for a store without it are kept. The hash written into such a store is
// the write that does it.
TEST_F(Registry, AStoreThatHoldsTheHashIsOwnerOnlyAfterTheNextWrite)
{
    namespace fs = std::filesystem;
    const std::string ports = std::string("[") + kKey + "\\Ports]\n\"COM1\"=\"/dev/pts/3\"\n";
    const std::string hash =
        std::string("[") + kKey + "\\Maintenance]\n\"PasswordHash\"=\"$argon2id$x\"\n";
    struct Case {
        const char* name;
        std::string before;
        fs::perms mode;
        bool writeHash;  // the write is the hash's own (the password tool's)
        fs::perms after;
    };
    // With the hash in the store, the bits of group and others go and the owner's stay: 0644 and
    // 0640 become 0600, 0755 becomes 0700. Without it the mode is kept, even 0660.
    const Case cases[] = {
        {"no hash, readable by all", ports, fs::perms(0644), false, fs::perms(0644)},
        {"no hash, group may write", ports, fs::perms(0660), false, fs::perms(0660)},
        {"hash, readable by all", ports + hash, fs::perms(0644), false, fs::perms(0600)},
        {"hash, group may read", ports + hash, fs::perms(0640), false, fs::perms(0600)},
        {"hash, owner may run it", hash, fs::perms(0755), false, fs::perms(0700)},
        {"the hash written into a store readable by all", ports, fs::perms(0644), true,
         fs::perms(0600)},
    };
    for (const Case& c : cases) {
        testutil::WriteFileBytes(path_, c.before);
        // Set after the bytes are written, so the case doesn't depend on the umask or on the mode
        // the file kept from the case before.
        fs::permissions(path_, c.mode);
        const int status = c.writeHash
                               ? RegWriteString(REGKEY_HKLM, std::string(kKey) + "\\Maintenance",
                                                "PasswordHash", "$argon2id$y")
                               : RegWriteULong(REGKEY_HKLM, kKey, "COM", 3, 0);
        ASSERT_EQ(status, 0) << c.name;
        EXPECT_EQ(fs::status(path_).permissions(), c.after) << c.name;
    }
}

// The temporary file has to be put over the file the link leads to. Renamed over the link's own
// path, it would turn the link into a plain file and leave the linked one behind.
TEST_F(Registry, AStoreThatIsALinkIsWrittenWhereItLeads)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir_.file("dotfiles"));
    // The file the link leads to is not there yet.
    fs::create_symlink("dotfiles/settings.ini", path_);
    // The link's target is relative, so it counts from the folder the link is in and not from the
    // working directory. That folder exists and the file doesn't, so this write has to create it
    // there.
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 5, 0), 0);
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_TRUE(fs::is_regular_file(dir_.file("dotfiles/settings.ini")));
    // The second write meets an existing target, which is the other way the link could get
    // replaced.
    ASSERT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "LOGTF", 1, 0), 0);
    EXPECT_TRUE(fs::is_symlink(path_));
    unsigned com = 0;
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, kKey, "COM", com, 0), 0);
    EXPECT_EQ(com, 5u);
}

// A FIFO where the store should be once held the first read of the store
// (and with it start-up) until someone wrote to it.
TEST_F(Registry, AFifoInTheStoresPlaceIsNoStoreAndDoesNotBlock)
{
    // Opening a FIFO for reading normally waits until a writer opens it, and no one does here.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // Runs on a thread of its own so that a blocked read shows as a timeout instead of hanging the
    // test.
    auto query = std::async(std::launch::async, [this] {
        unsigned subkeys = 0, values = 0;
        return Count(kKey, subkeys, values);
    });
    if (query.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open go (a writer arrives and leaves) before failing.
        const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        query.wait();
        FAIL() << "reading the store waited for a writer";
    }
    EXPECT_EQ(query.get(), REG_ERR_KEY_NOT_FOUND);
    // The write is refused as well, so the FIFO isn't replaced by a store file.
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 1, 0), REG_ERR_READ_FAILED);
    EXPECT_TRUE(std::filesystem::is_fifo(path_));
}

// Both folders, "config" and "rx7300-programmer", are missing, so a write that made just the last
// one would fail.
TEST_F(Registry, WriteCreatesTheFoldersOfTheStore)
{
    const std::string nested = dir_.file("config/rx7300-programmer/settings.ini");
    setenv("RX7300_SETTINGS_FILE", nested.c_str(), 1);
    EXPECT_EQ(RegWriteULong(REGKEY_HKLM, kKey, "COM", 3, 0), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(nested));
}

// The order is RX7300_SETTINGS_FILE, then XDG_CONFIG_HOME, then .config under HOME. A relative
// XDG_CONFIG_HOME is passed over, and an empty variable counts as one that isn't set.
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
    // The values are copied into strings because a later setenv may make the pointers from getenv
    // invalid. After that the pointers serve only to tell an unset variable from an empty one.
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = savedXdg != nullptr ? savedXdg : "";
    // Null removes the variable, while "" sets it to an empty text; the cases need both.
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
    // HOME and XDG_CONFIG_HOME go back to what they were, or later code in this process would look
    // in "/home/u".
    unsetenv("RX7300_SETTINGS_FILE");
    set("XDG_CONFIG_HOME", savedXdg != nullptr ? xdg.c_str() : nullptr);
    set("HOME", savedHome != nullptr ? home.c_str() : nullptr);
}

// A code without a text of its own falls back to "Unknown error" with the number, so finding
// "Unknown" in one of the listed codes' texts means its entry is missing.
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

// Feeds the parser random texts: besides surviving them, it has to give back each one unchanged,
// whether or not a line made sense to it.
TEST(SettingsParser, SurvivesArbitraryBytesAndRoundTripsWhatItKeeps)
{
    // The seed is fixed and the standard defines the numbers mt19937 gives, so a failing round
    // comes again on the next run.
    std::mt19937 random(7300);
    // Mostly characters that mean something in the format, so the random texts get past the first
    // check of a line often enough. The s suffix keeps the NUL and the \xFF behind it.
    const std::string alphabet = "[]\"=\\:#;dword0123456789abcdefxX \t\r\n\x00\xFF"s;
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i) {
            // About one byte in four can be anything from 0 to 255; the others come from the
            // alphabet. The length is 0 to 199, so the empty text is among the possible inputs.
            input.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                              : alphabet[random() % alphabet.size()]);
        }
        const rtsvc::SettingsModel model = rtsvc::ParseSettings(input);
        // The parser keeps the text as it is, so a rewrite loses nothing.
        EXPECT_EQ(rtsvc::FormatSettings(model), input);
    }
}

}  // namespace
