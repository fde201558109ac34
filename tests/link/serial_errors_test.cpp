// The framed exchange and its error handling on an in-memory controller
// line: what ReadComReply and WriteComBytes return, what the operator sees
// (popups, history lines, the link state) and how the link recovers, for a
// fault at any one read, write or reply. The pseudo-terminal itself is
// tested against the simulator in serial_test.cpp.
#include "tests/common/fake_link_fixture.h"

#include "link/commands.h"
#include "link/linkstate.h"
#include "link/serial.h"
#include "platform/rs232.h"

#include <QTimer>

#include <algorithm>
#include <optional>
#include <random>
#include <set>

namespace linktest {
namespace {

using serialtest::FakePort;
using serialtest::Fault;

// Scripts a fake controller line, drives command writes and reply reads over it, and compares
// results with what reached the operator. A test queues a reply or sets a fault first, then
// usually sends a command and reads the answer into the shared replyBuffer. That order matters,
// because sending empties the input queue before the frame goes out. Popups, history lines and the
// link state outlast a single exchange, so tests that loop clear them or compare against a count
// taken beforehand. Later tests cover opening, error codes and texts, and a randomised check of
// the reader against a small model of the framing rules.
class SerialErrorsTest : public FakeLinkTest {
protected:
    // The port opened anew on a fresh line (fault numbers count from its
    // first read and write).
    void Reopen(std::shared_ptr<FakePort> fresh)
    {
        // Closed while the old line is still installed, so that the close goes to the line that
        // was opened. The new line must be installed before the open below.
        CloseCom(kPort);
        line = std::move(fresh);
        serialtest::InstallFakePort(kPort, line);
        // A fatal assertion in a helper leaves only the helper; the calling test carries on with
        // its next statement.
        ASSERT_EQ(OpenComPort(kPort), 0);
        Popups().clear();
    }
    std::string Reply(int n) const
    {
        // Error codes are negative and would turn into a huge length when cast to size_t; clamping
        // them to 0 gives an empty string instead.
        return std::string(reinterpret_cast<const char*>(replyBuffer),
                           static_cast<size_t>(std::max(n, 0)));
    }
};

std::string Text(int code) { return GetRS232ErrorString(code); }

// One row of the reply table. The result and the reported error are separate fields because they
// can differ: a time-out returns 0 but reports RS232_ERR_TIMEOUT, while a cancelled read returns
// its code and reports nothing.
struct ReplyCase {
    const char* name;
    std::string reply;           // what the controller answers
    std::optional<int> faultAt;  // read number (read faults) or 1 (reply faults)
    Fault fault;
    int result;        // ReadComReply's
    std::string text;  // replyBuffer's reply characters on success
    int reported;      // the error shown and logged; 0 none
    int linkState;     // after the exchange; -1 as it was
};

TEST_F(SerialErrorsTest, ReadComReplyResultsReportsAndLinkStates)
{
    // These two straddle the limit of the 50-byte reply buffer: 49 characters plus the carriage
    // return just fit, while 50 characters leave no room for it and count as a framing error.
    const std::string a49(49, 'A');
    const std::string a50(50, 'A');
    // 15 bytes on the wire: the '#', 13 reply characters and the carriage return. With one byte
    // per read, read 1 is the '#' and read 15 the carriage return, which is what the fault numbers
    // below refer to.
    const std::string plain = "#01R01= 025.0C\r";
    // The start character is looked for in the first five bytes only. "abcd#" finds it on the
    // fifth, "abcde#" gives up one byte too early and is a framing error. A carriage return ahead
    // of the '#' is skipped like any other stray byte.
    const ReplyCase cases[] = {
        {"plain", plain, {}, {}, 13, "01R01= 025.0C", 0, -1},
        {"four stray bytes", "abcd" + plain, {}, {}, 13, "01R01= 025.0C", 0, -1},
        {"five stray bytes",
         "abcde" + plain,
         {},
         {},
         RS232_ERR_FRAMING,
         "",
         RS232_ERR_FRAMING,
         LINK_NO_REPLY},
        {"CR as the 50th byte", "#" + a49 + "\r", {}, {}, 49, a49, 0, -1},
        {"50 bytes without CR",
         "#" + a50 + "\r",
         {},
         {},
         RS232_ERR_FRAMING,
         "",
         RS232_ERR_FRAMING,
         LINK_NO_REPLY},
        {"empty reply", "#\r", {}, {}, 0, "", 0, -1},
        {"a stray CR before the start", "\r#1\r", {}, {}, 1, "1", 0, -1},
        {"garbage before the start", plain, 1, Fault::GarbageBeforeStart, RS232_ERR_FRAMING, "",
         RS232_ERR_FRAMING, LINK_NO_REPLY},
        {"reply without CR", plain, 1, Fault::ReplyWithoutCR, 0, "", RS232_ERR_TIMEOUT,
         LINK_NO_REPLY},
        {"silent controller", plain, 1, Fault::NoReply, 0, "", RS232_ERR_TIMEOUT, LINK_NO_REPLY},
        {"the first read times out", plain, 1, Fault::ReadTimesOut, 0, "", RS232_ERR_TIMEOUT,
         LINK_NO_REPLY},
        {"the 3rd read times out", plain, 3, Fault::ReadTimesOut, 0, "", RS232_ERR_TIMEOUT,
         LINK_NO_REPLY},
        {"the last read times out", plain, 15, Fault::ReadTimesOut, 0, "", RS232_ERR_TIMEOUT,
         LINK_NO_REPLY},
        {"device gone at read 5", plain, 5, Fault::ReadDeviceGone, RS232_ERR_DEVICE_GONE, "",
         RS232_ERR_DEVICE_GONE, LINK_GONE},
        {"read fails", plain, 2, Fault::ReadFails, RS232_ERR_READ_FAILED, "", RS232_ERR_READ_FAILED,
         LINK_NO_REPLY},
        {"the quit during read 4", plain, 4, Fault::QuitDuringRead, RS232_ERR_CANCELLED, "", 0, -1},
    };
    for (const ReplyCase& c : cases) {
        // A fresh line for each row restarts the read count, so faultAt means the same read in
        // each of them, and no leftover bytes or faults carry over.
        Reopen(std::make_shared<FakePort>());
        // Set anew because an earlier row may have left LINK_NO_REPLY or LINK_GONE; rows with
        // linkState -1 expect to find LINK_CONNECTED untouched.
        SetLinkState(LINK_CONNECTED);
        line->QueueReply(c.reply);
        if (c.faultAt)
            line->InjectFault(*c.faultAt, c.fault);
        // Several rows report the same text, so the check is for one line more than before rather
        // than for a fixed total.
        const int linesBefore = c.reported != 0 ? HistoryLinesWith(Text(c.reported)) : 0;
        // The send succeeds in the fault rows too: these faults show only when the reply is read.
        ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1) << c.name;
        const int n = ReadComReply(REPLY_BUFFER_SIZE);
        EXPECT_EQ(n, c.result) << c.name;
        EXPECT_EQ(GetLinkState(), c.linkState < 0 ? LINK_CONNECTED : c.linkState) << c.name;
        if (c.reported == 0) {
            EXPECT_TRUE(Popups().empty()) << c.name;
        } else {
            ASSERT_EQ(Popups().size(), 1u) << c.name;
            EXPECT_EQ(Popups()[0].title, "ERROR");
            EXPECT_EQ(Popups()[0].message, Text(c.reported)) << c.name;
            EXPECT_EQ(HistoryLinesWith(Text(c.reported)), linesBefore + 1) << c.name;
        }
        // A result of 0 is ambiguous: an empty reply and a time-out both give it. Only the one
        // without a report is a success whose buffer contents are worth checking.
        if (n > 0 || (n == 0 && c.reported == 0)) {
            EXPECT_EQ(Reply(n), c.text) << c.name;
            if (n < REPLY_BUFFER_SIZE) {
                // The carriage return is stored but not counted. For n = 13 it sits at index 13
                // and indices 14 to 49 hold 0xFF; for n = 49 it takes the last index and the loop
                // has nothing to check.
                EXPECT_EQ(replyBuffer[n], '\r') << c.name;
                for (int i = n + 1; i < REPLY_BUFFER_SIZE; ++i)
                    EXPECT_EQ(replyBuffer[i], 0xFF) << c.name << " at " << i;
            }
        }
    }
}

TEST_F(SerialErrorsTest, ThirteenCharacterReplyLeavesCarriageReturnAndFill)
{
    line->QueueReply("#01R00= 023.4C\r");
    ASSERT_EQ(SendControllerCommand(CMD_READ_PV, 0), 1);
    ASSERT_EQ(ReadComReply(REPLY_BUFFER_SIZE), 13);
    // 13 characters, the carriage return and 36 fill bytes make up the full 50 of the buffer.
    const std::string expected = std::string("01R00= 023.4C\r") + std::string(36, '\xFF');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replyBuffer), REPLY_BUFFER_SIZE), expected);
}

