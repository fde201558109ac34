// The six persisted settings: the six-value check, reading over the panel's
// defaults with each field's own width, and writing all six at quit.
#include "tests/settings/settings_fixture.h"

#include "app/registry_settings.h"
#include "display/atsetpoint.h"
#include "platform/registry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace settingstest;

namespace {

// Compared whole, both with the popup's message and with a line of the history, so the wording and
// the final stop must match the program's text exactly.
constexpr const char* WARNING_TEXT =
    "Some program information could not be retrieved. Defaults will be used.";
// Joined directly to a status text from GetGeneralErrorString, which is why it begins with the
// stop and space that end that sentence.
constexpr const char* SAVE_TAIL = ". Some program information could not be saved.";

// A snapshot of the six settings, compared as a whole by the defaulted operator==. The member
// order matters: the tests fill it by position, in the order COM, LOGTF, CHRTT, HIST, INTRO,
// MAXIMIZE.
struct Persisted {
    unsigned comPort, logToFile, chartTime;
    int showHistory, soundEnabled, startMaximized;
    bool operator==(const Persisted&) const = default;
};

Persisted Current()
{
    // The reference only shortens the names. The return copies the six values, so a snapshot taken
    // before a read or a reset keeps what it held.
    const ProgramState& s = programState;
    return {s.comPort, s.logToFile, s.chartTime, s.showHistory, s.soundEnabled, s.startMaximized};
}

// Writes one number straight under the program's own key, past the save code and its test hook.
// The status goes back to the caller, and 0 means written.
int WriteNumber(const char* name, unsigned value)
{
    return RegWriteULong(REGKEY_HKLM, REGISTRY_KEY, name, value, 0);
}

// Six values that all differ from the panel's defaults.
void WriteSix()
{
    // An ASSERT that fails here leaves only this helper, not the test that called it; the test
    // goes on with fewer than six values and fails at its own checks.
    ASSERT_EQ(WriteNumber("COM", 7), 0);
    ASSERT_EQ(WriteNumber("LOGTF", 1), 0);
    ASSERT_EQ(WriteNumber("CHRTT", 60), 0);
    ASSERT_EQ(WriteNumber("HIST", 1), 0);
    ASSERT_EQ(WriteNumber("INTRO", 0), 0);
    ASSERT_EQ(WriteNumber("MAXIMIZE", 1), 0);
}

unsigned ReadBack(const char* name)
{
    // The start value is unlike any the tests expect, so a read that fails without setting it
    // cannot pass for a stored 0. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    unsigned value = 0xDEADBEEF;
    EXPECT_EQ(RegReadULong(REGKEY_HKLM, REGISTRY_KEY, name, value, 0), 0) << name;
    return value;
}

}  // namespace

class RegistrySettingsTest : public SettingsTest {};

