// The serial run-time and the framed exchange against the simulated
// controller on a real pseudo-terminal.
#include "tests/common/sim_fixture.h"

#include "link/commands.h"
#include "link/serial.h"
#include "platform/rs232.h"
#include "platform/utility.h"
#include "platform/userint_testing.h"

#include <fcntl.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <random>
#include <set>
#include <thread>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace linktest {
namespace {

using SerialTest = LinkTest;

std::string PopupText(int code)
{
    return GetRS232ErrorString(code);
}

TEST_F(SerialTest, EveryFrameReachesTheControllerByteForByte)
{
    struct Case {
        int index;
        int value;
        float setValue;
        uint8_t celsius;
        std::string bytes;
    };
    const Case cases[] = {
        {CMD_READ_SV, 0, 0.0f, 1, "\x23\x30\x31\x52\x30\x31\x0D"},
        {CMD_READ_PV, 0, 0.0f, 1, "\x23\x30\x31\x52\x30\x30\x0D"},
        {CMD_IDENTIFY, 0, 0.0f, 1, "\x23\x30\x31\x3F\x39\x0D"},
        {CMD_WRITE_SETPOINT, 0, 25.0f, 1, "#01E01 025.0C\r"},
        {CMD_WRITE_SETPOINT, 0, -5.0f, 1, "#01E01-005.0C\r"},
        {CMD_WRITE_SETPOINT, 0, -10.0f, 1, "#01E01-010.0C\r"},
        {CMD_WRITE_SETPOINT, 0, 0.0f, 1, "#01E01 000.0C\r"},
        {CMD_WRITE_SETPOINT, 0, 100.0f, 1, "#01E01 100.0C\r"},
        {CMD_WRITE_SETPOINT, 0, 212.0f, 0, "#01E01 212.0F\r"},
        {CMD_WRITE_SETPOINT, 0, 14.0f, 0, "#01E01 014.0F\r"},
        {CMD_SET_UNIT, 0, 25.0f, 1, "#01E01 077.0F\r"},
        {CMD_SET_UNIT, 0, -10.0f, 1, "#01E01 014.0F\r"},
        {CMD_SET_UNIT, 0, 125.0f, 1, "#01E01 257.0F\r"},
        {CMD_SET_UNIT, 1, 77.0f, 0, "#01E01 025.0C\r"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        programState.setValue = c.setValue;
        programState.controllerSetValue = c.setValue;
        programState.tempUnit = c.celsius;
        ASSERT_EQ(SendControllerCommand(c.index, c.value), 1) << c.bytes;
        ASSERT_EQ(ReadControllerReply(), 1) << c.bytes;
        expected.push_back(c.bytes);
        // Indices without a frame put nothing between two real frames.
        for (const int none : {0, static_cast<int>(CMD_SET_DECIMAL), 4, 5, 8, 10})
            EXPECT_EQ(SendControllerCommand(none, 1), 0);
    }
    EXPECT_EQ(sim->Frames(), expected);
    EXPECT_TRUE(Popups().empty());
}

struct ReplyCase {
    const char* name;
    std::string reply;   // what the controller sends (sim escapes)
    int result;
    std::string text;    // replyBuffer's reply characters on success
};

TEST_F(SerialTest, ReadComReplyEdgeCases)
{
    const std::string a49(49, 'A');
    const std::string a50(50, 'A');
    const ReplyCase cases[] = {
        {"plain", "#01R01= 025.0C\\r", 13, "01R01= 025.0C"},
        {"four stray bytes", "abcd#01R01= 025.0C\\r", 13, "01R01= 025.0C"},
        {"five stray bytes", "abcde#01R01= 025.0C\\r", RS232_ERR_FRAMING, ""},
        {"CR as the 50th byte", "#" + a49 + "\\r", 49, a49},
        {"50 bytes without CR", "#" + a50 + "\\r", RS232_ERR_FRAMING, ""},
        {"empty reply", "#\\r", 0, ""},
        {"a stray CR before the start", "\\r#1\\r", 1, "1"},
    };
    for (const ReplyCase& c : cases) {
        Popups().clear();
        const int errorLines = HistoryLinesWith(PopupText(RS232_ERR_FRAMING));
        sim->Command("reply " + c.reply);
        ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1) << c.name;
        const int n = ReadComReply(REPLY_BUFFER_SIZE);
        EXPECT_EQ(n, c.result) << c.name;
        if (c.result >= 0) {
            EXPECT_TRUE(Popups().empty()) << c.name;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(replyBuffer), static_cast<size_t>(std::max(n, 0))), c.text) << c.name;
            if (n >= 0 && n < REPLY_BUFFER_SIZE) {
                EXPECT_EQ(replyBuffer[n], '\r') << c.name;
                for (int i = n + 1; i < REPLY_BUFFER_SIZE; ++i)
                    EXPECT_EQ(replyBuffer[i], 0xFF) << c.name << " at " << i;
            }
        } else {
            ASSERT_EQ(Popups().size(), 1u) << c.name;
            EXPECT_EQ(Popups()[0].title, "ERROR");
            EXPECT_EQ(Popups()[0].message, PopupText(RS232_ERR_FRAMING));
            EXPECT_EQ(HistoryLinesWith(PopupText(RS232_ERR_FRAMING)), errorLines + 1) << c.name;
        }
        // Whatever a rejected reply left on the line goes with the next
        // command's flush.
    }
}

