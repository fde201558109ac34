// The serial run-time and the framed exchange against the simulated
// controller on a real pseudo-terminal: what only a tty shows (frames on the
// wire, a full output queue, hang-ups, the device lock, a re-plugged path,
// a wait cut short from another thread). The exchange's error handling is
// tested on the in-memory line in serial_errors_test.cpp.
#include "tests/common/sim_fixture.h"

#include "link/commands.h"
#include "link/serial.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace linktest {
namespace {

using SerialTest = LinkTest;

std::string PopupText(int code) { return GetRS232ErrorString(code); }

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
    EXPECT_EQ(OpenComConfig(2, sim->device(), 9600, NO_PARITY, 8, 1, 512, 512),
              RS232_ERR_PORT_IN_USE);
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

// What the tty is given: raw 8N1 at the asked speed, reads that never block
// in the driver (the run-time waits with poll), and CTS handshaking only
// when asked for.
TEST(SerialLine, TheTtyGetsTheLineSettingsAndCtsMode)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    // A pseudo-terminal keeps 8 data bits without parity whatever it is
    // given, so only the other settings can be seen here.
    ASSERT_EQ(OpenComConfig(4, slave, 19200, NO_PARITY, 8, 2, 512, 512), 0);
    const int look = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(look, &t), 0);
    EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    ASSERT_EQ(SetCTSMode(4, 1), 0);
    ASSERT_EQ(::tcgetattr(look, &t), 0);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    ASSERT_EQ(SetCTSMode(4, 0), 0);
    ASSERT_EQ(::tcgetattr(look, &t), 0);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    ::close(look);
    EXPECT_EQ(CloseCom(4), 0);
    ::close(master);
}

}  // namespace
}  // namespace linktest