// Goes through a first run in order: read with nothing stored, save at quit, read again. The state
// never leaves its defaults, so the saved values are checked against the snapshot taken at the
// start.
TEST_F(RegistrySettingsTest, NoStoreWarnsKeepsDefaultsAndQuitCreatesTheSixValues)
{
    const Persisted defaults = Current();
    EXPECT_EQ(defaults.logToFile, 0u);

    GetRegistrySettings();

    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "WARNING");
    EXPECT_EQ(Popups()[0].message, WARNING_TEXT);
    EXPECT_EQ(CountLinesWithText(WARNING_TEXT), 1);
    EXPECT_TRUE(AnyLineContains("WARN: "));
    EXPECT_EQ(Current(), defaults);

    SaveRegistrySettings();
    // Popups() has not been cleared since the read, so the one entry is still the start-up warning
    // and a second would come from the save.
    EXPECT_EQ(Popups().size(), 1u) << "saving must not complain";
    unsigned values = 0;
    // Counts the values directly under the program's key. Six is the number the next read asks
    // for, so a save that wrote one more or one fewer would bring the warning back at the next
    // start.
    ASSERT_EQ(
        RegQueryInfoOnKey(REGKEY_HKLM, REGISTRY_KEY, nullptr, &values, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(values, 6u);
    EXPECT_EQ(ReadBack("COM"), defaults.comPort);
    EXPECT_EQ(ReadBack("LOGTF"), 0u);
    EXPECT_EQ(ReadBack("CHRTT"), defaults.chartTime);
    EXPECT_EQ(ReadBack("HIST"), static_cast<unsigned>(defaults.showHistory));
    EXPECT_EQ(ReadBack("INTRO"), static_cast<unsigned>(defaults.soundEnabled));
    EXPECT_EQ(ReadBack("MAXIMIZE"), static_cast<unsigned>(defaults.startMaximized));

    // The next run reads them without a warning.
    Popups().clear();
    // Closes the circle: what the save has just written must pass the count check of the read.
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
}

TEST_F(RegistrySettingsTest, SixValuesOverrideTheDefaultsSilently)
{
    WriteSix();
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    // In member order: port 7, log 1, chart time 60, history 1, sound 0, maximized 1. The outer
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(Current(), (Persisted{7, 1, 60, 1, 0, 1}));
}

// Adds a port mapping and a value in a Maintenance subkey to the six. A count that took in deeper
// keys would come out above six, and the read would warn and keep its defaults instead of taking
// port 7.
TEST_F(RegistrySettingsTest, SubkeysDoNotCountAsValues)
{
    WriteSix();
    MapPort(3, "/dev/ttyUSB0");
    ASSERT_EQ(RegWriteString(REGKEY_HKLM, std::string(REGISTRY_KEY) + "\\Maintenance",
                             "PasswordHash", "x"),
              0);
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(programState.comPort, 7);
}

TEST_F(RegistrySettingsTest, FiveOrSevenValuesWarnAndKeepEveryDefault)
{
    // One below and one above the six, so that a check for "at least six" or "at most six" fails
    // on one of the rows.
    const std::vector<std::vector<const char*>> cases = {
        {"COM", "LOGTF", "CHRTT", "HIST", "INTRO"},
        {"COM", "LOGTF", "CHRTT", "HIST", "INTRO", "MAXIMIZE", "EXTRA"},
    };
    for (const auto& names : cases) {
        SCOPED_TRACE(names.size());
        testutil::TempDir own;
        // Each pass gets a store of its own; in a shared one the five values of the first case
        // would still be there when the second is counted.
        setenv("RX7300_SETTINGS_FILE", own.file("s.ini").c_str(), 1);
        // The reset comes first and the panel's defaults are taken over it, so the snapshot below
        // is what a fresh start would hold.
        ResetProgramState();
        TakePanelDefaults();
        const Persisted defaults = Current();
        Popups().clear();
        // Every name gets a valid number, so nothing but the count can be the reason for the
        // warning.
        for (const char* name : names)
            ASSERT_EQ(WriteNumber(name, 9), 0);
        unsigned values = 0;
        RegQueryInfoOnKey(REGKEY_HKLM, REGISTRY_KEY, nullptr, &values, nullptr, nullptr, nullptr);
        // Makes sure the store really holds five or seven values before the read is judged by
        // them.
        ASSERT_EQ(values, names.size());

        GetRegistrySettings();
        ASSERT_EQ(Popups().size(), 1u);
        EXPECT_EQ(Popups()[0].title, "WARNING");
        EXPECT_EQ(Popups()[0].message, WARNING_TEXT);
        EXPECT_EQ(Current(), defaults);
    }
    // Back to the fixture's own store, since the folder of each pass goes out of scope with it.
    setenv("RX7300_SETTINGS_FILE", storeFile().c_str(), 1);
}

// Stores numbers wider than their fields and expects the plain conversion, with neither clamping
// nor a warning. 260 is 0x104 and leaves 4 in eight bits, 0x1FF leaves 0xFF, 0x1000A leaves
// 0x000A, or 10, in sixteen, and 0xFFFFFFFF becomes -1 in a signed int.
TEST_F(RegistrySettingsTest, FieldsKeepTheLowBitsOfTheirWidth)
{
    WriteSix();
    ASSERT_EQ(WriteNumber("COM", 260), 0);
    ASSERT_EQ(WriteNumber("LOGTF", 0x1FF), 0);
    ASSERT_EQ(WriteNumber("CHRTT", 0x1000A), 0);
    ASSERT_EQ(WriteNumber("HIST", 0xFFFFFFFF), 0);
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(programState.comPort, 4);
    EXPECT_EQ(programState.logToFile, 0xFF);
    EXPECT_EQ(programState.chartTime, 10);
    EXPECT_EQ(programState.showHistory, -1);

    // The save writes the fields, not the numbers once read: the 260 in the store is replaced by
    // 4. The -1 turns back into 0xFFFFFFFF, so that value survives the round trip.
    SaveRegistrySettings();
    EXPECT_EQ(ReadBack("COM"), 4u);
    EXPECT_EQ(ReadBack("CHRTT"), 10u);
    EXPECT_EQ(ReadBack("HIST"), 0xFFFFFFFFu);
}

TEST_F(RegistrySettingsTest, ATextOrAnUnknownNameLeavesThatFieldAtItsDefault)
{
    const Persisted defaults = Current();
    WriteSix();
    // Replaces the number under the same name, so the count stays at six and the read goes ahead;
    // only the type is wrong. The text "60" is not converted, and the chart time keeps its
    // default.
    ASSERT_EQ(RegWriteString(REGKEY_HKLM, REGISTRY_KEY, "CHRTT", "60"), 0);
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(programState.chartTime, defaults.chartTime);
    EXPECT_EQ(programState.comPort, 7);
    EXPECT_EQ(programState.startMaximized, 1);

    // Six values, one of them under a name the program does not use.
    testutil::TempDir own;
    // A new store is needed because the misspelled name would be a seventh value in the first one,
    // and the count check would then warn.
    setenv("RX7300_SETTINGS_FILE", own.file("s.ini").c_str(), 1);
    ResetProgramState();
    TakePanelDefaults();
    ASSERT_EQ(WriteNumber("COM", 7), 0);
    ASSERT_EQ(WriteNumber("LOGTF", 1), 0);
    ASSERT_EQ(WriteNumber("CHRTT", 60), 0);
    ASSERT_EQ(WriteNumber("HIST", 1), 0);
    ASSERT_EQ(WriteNumber("INTRO", 0), 0);
    // Takes the place of MAXIMIZE, so the count is right and no warning comes, while the lookup of
    // the real name finds nothing and leaves the default.
    ASSERT_EQ(WriteNumber("MAXIMISE", 1), 0);
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(programState.startMaximized, defaults.startMaximized);
    EXPECT_EQ(programState.chartTime, 60);
    setenv("RX7300_SETTINGS_FILE", storeFile().c_str(), 1);
}

TEST_F(RegistrySettingsTest, ABrokenStoreWarnsAndKeepsDefaults)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A sound store with all six values. The truncated case cuts its last 20 bytes, which leaves
    // five whole value lines and a last line that ends after "MAXIM, without its closing quote.
    const std::string good =
        "[SOFTWARE\\Vantor\\RX7300 Programmer]\n\"COM\"=dword:00000007\n"
        "\"LOGTF\"=dword:00000001\n\"CHRTT\"=dword:0000003c\n\"HIST\"=dword:00000001\n"
        "\"INTRO\"=dword:00000000\n\"MAXIMIZE\"=dword:00000001\n";
    const Case cases[] = {
        {"garbage", std::string("\x01\xff\xfe garbage [[[ \"=dword:\n\0\0\0", 24)},
        {"truncated mid-line", good.substr(0, good.size() - 20)},
        {"zeros", std::string(4096, '\0')},
        {"numbers as texts", "[SOFTWARE\\Vantor\\RX7300 Programmer]\n\"COM\"=dword:zz\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one store file and one program state, so both are set anew on each pass:
        // the state here, the file by the truncating write below.
        ResetProgramState();
        TakePanelDefaults();
        const Persisted defaults = Current();
        Popups().clear();
        {
            // The block closes the stream, so the bytes have reached the file before the settings
            // are read.
            std::ofstream out(storeFile(), std::ios::binary | std::ios::trunc);
            out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        GetRegistrySettings();
        ASSERT_EQ(Popups().size(), 1u);
        EXPECT_EQ(Popups()[0].title, "WARNING");
        EXPECT_EQ(Current(), defaults);
    }
    // A directory where the file should be: unreadable as a store.
    std::remove(storeFile().c_str());
    // The file of the last case has to be removed first: a directory cannot be created where a
    // regular file stands.
    std::filesystem::create_directory(storeFile());
    Popups().clear();
    GetRegistrySettings();
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "WARNING");
}

TEST_F(RegistrySettingsTest, AllWritesFailingGiveOneMessageWithThatStatusText)
{
    // The store's folder is a regular file: nothing can be created under it,
    // whatever the user's rights.
    {
        std::ofstream(dir.file("not-a-folder")) << "x";
    }
    const std::string path = dir.file("not-a-folder") + "/settings.ini";
    setenv("RX7300_SETTINGS_FILE", path.c_str(), 1);
    // A trial write to the same path yields the status this failure gives, so the expected text is
    // not tied to one error code. It must fail, as the ASSERT below checks, or there would be no
    // reason to compare.
    const int status = RegWriteULong(REGKEY_HKLM, REGISTRY_KEY, "PROBE", 1, 0);
    ASSERT_LT(status, 0);
    const std::string reason = GetGeneralErrorString(status);
    ASSERT_FALSE(reason.empty());

    SaveRegistrySettings();
    // Six writes fail, yet the operator gets one message and the history one line.
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
    EXPECT_EQ(Popups()[0].message, reason + SAVE_TAIL);
    EXPECT_EQ(CountLinesWithText(reason + SAVE_TAIL), 1);
    EXPECT_TRUE(AnyLineContains("ERR : "));
}

namespace {

// The case in hand, set by the test before each save and read by SelectiveWrite, whose parameters
// leave no room for it. writeOrder collects the names over one save and must be cleared before the
// next.
int failingStatusFirst = 0;
const char* failingNameFirst = "";
int failingStatusSecond = 0;
const char* failingNameSecond = "";
std::vector<std::string> writeOrder;

// Stands in for the registry write during a save. A chosen name gets its chosen status and nothing
// reaches the store; any other name is really written, so that ReadBack can find it afterwards.
int SelectiveWrite(int root, std::string_view key, std::string_view name, unsigned value,
                   int bigEndian)
{
    // Noted before the outcome is decided, so that failed writes appear in the order too.
    writeOrder.emplace_back(name);
    if (name == failingNameFirst)
        return failingStatusFirst;
    if (name == failingNameSecond)
        return failingStatusSecond;
    return RegWriteULong(root, key, name, value, bigEndian);
}

}  // namespace

TEST_F(RegistrySettingsTest, OneFailingWriteStillWritesTheOthersAndReportsTheFirstFailure)
{
    struct Case {
        const char* first;
        int firstStatus;
        const char* second;
        int secondStatus;
    };
    // Where two writes fail, their statuses differ, so the message shows which was reported. With
    // LOGTF and HIST failing, LOGTF is written first and its status must win over the later one.
    const Case cases[] = {
        {"MAXIMIZE", REG_ERR_WRITE_FAILED, "", 0},
        {"LOGTF", REG_ERR_WRITE_FAILED, "HIST", REG_ERR_READ_FAILED},
        {"COM", REG_ERR_CORRUPT, "MAXIMIZE", REG_ERR_WRITE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        testutil::TempDir own;
        setenv("RX7300_SETTINGS_FILE", own.file("s.ini").c_str(), 1);
        Popups().clear();
        writeOrder.clear();
        failingNameFirst = c.first;
        failingStatusFirst = c.firstStatus;
        failingNameSecond = c.second;
        failingStatusSecond = c.secondStatus;
        SetRegistryWriteForTest(SelectiveWrite);
        programState.comPort = 5;

        SaveRegistrySettings();
        SetRegistryWriteForTest(nullptr);

        // All six names must appear even when COM, the first, fails. The fixed order is also what
        // decides which failure counts as the first.
        EXPECT_EQ(writeOrder,
                  (std::vector<std::string>{"COM", "LOGTF", "CHRTT", "HIST", "INTRO", "MAXIMIZE"}));
        ASSERT_EQ(Popups().size(), 1u);
        EXPECT_EQ(Popups()[0].title, "ERROR");
        EXPECT_EQ(Popups()[0].message,
                  std::string(GetGeneralErrorString(c.firstStatus)) + SAVE_TAIL);
        // In a store that began empty, a value whose write failed does not exist, and ReadBack
        // would report a failure of its own.
        if (std::string_view(c.first) != "COM") {
            EXPECT_EQ(ReadBack("COM"), 5u);
        }
        // Both names are looked at because MAXIMIZE is the first failure in one case and the
        // second in another.
        if (std::string_view(c.first) != "MAXIMIZE" && std::string_view(c.second) != "MAXIMIZE") {
            EXPECT_EQ(ReadBack("MAXIMIZE"), static_cast<unsigned>(programState.startMaximized));
        }
    }
    setenv("RX7300_SETTINGS_FILE", storeFile().c_str(), 1);
}

namespace {

std::string ReadStore(const std::string& path) { return testutil::ReadFileBytes(path); }

// Eight lower-case digits with leading zeros, the form in which the expected store text shows a
// dword: 60 gives 0000003c. The ninth char holds the terminating zero.
std::string Hex8(unsigned n)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", n);
    return text;
}

}  // namespace

// A hand edit that the store cannot read (dword:0x3c) is one value of
// another type: the other five settings are read, no warning, and the quit's
// save rewrites that one line and keeps the comments where they were.
TEST_F(RegistrySettingsTest, OneDamagedValueLineCostsOnlyItsOwnSetting)
{
    const Persisted defaults = Current();
    const std::string before = "# my notes: port 7 is the USB adapter\n"
                               "[SOFTWARE\\Vantor\\RX7300 Programmer]\n"
                               "\"COM\"=dword:00000007\n"
                               "; logging on since March\n"
                               "\"LOGTF\"=dword:00000001\n"
                               "\"CHRTT\"=dword:0x3c\n"
                               "\"HIST\"=dword:00000001\n"
                               "\"INTRO\"=dword:00000000\n"
                               "\"MAXIMIZE\"=dword:00000001\n"
                               "# end of my notes\n";
    testutil::WriteFileBytes(storeFile(), before);

    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    // The chart time is the default and not 60, although 0x3c would be 60: the damaged text is not
    // interpreted. The other five are those of the file.
    EXPECT_EQ(Current(), (Persisted{7, 1, defaults.chartTime, 1, 0, 1}));

    SaveRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    std::string expected = before;
    // Only the ten characters of the damaged value are exchanged. Comparing the whole file then
    // shows that both notes, the comment between the values and the line order came through the
    // save.
    expected.replace(expected.find("dword:0x3c"), 10, "dword:" + Hex8(defaults.chartTime));
    EXPECT_EQ(ReadStore(storeFile()), expected);
}

// Editors write a UTF-8 byte-order mark: it once made the header unreadable,
// so every setting fell back to its default (the port to COM1).
TEST_F(RegistrySettingsTest, AByteOrderMarkIsAcceptedAndKept)
{
    // The lines also end in CR LF, so the comparison after the save covers the line ends as well
    // as the mark.
    const std::string before =
        "\xEF\xBB\xBF[SOFTWARE\\Vantor\\RX7300 Programmer]\r\n"
        "\"COM\"=dword:00000007\r\n\"LOGTF\"=dword:00000001\r\n\"CHRTT\"=dword:0000003c\r\n"
        "\"HIST\"=dword:00000001\r\n\"INTRO\"=dword:00000000\r\n\"MAXIMIZE\"=dword:00000001\r\n";
    testutil::WriteFileBytes(storeFile(), before);
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(Current(), (Persisted{7, 1, 60, 1, 0, 1}));
    SaveRegistrySettings();
    // The values saved are the ones just read, so the file must come out byte for byte as it was.
    EXPECT_EQ(ReadStore(storeFile()), before);
}

// A store that is no text at all: warning and defaults at start-up, the file
// untouched until the quit's save, which keeps it as settings.ini.bad first.
TEST_F(RegistrySettingsTest, AStoreThatIsNotTextIsKeptAsBadBeforeTheQuitWritesItAfresh)
{
    const Persisted defaults = Current();
    std::string noise;
    // 37 is odd, so the products modulo 256 run through every byte value, twice in 512 steps: 0,
    // 37, 74 and so on. The content is the same on each run and includes zero bytes and control
    // characters.
    for (int i = 0; i < 512; ++i)
        noise += static_cast<char>((i * 37) & 0xFF);
    testutil::WriteFileBytes(storeFile(), noise);

    GetRegistrySettings();
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "WARNING");
    EXPECT_EQ(Popups()[0].message, WARNING_TEXT);
    EXPECT_EQ(Current(), defaults);
    // The read must neither repair nor move the file; the copy under .bad may appear only with the
    // save that replaces it.
    EXPECT_EQ(ReadStore(storeFile()), noise) << "start-up writes nothing";
    EXPECT_FALSE(std::filesystem::exists(storeFile() + ".bad"));

    SaveRegistrySettings();
    EXPECT_EQ(Popups().size(), 1u) << "saving must not complain";
    EXPECT_EQ(ReadStore(storeFile() + ".bad"), noise);
    // The failed read left the defaults in the program state, so these are what the new store
    // holds.
    EXPECT_EQ(ReadBack("COM"), defaults.comPort);

    Popups().clear();
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty()) << "the next run reads the new store";
}