TEST_F(SerialErrorsTest, EmptyReplyIsAFailedExchangeWithoutMessage)
{
    line->QueueReply("#\r");
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    // ReadControllerReply gives 0 for failure, so an empty but well-framed reply counts as a
    // failed exchange, yet without the popup that a time-out brings.
    EXPECT_EQ(ReadControllerReply(), 0);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(SerialErrorsTest, StaleBytesAreFlushedBeforeACommand)
{
    // Already waiting before the command is sent. The two temperatures differ so that a missing
    // flush would show: the reader would then return 099.0 instead of 025.0.
    line->Arrive("#01R01= 099.0C\r");
    line->QueueReply("#01R01= 025.0C\r");
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    ASSERT_EQ(ReadComReply(REPLY_BUFFER_SIZE), 13);
    EXPECT_EQ(Reply(13), "01R01= 025.0C");
}

// The write waits 50 ms at most and goes out on empty queues; the reply is
// read a byte at a time, 3 s for each.
TEST_F(SerialErrorsTest, AnExchangeSetsItsTimeOutsAndEmptiesBothQueuesFirst)
{
    line->QueueReply("#1\r");
    // Opening the port has already written to the log; only the entries from here on belong to the
    // exchange.
    const size_t before = line->Log().size();
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    ASSERT_EQ(ReadComReply(REPLY_BUFFER_SIZE), 1);
    const std::vector<std::string> log = line->Log();
    // The three reads are '#', '1' and the carriage return. The 3 s time-out is set once, after
    // the write, and holds for each of them.
    const std::vector<std::string> expected = {"timeout 0.05",   "flush in",  "flush out",
                                               "write #01R01\r", "timeout 3", "read 1",
                                               "read 1",         "read 1"};
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()),
              expected);
}