TEST_F(SerialTest, ThirteenCharacterReplyLeavesCarriageReturnAndFill)
{
    sim->Command("reply #01R00= 023.4C\\r");
    ASSERT_EQ(SendControllerCommand(CMD_READ_PV, 0), 1);
    ASSERT_EQ(ReadComReply(REPLY_BUFFER_SIZE), 13);
    const std::string expected = std::string("01R00= 023.4C\r") + std::string(36, '\xFF');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replyBuffer), REPLY_BUFFER_SIZE), expected);
}

TEST_F(SerialTest, EmptyReplyIsAFailedExchangeWithoutMessage)
{
    sim->Command("fault empty");
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadControllerReply(), 0);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(SerialTest, StaleBytesAreFlushedBeforeACommand)
{
    sim->Command("inject #01R01= 099.0C\r");
    testutil::PumpEvents(150);  // let them land in the input queue
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    ASSERT_EQ(ReadComReply(REPLY_BUFFER_SIZE), 13);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replyBuffer), 13), "01R01= 025.0C");
}

TEST_F(SerialTest, SilentControllerTimesOutWithItsText)
{
    sim->Command("fault silence 1");
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    const double start = Timer();
    EXPECT_EQ(ReadComReply(REPLY_BUFFER_SIZE), 0);
    EXPECT_GE(Timer() - start, 2.9);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
    EXPECT_EQ(Popups()[0].message, PopupText(RS232_ERR_TIMEOUT));
    EXPECT_EQ(HistoryLinesWith(PopupText(RS232_ERR_TIMEOUT)), 1);
}