// A store grown far beyond any settings file takes the same road as one
// that is not text: warning and defaults at start-up, kept as .bad and
// written afresh at the quit, with no complaint that it could not be saved.
TEST_F(RegistrySettingsTest, AStoreTooBigToBeOneIsKeptAsBadBeforeTheQuitWritesItAfresh)
{
    const Persisted defaults = Current();
    // Begins with a proper header and a port mapping and goes on with comment lines, so it is the
    // size and not the content that makes it unreadable as a store.
    std::string big = "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n\"COM1\"=\"/dev/pts/9\"\n";
    // Stops at the first length above 17 MiB, at most one 22-byte line beyond it.
    while (big.size() <= 17u * 1024 * 1024)
        big += "# not a settings file\n";
    testutil::WriteFileBytes(storeFile(), big);

    GetRegistrySettings();
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "WARNING");
    EXPECT_EQ(Popups()[0].message, WARNING_TEXT);
    EXPECT_EQ(Current(), defaults);

    SaveRegistrySettings();
    EXPECT_EQ(Popups().size(), 1u) << "saving must not complain: " << Popups().back().message;
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both texts of 17 MiB.
    EXPECT_TRUE(ReadStore(storeFile() + ".bad") == big);
    EXPECT_EQ(ReadBack("COM"), defaults.comPort);
    Popups().clear();
    GetRegistrySettings();
    EXPECT_TRUE(Popups().empty()) << "the next run reads the new store";
}