// The port is opened by its number: the serial layer is handed the device
// the port map names, and CTS handshaking is off.
TEST_F(SerialErrorsTest, OpeningByNumberReachesTheMappedDevice)
{
    // The map is consulted when the port is opened, so the port has to be closed and mapped before
    // it is opened again.
    CloseCom(kPort);
    MapPort(kPort, "/dev/serial/by-id/usb-Some_Adapter-if00-port0");
    ASSERT_EQ(OpenComPort(kPort), 0);
    const std::vector<std::string> log = line->Log();
    const auto open = std::find(log.begin(), log.end(), "open " + ComPortDevice(kPort));
    // Must stop the test on failure, since the lines below step on from this iterator.
    ASSERT_NE(open, log.end());
    EXPECT_EQ(*(open + 1), "timeout 5");
    EXPECT_EQ(*(open + 2), "cts 0");
    EXPECT_EQ(ComPortDevice(kPort), "/dev/serial/by-id/usb-Some_Adapter-if00-port0");
}

// A short write shows why result and reported are separate: it returns the number of bytes that
// went out, but is reported as a time-out.
struct WriteCase {
    const char* name;
    Fault fault;
    int result;    // WriteComBytes's
    int reported;  // the error shown and logged; 0 none
};

TEST_F(SerialErrorsTest, AFailedWriteIsReportedOnceWithItsText)
{
    // 14 bytes, so the short write below is expected to return 7.
    const std::string frame = "#01E01 025.0C\r";
    const WriteCase cases[] = {
        {"short write", Fault::ShortWrite, static_cast<int>(frame.size() / 2), RS232_ERR_TIMEOUT},
        {"write fails", Fault::WriteFails, RS232_ERR_WRITE_FAILED, RS232_ERR_WRITE_FAILED},
        {"device gone", Fault::WriteDeviceGone, RS232_ERR_DEVICE_GONE, RS232_ERR_DEVICE_GONE},
    };
    for (const WriteCase& c : cases) {
        Reopen(std::make_shared<FakePort>());
        // Set on the second write: the first one shows that the line works and raises no popup,
        // and the next one meets the fault.
        line->InjectFault(2, c.fault);
        const auto bytes = std::span<const unsigned char>(
            reinterpret_cast<const unsigned char*>(frame.data()), frame.size());
        ASSERT_EQ(WriteComBytes(bytes), static_cast<int>(frame.size())) << c.name;
        EXPECT_TRUE(Popups().empty()) << c.name;
        const int linesBefore = HistoryLinesWith(Text(c.reported));
        EXPECT_EQ(WriteComBytes(bytes), c.result) << c.name;
        ASSERT_EQ(Popups().size(), 1u) << c.name;
        EXPECT_EQ(Popups()[0].title, "ERROR");
        EXPECT_EQ(Popups()[0].message, Text(c.reported)) << c.name;
        EXPECT_EQ(HistoryLinesWith(Text(c.reported)), linesBefore + 1) << c.name;
        // A short or failed write leaves the port usable and the next command goes out; only a
        // device that is gone refuses it.
        EXPECT_EQ(SendControllerCommand(CMD_READ_SV, 0), c.fault == Fault::WriteDeviceGone ? 0 : 1)
            << c.name;
    }
}