TEST_F(SerialTest, MissingPortIsReportedAndLeftClosed)
{
    testutil::TempDir dir;
    MapPort(2, dir.file("no-such-tty"));
    EXPECT_LT(OpenComPort(2), 0);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
    EXPECT_EQ(Popups()[0].message, "Could not open the selected COM port.");
    EXPECT_EQ(HistoryLinesWith("Could not open the selected COM port."), 1);
    unsigned char b = 0;
    EXPECT_EQ(ComRd(2, std::span<unsigned char>(&b, 1)), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialTest, WriteThatTheLineAcceptsOnlyInPartFails)
{
    sim->Command("fault stall");
    testutil::PumpEvents(50);
    // Fill the line while nobody reads it; the write time-out ends the call.
    std::vector<unsigned char> big(1 << 20, 'x');
    SetComTime(1, 0.05);
    const int written = ComWrt(1, big);
    EXPECT_GE(written, 0);
    EXPECT_LT(written, static_cast<int>(big.size()));
    EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
    // WriteComBytes empties the queues first, so only a frame larger than
    // the line can take is cut short; it is reported like any short write.
    EXPECT_TRUE(Popups().empty());
    const int framed = WriteComBytes(big);
    EXPECT_GE(framed, 0);
    EXPECT_LT(framed, static_cast<int>(big.size()));
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
    EXPECT_EQ(Popups()[0].message, PopupText(RS232_ERR_TIMEOUT));
    EXPECT_EQ(HistoryLinesWith(PopupText(RS232_ERR_TIMEOUT)), 1);
}

TEST_F(SerialTest, HangUpEndsTheReadAtOnceAndTheDeviceIsPickedUpAgain)
{
    sim->Command("fault hangup 0 300");
    testutil::PumpEvents(50);
    SetComTime(1, 3.0);
    unsigned char b = 0;
    const double start = Timer();
    EXPECT_EQ(ComRd(1, std::span<unsigned char>(&b, 1)), RS232_ERR_DEVICE_GONE);
    EXPECT_LT(Timer() - start, 1.0) << "a hung-up line must not wait out the time-out";
    EXPECT_EQ(ReturnRS232Err(), RS232_ERR_DEVICE_GONE);
    EXPECT_EQ(ComWrt(1, std::span<const unsigned char>(&b, 1)), RS232_ERR_DEVICE_GONE);

    // The simulator comes back on a new pseudo-terminal behind the same
    // mapping only with --link; here the mapping still names the old one,
    // so the port stays gone and says so every time.
    testutil::PumpEvents(400);
    EXPECT_EQ(SendControllerCommand(CMD_READ_SV, 0), 0);
    ASSERT_FALSE(Popups().empty());
    EXPECT_EQ(Popups().back().message, PopupText(RS232_ERR_DEVICE_GONE));
}

// The quit ends the exchange in progress from another thread; nothing is
// reported for it, and the port stays quiet until it is opened again.
TEST_F(SerialTest, CancelEndsAWaitingReadAtOnceAndEveryLaterOneUntilReopened)
{
    sim->Command("fault silence 2");
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    std::thread quit([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CancelControllerExchanges();
    });
    const double start = Timer();
    EXPECT_EQ(ReadComReply(REPLY_BUFFER_SIZE), RS232_ERR_CANCELLED);
    quit.join();
    EXPECT_LT(Timer() - start, 2.5) << "the 3 s wait for the first byte was served";
    EXPECT_TRUE(ControllerExchangesCancelled());

    unsigned char b = '#';
    EXPECT_EQ(ComRd(1, std::span<unsigned char>(&b, 1)), RS232_ERR_CANCELLED);
    EXPECT_EQ(ComWrt(1, std::span<const unsigned char>(&b, 1)), RS232_ERR_CANCELLED);
    EXPECT_EQ(SendControllerCommand(CMD_READ_PV, 0), 0);
    EXPECT_EQ(ReadControllerReply(), 0);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(HistoryLinesWith(PopupText(RS232_ERR_CANCELLED)), 0);

    CloseCom(1);
    ASSERT_EQ(OpenComPort(1), 0);
    EXPECT_FALSE(ControllerExchangesCancelled());
    sim->Command("fault clear");
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadControllerReply(), 1);
}

// Two programs polling one controller interleave their frames: an open
// port holds its device.
TEST_F(SerialTest, TheOpenDeviceIsHeldAgainstASecondOpen)
{
    EXPECT_EQ(ComPortInUse(1), 1);
    EXPECT_EQ(OpenComConfig(2, sim->device(), 9600, NO_PARITY, 8, 1, 512, 512), RS232_ERR_PORT_IN_USE);
    EXPECT_EQ(CloseCom(2), RS232_ERR_PORT_NOT_OPEN);
    CloseCom(1);
    EXPECT_EQ(ComPortInUse(1), 0);
    ASSERT_EQ(OpenComConfig(2, sim->device(), 9600, NO_PARITY, 8, 1, 512, 512), 0);
    CloseCom(2);
    testutil::TempDir dir;
    MapPort(3, dir.file("no-such-tty"));
    EXPECT_EQ(ComPortInUse(3), 0);
}

class RelinkedSerialTest : public LinkTest {
protected:
    testutil::TempDir linkDir;
    std::vector<std::string> SimArgs() const override
    {
        return {"--tau", "0", "--noise", "0", "--link", linkDir.file("controller")};
    }
    void SetUp() override
    {
        LinkTest::SetUp();
        if (HasFatalFailure())
            return;
        CloseCom(1);
        MapPort(1, linkDir.file("controller"));
        ASSERT_EQ(OpenComPort(1), 0);
    }
};

TEST_F(RelinkedSerialTest, ReplugedDeviceIsUsedByTheNextCommand)
{
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    ASSERT_EQ(ReadControllerReply(), 1);
    sim->Command("fault hangup 0 200");
    testutil::PumpEvents(50);
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 0);  // gone
    testutil::PumpEvents(500);
    Popups().clear();
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadControllerReply(), 1);
    EXPECT_TRUE(Popups().empty());
}