// Band and hold time of the at-setpoint indicator keep to their own subkey:
// the program's key still holds six values, start-up takes them back
// without the warning, and a store that never had them is left alone.
TEST_F(RegistrySettingsTest, AtSetpointSettingsLiveBesideTheSixValues)
{
    WriteSix();
    // Set outright so the first save starts from the default band and hold time; with these it
    // must not write an AtSetpoint key at all.
    SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
    SaveRegistrySettings();
    EXPECT_EQ(ReadStore(storeFile()).find("AtSetpoint"), std::string::npos);

    SetAtSetpointSettings(1.25f, 45);
    SaveRegistrySettings();
    unsigned values = 0;
    ASSERT_EQ(
        RegQueryInfoOnKey(REGKEY_HKLM, REGISTRY_KEY, nullptr, &values, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(values, 6u);

    // Overwrites the values in memory, so that 1.25 and 45 can only come back from the store.
    SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
    Popups().clear();
    GetRegistrySettings();
    EXPECT_EQ(Popups().size(), 0u);
    EXPECT_FLOAT_EQ(AtSetpointBandCelsius(), 1.25f);
    EXPECT_EQ(AtSetpointHoldSeconds(), 45);
    // Puts the defaults back, so the band and hold time set here do not carry over into a later
    // test.
    SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
}