// A device gone in the middle of a reply: every command says so until it is
// back, and then the next command opens it again by itself.
TEST_F(SerialErrorsTest, AGoneDeviceIsReportedUntilItIsBackAndThenUsedAgain)
{
    line->SetResponder(Controller());
    // The reader gets '#' and '0' and loses the device on its third read, so the command itself
    // has already gone out successfully.
    line->InjectFault(3, Fault::ReadDeviceGone);
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadComReply(REPLY_BUFFER_SIZE), RS232_ERR_DEVICE_GONE);
    EXPECT_FALSE(line->IsOpen()) << "the dead device is let go at once";
    EXPECT_EQ(GetLinkState(), LINK_GONE);
    unsigned char b = 0;
    EXPECT_EQ(ComRd(kPort, std::span<unsigned char>(&b, 1)), RS232_ERR_DEVICE_GONE);
    EXPECT_EQ(FlushInQ(kPort), RS232_ERR_DEVICE_GONE);
    // Two rounds, each starting without popups, show that the report is repeated for each command
    // and not given just once.
    for (int i = 0; i < 2; ++i) {
        Popups().clear();
        EXPECT_EQ(SendControllerCommand(CMD_READ_SV, 0), 0);
        ASSERT_EQ(Popups().size(), 1u);
        EXPECT_EQ(Popups()[0].message, Text(RS232_ERR_DEVICE_GONE));
    }
    // The commands sent while the device was away have not added to the count of opens; the one
    // after the re-plug brings it to 2.
    EXPECT_EQ(line->Opens(), 1);

    line->Replug();
    Popups().clear();
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadControllerReply(), 1);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(line->Opens(), 2);
    EXPECT_EQ(line->Writes().back(), "#01R01\r");
    // The port was reopened by the command itself, so one close succeeds and a second finds
    // nothing open.
    EXPECT_EQ(CloseCom(kPort), RS232_NO_ERROR);
    EXPECT_EQ(CloseCom(kPort), RS232_ERR_PORT_NOT_OPEN);
}

// The quit ends the exchange in progress; nothing is reported for it, and
// the port stays quiet until it is opened again.
TEST_F(SerialErrorsTest, TheQuitEndsTheExchangeAndEveryLaterOneUntilReopened)
{
    line->SetResponder(Controller());
    line->InjectFault(2, Fault::QuitDuringRead);
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadComReply(REPLY_BUFFER_SIZE), RS232_ERR_CANCELLED);
    EXPECT_TRUE(ControllerExchangesCancelled());

    // Taken after the cancelled exchange, to show that neither the raw write nor the command below
    // reaches the line.
    const size_t writes = line->Writes().size();
    unsigned char b = '#';
    EXPECT_EQ(ComRd(kPort, std::span<unsigned char>(&b, 1)), RS232_ERR_CANCELLED);
    EXPECT_EQ(ComWrt(kPort, std::span<const unsigned char>(&b, 1)), RS232_ERR_CANCELLED);
    EXPECT_EQ(SendControllerCommand(CMD_READ_PV, 0), 0);
    EXPECT_EQ(ReadControllerReply(), 0);
    EXPECT_EQ(line->Writes().size(), writes) << "nothing goes out after the quit";
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(HistoryLinesWith(Text(RS232_ERR_CANCELLED)), 0);

    // Opening the port is what lifts the cancellation, as the check after it shows; the exchange
    // then works normally.
    CloseCom(kPort);
    ASSERT_EQ(OpenComPort(kPort), 0);
    EXPECT_FALSE(ControllerExchangesCancelled());
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadControllerReply(), 1);
}