// Descriptors of this process that lead to the device (after links).
int DescriptorsOn(const std::string& target)
{
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path, buf, sizeof buf - 1);
        if (n <= 0)
            continue;
        buf[n] = '\0';
        // A node removed while held reads back with " (deleted)".
        const std::string held(buf);
        count += held == target || held == target + " (deleted)" ? 1 : 0;
    }
    return count;
}

// A dead descriptor kept open would hold the device's lock and keep a
// pseudo-terminal's number taken: "device gone" lets go of it there and then,
// while the port stays open in name and says it is gone.
TEST_F(SerialTest, AHangUpReleasesTheDeadDescriptorAtOnce)
{
    // Resolved now: the node of a pseudo-terminal nobody holds any more
    // goes away with its last descriptor.
    char device[PATH_MAX];
    ASSERT_NE(::realpath(sim->device().c_str(), device), nullptr);
    ASSERT_EQ(DescriptorsOn(device), 1);
    sim->Command("fault hangup 0");
    testutil::PumpEvents(50);
    SetComTime(1, 3.0);
    unsigned char b = 0;
    ASSERT_EQ(ComRd(1, std::span<unsigned char>(&b, 1)), RS232_ERR_DEVICE_GONE);
    EXPECT_EQ(DescriptorsOn(device), 0);
    EXPECT_EQ(ComWrt(1, std::span<const unsigned char>(&b, 1)), RS232_ERR_DEVICE_GONE);
    EXPECT_EQ(FlushInQ(1), RS232_ERR_DEVICE_GONE);
    EXPECT_EQ(CloseCom(1), RS232_NO_ERROR) << "a gone port is still open until closed";
    EXPECT_EQ(CloseCom(1), RS232_ERR_PORT_NOT_OPEN);
}

// After an unplug the next write opens what the port is mapped to then: an
// adapter mapped anew (from the settings dialog) is used without reopening
// the port by hand.
TEST_F(SerialTest, AfterAHangUpTheNextCommandFollowsThePortMap)
{
    sim->Command("fault hangup 0");
    testutil::PumpEvents(50);
    SetComTime(1, 3.0);
    unsigned char b = 0;
    ASSERT_EQ(ComRd(1, std::span<unsigned char>(&b, 1)), RS232_ERR_DEVICE_GONE);
    // Under another name than the old one: a bare pseudo-terminal path that
    // comes back is never trusted (its number may now be anyone's).
    testutil::TempDir byId;
    const std::string stable = byId.file("usb-Replugged_Adapter-if00-port0");
    SimController replugged({"--tau", "0", "--noise", "0", "--link", stable});
    ASSERT_TRUE(replugged.started());
    MapPort(1, stable);
    Popups().clear();
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadControllerReply(), 1);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(replugged.CountFrames("#01R01"), 1);
}

