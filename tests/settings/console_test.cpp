// The maintenance console on the in-memory controller line: a typed frame
// goes out as typed, its reply is shown byte for byte and both go into the
// history; during a run nothing goes out; the frame waits for the exchange
// lock like every other exchange; the link's record is shown.
#include "tests/common/fake_link_fixture.h"

#include "app/state.h"
#include "history/Histbuf.h"
#include "link/linkstats.h"
#include "link/rawframe.h"
#include "link/serial.h"
#include "link/values.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "settings/maintenance_console.h"
#include "ui/history.h"
#include "ui/maintenance.h"

#include <atomic>
#include <optional>
#include <thread>

namespace consoletest {
namespace {

using serialtest::Fault;

// A case without `sent` expects the decoder to return false and to fill `problem`, so a refusal
// has to come with a reason.
struct TypedCase {
    const char* typed;
    std::optional<std::string> sent;  // nothing: refused
};

TEST(RawFrames, TypedTextBecomesTheBytesSent)
{
    // The decoder adds a carriage return only where the text does not already end in one, so
    // "#01R00" and "#01R00\\r" give the same seven bytes, while "\\r\\r" keeps both of its own. A
    // hex escape needs exactly two hex digits: one digit, a sign, a blank or a letter beyond F is
    // refused. So are an unknown escape, a lone backslash at the end and an empty text.
    const TypedCase cases[] = {
        {"#01R00", std::string("#01R00\r")},
        {"#01R00\\r", std::string("#01R00\r")},
        {"#01E01 030.0C", std::string("#01E01 030.0C\r")},
        {"a\\nb\\tc\\\\d", std::string("a\nb\tc\\d\r")},
        {"\\x02\\x1bX\\xFF", std::string("\x02\x1BX\xFF\r")},
        {"\\r\\r", std::string("\r\r")},
        {"\\x0", std::nullopt},
        {"\\xZZ", std::nullopt},
        {"\\x-1", std::nullopt},
        {"\\x+F", std::nullopt},
        {"\\x F", std::nullopt},
        {"\\x0g", std::nullopt},
        {"\\q", std::nullopt},
        {"ab\\", std::nullopt},
        {"", std::nullopt},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<unsigned char> frame;
        std::string problem;
        const bool ok = DecodeTypedFrame(c.typed, frame, problem);
        // This must be fatal: `*c.sent` below may be read only when `ok` agrees with the optional
        // holding a value.
        ASSERT_EQ(ok, c.sent.has_value()) << problem;
        if (ok)
            EXPECT_EQ(std::string(frame.begin(), frame.end()), *c.sent);
        else
            EXPECT_FALSE(problem.empty());
    }
}

// What is shown reads back as the same bytes, whatever they are.
TEST(RawFrames, EveryByteIsShownVisiblyAndReadsBack)
{
    std::vector<unsigned char> all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<unsigned char>(b));
    const std::string shown = VisibleBytes(all);
    for (const char c : shown)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
    // A carriage return has its short escape, other control bytes appear as two upper-case hex
    // digits, and the backslash is doubled so that it cannot be read back as the start of an
    // escape.
    EXPECT_EQ(VisibleBytes(std::vector<unsigned char>{'#', '0', '1', '\r', 0x1B, '\\'}),
              "#01\\r\\x1B\\\\");
    // The last of the 256 bytes is 0xFF, not a carriage return, so decoding yields 257 bytes and
    // the extra one has to go before the comparison.
    std::vector<unsigned char> back;
    std::string problem;
    ASSERT_TRUE(DecodeTypedFrame(shown, back, problem)) << problem;
    back.pop_back();  // the carriage return added behind the last byte
    EXPECT_EQ(back, all);
}

// Each test starts with the console open over a fake line that answers like the controller. The
// link statistics outlive a single test, so they are reset on both sides of it; otherwise the
// counts expected below would depend on the order of the tests.
class ConsoleTest : public linktest::FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        ResetLinkStatistics();
        line->SetResponder(linktest::Controller());
        ASSERT_EQ(OpenMaintenanceConsole(histPanel, HIST_DEBUG, EVENT_COMMIT, nullptr, 0, 0), 0);
        ASSERT_GT(consolePanel, 0) << GetLastPanelLoadError();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed fatally, so the panel may not have been opened.
        // Closing it must set `consolePanel` back to 0.
        if (consolePanel > 0)
            FakeCtrlEvent(consolePanel, CONSOLE_CLOSE, EVENT_COMMIT, 0, 0);
        EXPECT_EQ(consolePanel, 0);
        ResetLinkStatistics();
        FakeLinkTest::TearDown();
    }

    // Types into the frame field and commits the Send button, as an operator would. The tests look
    // at the line and the list straight afterwards, so the exchange must be over when the event
    // returns.
    void Send(const std::string& typed)
    {
        SetCtrlVal(consolePanel, CONSOLE_FRAME, typed);
        FakeCtrlEvent(consolePanel, CONSOLE_SEND, EVENT_COMMIT, 0, 0);
    }

    // The console's list without its colour codes.
    std::vector<std::string> Shown() const
    {
        int count = 0;
        GetNumListItems(consolePanel, CONSOLE_EXCHANGES, count);
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            std::string label;
            GetLabelFromIndex(consolePanel, CONSOLE_EXCHANGES, i, label);
            // A colour code is an escape character and eight more characters. Labels that are
            // shorter or start otherwise are kept whole.
            if (label.size() >= 9 && label[0] == '\x1B')
                label.erase(0, 9);
            lines.push_back(label);
        }
        return lines;
    }

    std::string Text(int control) const
    {
        std::string text;
        GetCtrlVal(consolePanel, control, text);
        return text;
    }
};