// CancelControllerExchanges from before a read: the read ends at once.
TEST_F(SerialErrorsTest, CancelBeforeAReadEndsItWithoutReport)
{
    line->SetResponder(Controller());
    // Sent before the cancellation, since a command sent after it would be refused and the read
    // would not be what is tested.
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    CancelControllerExchanges();
    EXPECT_EQ(ReadComReply(REPLY_BUFFER_SIZE), RS232_ERR_CANCELLED);
    EXPECT_TRUE(Popups().empty());
}

// A read on the UI thread that has to wait keeps timers and posted calls
// going, so that the windows stay painted; one that need not wait does not.
TEST_F(SerialErrorsTest, AWaitingReadOnTheUiThreadTurnsEvents)
{
    unsigned char b = 0;
    bool ran = false;
    // One byte only: the first read finds it and returns without turning events, so the timer
    // stays pending. The second finds the line empty, has to wait, and the timer runs meanwhile.
    line->Arrive("#");
    QTimer::singleShot(0, [&ran] { ran = true; });
    ASSERT_EQ(ComRd(kPort, std::span<unsigned char>(&b, 1)), 1);
    EXPECT_FALSE(ran);
    // ComRd returns 0 for a time-out, not a negative code; the reason has to be asked for with
    // ReturnRS232Err.
    ASSERT_EQ(ComRd(kPort, std::span<unsigned char>(&b, 1)), 0);
    EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
    EXPECT_TRUE(ran);
}