TEST_F(SerialTest, PlatformErrorsAreOwnCodesWithOwnTexts)
{
    unsigned char b = 0;
    EXPECT_EQ(ComRd(0, std::span<unsigned char>(&b, 1)), RS232_ERR_BAD_PORT);
    EXPECT_EQ(ComRd(RS232_MAX_PORT + 1, std::span<unsigned char>(&b, 1)), RS232_ERR_BAD_PORT);
    EXPECT_EQ(ComRd(7, std::span<unsigned char>(&b, 1)), RS232_ERR_PORT_NOT_OPEN);
    EXPECT_EQ(ReturnRS232Err(), RS232_ERR_PORT_NOT_OPEN);
    EXPECT_EQ(OpenComConfig(3, sim->device(), 12345, NO_PARITY, 8, 1, 512, 512), RS232_ERR_BAD_PARAMETER);
    EXPECT_EQ(CloseCom(3), RS232_ERR_PORT_NOT_OPEN);
    const int codes[] = {RS232_ERR_OPEN_FAILED, RS232_ERR_PORT_NOT_OPEN, RS232_ERR_BAD_PORT,
                         RS232_ERR_DEVICE_NOT_FOUND, RS232_ERR_BAD_PARAMETER, RS232_ERR_WRITE_FAILED,
                         RS232_ERR_READ_FAILED, RS232_ERR_DEVICE_GONE, RS232_ERR_CONFIG_FAILED,
                         RS232_ERR_TIMEOUT, RS232_ERR_FRAMING, RS232_ERR_CANCELLED,
                         RS232_ERR_PORT_IN_USE};
    std::set<std::string> texts;
    for (const int code : codes) {
        ASSERT_NE(GetRS232ErrorString(code), nullptr);
        texts.insert(GetRS232ErrorString(code));
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_EQ(ComPortDevice(1), sim->device());
    EXPECT_EQ(ComPortDevice(9), "/dev/ttyS8");
    EXPECT_EQ(ComPortDevice(0), "");
}

// Thousands of random and mutated replies through the real reader: the
// result and replyBuffer must be what the framing rules say, never a fault.
TEST(SerialFuzz, ReadComReplyFollowsTheFramingRules)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    termios t{};
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
    ResetProgramState();
    MapPort(3, ::ptsname(master));
    programState.comPort = 3;
    SetPopupHook(RecordPopup);
    ASSERT_EQ(OpenComPort(3), 0);

    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string seeds[] = {"#01R01= 025.0C\r", "ab#01R00=-005.0F\r", "#\r", "#01?96200-A1\r"};
    for (int iter = 0; iter < 3000; ++iter) {
        std::string blob;
        if (iter % 2 == 0) {
            blob = seeds[static_cast<size_t>(iter / 2) % std::size(seeds)];
            for (int k = byte(rng) % 4; k >= 0; --k) {
                const size_t at = static_cast<size_t>(byte(rng)) % (blob.size() + 1);
                const char c = static_cast<char>(byte(rng) % 4 == 0 ? '#' : byte(rng) % 4 == 0 ? '\r' : byte(rng));
                if (byte(rng) % 2 == 0)
                    blob.insert(at, 1, c);
                else if (at < blob.size())
                    blob[at] = c;
            }
        } else {
            blob.resize(static_cast<size_t>(byte(rng)) % 61);
            for (char& c : blob)
                c = static_cast<char>(byte(rng) % 8 == 0 ? '#' : byte(rng) % 8 == 0 ? '\r' : byte(rng));
        }
        // The carriage returns behind it end any reply before a time-out.
        const std::string sentinel = std::string("\x00SYNC", 5) + std::to_string(100000 + iter);
        const std::string wire = blob + std::string(60, '\r') + sentinel;
        ASSERT_EQ(::write(master, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));

        // What the framing rules give for these bytes.
        int expected = RS232_ERR_FRAMING;
        std::string expectedText;
        size_t at = 0;
        bool started = false;
        for (int tries = 0; tries < 5 && !started; ++tries)
            started = wire[at++] == '#';
        if (started) {
            for (int i = 0; i < REPLY_BUFFER_SIZE; ++i) {
                const char c = wire[at++];
                if (c == '\r') {
                    expected = i;
                    break;
                }
                expectedText.push_back(c);
            }
        }

        Popups().clear();
        const int n = ReadComReply(REPLY_BUFFER_SIZE);
        ASSERT_EQ(n, expected) << "iteration " << iter;
        if (n >= 0) {
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(replyBuffer), static_cast<size_t>(n)), expectedText);
            if (n < REPLY_BUFFER_SIZE) {
                ASSERT_EQ(replyBuffer[n], '\r');
            }
            for (int i = n + 1; i < REPLY_BUFFER_SIZE; ++i) {
                ASSERT_EQ(replyBuffer[i], 0xFF);
            }
            ASSERT_TRUE(Popups().empty());
        } else {
            ASSERT_EQ(Popups().size(), 1u);
        }

        // Read up to this round's sentinel so that the next round starts on
        // an empty line.
        std::string tail;
        SetComTime(3, 1.0);
        while (tail.size() < sentinel.size() ||
               tail.compare(tail.size() - sentinel.size(), sentinel.size(), sentinel) != 0) {
            unsigned char c = 0;
            ASSERT_EQ(ComRd(3, std::span<unsigned char>(&c, 1)), 1) << "iteration " << iter;
            tail.push_back(static_cast<char>(c));
        }
    }
    CloseCom(3);
    ::close(master);
    SetPopupHook(nullptr);
    ResetProgramState();
}

}  // namespace
}  // namespace linktest