struct ReplyCase {
    const char* name;
    std::optional<std::string> reply;  // queued; nothing: the controller's own answer
    std::optional<Fault> fault;        // on the first reply or write
    std::string shown;                 // the console's line about the reply (its start)
    std::string logged;                // the history's text
};

TEST_F(ConsoleTest, AFrameGoesOutAsTypedAndItsReplyIsShownByteForByte)
{
    const ReplyCase cases[] = {
        {"a reading",
         {},
         {},
         "reply  #01R00= 023.4C\\r   (",
         "Maintenance frame #01R00\\r reply #01R00= 023.4C\\r"},
        {"control bytes",
         std::string("#\x02Z\x7F\r"),
         {},
         "reply  #\\x02Z\\x7F\\r   (",
         "Maintenance frame #01R00\\r reply #\\x02Z\\x7F\\r"},
        {"an empty reply",
         std::string("#\r"),
         {},
         "reply  #\\r   (",
         "Maintenance frame #01R00\\r reply #\\r"},
        {"no carriage return",
         {},
         Fault::ReplyWithoutCR,
         "reply  #01R00= 023.4C   then nothing more within 3 s",
         "Maintenance frame #01R00\\r reply #01R00= 023.4C then nothing more within 3 s"},
        {"silence",
         {},
         Fault::NoReply,
         "no reply: nothing more within 3 s",
         "Maintenance frame #01R00\\r no reply: nothing more within 3 s"},
        {"the write fails",
         {},
         Fault::WriteFails,
         std::string("not sent: ") + GetRS232ErrorString(RS232_ERR_WRITE_FAILED),
         std::string("Maintenance frame #01R00\\r not sent: ") +
             GetRS232ErrorString(RS232_ERR_WRITE_FAILED)},
    };
    // Faults are numbered from 1 over the whole test, with replies and writes counted apart. The
    // missing carriage return therefore falls on reply 4, the silence on reply 5 and the failing
    // write on write 6.
    int replies = 0;
    int writes = 0;
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            line->QueueReply(*c.reply);
        if (c.fault == Fault::WriteFails)
            line->InjectFault(writes + 1, *c.fault);
        else if (c.fault)
            line->InjectFault(replies + 1, *c.fault);
        const size_t sentBefore = line->Writes().size();
        const size_t shownBefore = Shown().size();

        Send("#01R00");

        ++writes;
        // An empty `fault` compares unequal to any fault, so cases without one count as a reply
        // too. The silent case also uses up a reply number; only a failed write does not.
        if (c.fault != Fault::WriteFails)
            ++replies;
        const std::vector<std::string> sent = line->Writes();
        if (c.fault == Fault::WriteFails) {
            EXPECT_EQ(sent.size(), sentBefore);
        } else {
            ASSERT_EQ(sent.size(), sentBefore + 1);
            EXPECT_EQ(sent.back(), "#01R00\r");
        }
        const std::vector<std::string> shown = Shown();
        // Every frame adds two lines, also when the write fails: the frame itself and then its
        // outcome.
        ASSERT_EQ(shown.size(), shownBefore + 2);
        EXPECT_EQ(shown[shownBefore], "sent   #01R00\\r");
        // Only the start is compared, because the text behind the opening bracket is not fixed by
        // the case.
        EXPECT_EQ(shown[shownBefore + 1].substr(0, c.shown.size()), c.shown)
            << shown[shownBefore + 1];
        EXPECT_EQ(linktest::HistoryLinesWith(c.logged), 1) << c.logged;
        EXPECT_EQ(GetLinkStatistics().readings, 0) << "a raw frame is no reading";
    }
    EXPECT_TRUE(linktest::Popups().empty()) << "the console says it itself";
}