TEST_F(SerialErrorsTest, MissingPortIsReportedAndLeftClosed)
{
    testutil::TempDir dir;
    MapPort(2, dir.file("no-such-tty"));
    // Only the sign is checked here; the operator gets one general text whatever the code.
    EXPECT_LT(OpenComPort(2), 0);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
    EXPECT_EQ(Popups()[0].message, "Could not open the selected COM port.");
    EXPECT_EQ(HistoryLinesWith("Could not open the selected COM port."), 1);
    unsigned char b = 0;
    EXPECT_EQ(ComRd(2, std::span<unsigned char>(&b, 1)), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialErrorsTest, AnUnpluggedFakeCannotBeOpened)
{
    CloseCom(kPort);
    line->Unplug();
    EXPECT_EQ(OpenComConfig(kPort, "", 9600, NO_PARITY, 8, 1, 512, 512),
              RS232_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(ReturnRS232Err(), RS232_ERR_DEVICE_NOT_FOUND);
    // A failed open must not leave the port half open, so there is nothing to close.
    EXPECT_EQ(CloseCom(kPort), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialErrorsTest, PlatformErrorsAreOwnCodesWithOwnTexts)
{
    unsigned char b = 0;
    // Port numbers run from 1 to RS232_MAX_PORT; the values just outside either end are refused as
    // bad, while 7 is in range and merely not open.
    EXPECT_EQ(ComRd(0, std::span<unsigned char>(&b, 1)), RS232_ERR_BAD_PORT);
    EXPECT_EQ(ComRd(RS232_MAX_PORT + 1, std::span<unsigned char>(&b, 1)), RS232_ERR_BAD_PORT);
    EXPECT_EQ(ComRd(7, std::span<unsigned char>(&b, 1)), RS232_ERR_PORT_NOT_OPEN);
    EXPECT_EQ(ReturnRS232Err(), RS232_ERR_PORT_NOT_OPEN);
    EXPECT_EQ(OpenComConfig(3, "/dev/null", 12345, NO_PARITY, 8, 1, 512, 512),
              RS232_ERR_BAD_PARAMETER);
    EXPECT_EQ(CloseCom(3), RS232_ERR_PORT_NOT_OPEN);
    const int codes[] = {
        RS232_ERR_OPEN_FAILED,      RS232_ERR_PORT_NOT_OPEN, RS232_ERR_BAD_PORT,
        RS232_ERR_DEVICE_NOT_FOUND, RS232_ERR_BAD_PARAMETER, RS232_ERR_WRITE_FAILED,
        RS232_ERR_READ_FAILED,      RS232_ERR_DEVICE_GONE,   RS232_ERR_CONFIG_FAILED,
        RS232_ERR_TIMEOUT,          RS232_ERR_FRAMING,       RS232_ERR_CANCELLED,
        RS232_ERR_PORT_IN_USE};
    // The set drops duplicates, so its size equals the number of codes only if no two share a
    // text. A new code has to be added to the list above to be covered.
    std::set<std::string> texts;
    for (const int code : codes) {
        ASSERT_NE(GetRS232ErrorString(code), nullptr);
        texts.insert(GetRS232ErrorString(code));
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    MapPort(1, "/dev/pts/77");
    EXPECT_EQ(ComPortDevice(1), "/dev/pts/77");
    // A port without a mapping falls back to the serial device numbered one lower, so 9 gives
    // ttyS8; port 0 has no device at all.
    EXPECT_EQ(ComPortDevice(9), "/dev/ttyS8");
    EXPECT_EQ(ComPortDevice(0), "");
}

// Thousands of random and mutated replies through the real reader: the
// result and replyBuffer must be what the framing rules say, never a fault.
TEST_F(SerialErrorsTest, ReadComReplyFollowsTheFramingRules)
{
    // The fixed seed makes a failing iteration number repeatable.
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string seeds[] = {"#01R01= 025.0C\r", "ab#01R00=-005.0F\r", "#\r", "#01?96200-A1\r"};
    for (int iter = 0; iter < 3000; ++iter) {
        std::string blob;
        // Even rounds take the four seeds in turn and make one to four edits, staying close to
        // valid frames; odd rounds use 0 to 60 random bytes.
        if (iter % 2 == 0) {
            blob = seeds[static_cast<size_t>(iter / 2) % std::size(seeds)];
            for (int k = byte(rng) % 4; k >= 0; --k) {
                // The position may equal the length: an insertion then appends, while a
                // replacement has no byte to change and is skipped.
                const size_t at = static_cast<size_t>(byte(rng)) % (blob.size() + 1);
                // '#' and the carriage return decide the framing but would come up only once in
                // 256 bytes each, so they are drawn far more often.
                const char c = static_cast<char>(byte(rng) % 4 == 0   ? '#'
                                                 : byte(rng) % 4 == 0 ? '\r'
                                                                      : byte(rng));
                if (byte(rng) % 2 == 0)
                    blob.insert(at, 1, c);
                else if (at < blob.size())
                    blob[at] = c;
            }
        } else {
            blob.resize(static_cast<size_t>(byte(rng)) % 61);
            for (char& c : blob)
                c = static_cast<char>(byte(rng) % 8 == 0   ? '#'
                                      : byte(rng) % 8 == 0 ? '\r'
                                                           : byte(rng));
        }
        // The carriage returns behind it end any reply before a time-out.
        const std::string wire = blob + std::string(60, '\r');
        // Fed in without sending a command, whose flush would throw the bytes away. The reader
        // takes at most 5 bytes to find the start and 50 after it, so the 60 trailing carriage
        // returns suffice even for an empty blob.
        line->Arrive(wire);

        // What the framing rules give for these bytes.
        int expected = RS232_ERR_FRAMING;
        std::string expectedText;
        size_t at = 0;
        bool started = false;
        // Counts the '#' itself among the five tries. For "ab#01R00=-005.0F" the third try
        // succeeds and leaves the position on the '0' behind it.
        for (int tries = 0; tries < 5 && !started; ++tries)
            started = wire[at++] == '#';
        if (started) {
            // If 50 characters pass without a carriage return, the expected result stays at the
            // framing error set above. For "#\r" the loop stops at i = 0, which is the empty
            // reply.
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
            ASSERT_EQ(Reply(n), expectedText);
            if (n < REPLY_BUFFER_SIZE) {
                ASSERT_EQ(replyBuffer[n], '\r');
            }
            for (int i = n + 1; i < REPLY_BUFFER_SIZE; ++i) {
                ASSERT_EQ(replyBuffer[i], 0xFF);
            }
            ASSERT_TRUE(Popups().empty());
        } else {
            // A framing error must be reported exactly once, however many bytes were wrong.
            ASSERT_EQ(Popups().size(), 1u);
        }
        // What is left of this round goes, as the next command's flush
        // would take it.
        ASSERT_EQ(FlushInQ(kPort), 0);
    }
}

}  // namespace
}  // namespace linktest