TEST_F(ConsoleTest, DuringARunNothingGoesOut)
{
    // State 2 stands for a run and 1 for stopped. The timer callback is called by hand so that the
    // state line is refreshed without waiting for a tick.
    programState.monitorState = 2;
    ConsoleTimerCB(consolePanel, CONSOLE_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    EXPECT_EQ(Text(CONSOLE_STATE), "A run is going: frames are refused until STOP.");
    const size_t sentBefore = line->Writes().size();
    const int linesBefore = linktest::HistoryLinesWith("Maintenance frame");

    Send("#01E01 090.0C");

    // A refused frame reaches neither the line nor the history; the console's own list is the one
    // place that tells of it.
    EXPECT_EQ(line->Writes().size(), sentBefore);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), "refused: a run is going; press STOP first");
    EXPECT_EQ(linktest::HistoryLinesWith("Maintenance frame"), linesBefore);

    // After STOP the same frame goes.
    programState.monitorState = 1;
    // No timer tick comes between the state change and this frame, so the refusal has to depend on
    // the state at the moment of sending, not on the line last shown.
    Send("#01E01 090.0C");
    ASSERT_EQ(line->Writes().size(), sentBefore + 1);
    EXPECT_EQ(line->Writes().back(), "#01E01 090.0C\r");
    EXPECT_EQ(linktest::HistoryLinesWith("Maintenance frame #01E01 090.0C\\r reply #01E01\\r"), 1);
}

TEST_F(ConsoleTest, AMistypedEscapeSendsNothing)
{
    const size_t sentBefore = line->Writes().size();
    // The hex escape has one digit only. The readable part before it must not go out either: a
    // frame is sent whole or not at all.
    Send("#01R0\\x0");
    EXPECT_EQ(line->Writes().size(), sentBefore);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back().rfind("not sent: ", 0), 0u) << Shown().back();
}

// An exchange of the worker's is under way: the typed frame waits for its
// end instead of cutting into it.
TEST_F(ConsoleTest, AFrameWaitsForTheExchangeLock)
{
    std::atomic<bool> locked{false};
    std::atomic<size_t> writesWhileHeld{0};
    const size_t sentBefore = line->Writes().size();
    std::thread worker([&] {
        // The lock is held until the lambda returns, so the count taken after the sleep still
        // belongs to the time under the lock.
        const auto lock = LockControllerExchange();
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writesWhileHeld = line->Writes().size();
    });
    // Without this wait the frame could be sent before the worker has the lock, and the test would
    // prove nothing.
    while (!locked)
        std::this_thread::yield();
    Send("#01R01");
    worker.join();
    // Nothing was written during the hold, and exactly one frame follows once it ends: the frame
    // is delayed, neither refused nor lost.
    EXPECT_EQ(writesWhileHeld.load(), sentBefore);
    EXPECT_EQ(line->Writes().size(), sentBefore + 1);
}

TEST_F(ConsoleTest, TheLinksRecordIsShown)
{
    ReadValues();
    // The number counts replies since the start of the test, including those already given to the
    // first reading.
    line->InjectFault(3, Fault::NoReply);
    ReadValues();
    line->QueueReply("#\r");
    ReadValues();
    ConsoleTimerCB(consolePanel, CONSOLE_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    // Three readings are made, one disturbed by a reply that never comes and one by a bare "#\r".
    // The first counts as a time-out and the second as unusable rather than garbled, which gives
    // two failures.
    EXPECT_EQ(Text(CONSOLE_READINGS), "Readings: 3, failed: 2");
    EXPECT_EQ(Text(CONSOLE_FAILURES),
              "Failed readings by kind: time-out 1, garbled reply 0, unusable reply 1, device "
              "gone 0, other serial error 0");
    const std::string times = Text(CONSOLE_REPLY_TIMES);
    EXPECT_EQ(times.rfind("Reply times: min ", 0), 0u) << times;
    EXPECT_NE(times.find(", median "), std::string::npos) << times;
    // Replies are counted here, not readings: one reading takes more than one exchange, hence five
    // replies for three readings.
    EXPECT_NE(times.find(" ms (5 replies)"), std::string::npos) << times;
    EXPECT_EQ(Text(CONSOLE_STATE), "Frames go to COM5 (" + ComPortDevice(kPort) + ").");
}

}  // namespace
}  // namespace consoletest
