// The link's record for the maintenance console: every reading counted, a
// failed one under the kind of its first fault, and the reply times' least,
// middle and greatest, on the in-memory line where any one read, write or
// reply can be made to go wrong.
#include "tests/common/fake_link_fixture.h"

#include "link/linkstats.h"
#include "link/serial.h"
#include "link/values.h"
#include "platform/rs232.h"

#include <optional>
#include <thread>

namespace linktest {
namespace {

using serialtest::Fault;

class LinkStatsTest : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        ResetLinkStatistics();
    }
    void TearDown() override
    {
        ResetLinkStatistics();
        FakeLinkTest::TearDown();
    }
};

struct ReadingCase {
    const char* name;
    std::optional<std::string> firstReply;  // queued for the SV request; else the controller's
    std::optional<int> faultAt;
    Fault fault;
    bool counted;  // a reading at all
    int kind;      // -1: complete
};

TEST_F(LinkStatsTest, EachReadingIsCountedAndAFailedOneUnderItsFirstFault)
{
    const ReadingCase cases[] = {
        {"both values read", {}, {}, {}, true, -1},
        {"silent controller", {}, 1, Fault::NoReply, true, READ_FAIL_TIMEOUT},
        {"silent on the process value", {}, 2, Fault::NoReply, true, READ_FAIL_TIMEOUT},
        {"reply without its carriage return",
         {},
         1,
         Fault::ReplyWithoutCR,
         true,
         READ_FAIL_TIMEOUT},
        {"stray bytes before the start", {}, 1, Fault::GarbageBeforeStart, true, READ_FAIL_GARBLED},
        {"fifty bytes without CR",
         "#" + std::string(50, 'A') + "\r",
         {},
         {},
         true,
         READ_FAIL_GARBLED},
        {"empty reply", "#\r", {}, {}, true, READ_FAIL_UNUSABLE},
        {"wrong echo", "#01R05= 025.0C\r", {}, {}, true, READ_FAIL_UNUSABLE},
        {"no unit letter", "#01R01= 025.0\r", {}, {}, true, READ_FAIL_UNUSABLE},
        {"device gone", {}, 3, Fault::ReadDeviceGone, true, READ_FAIL_GONE},
        {"the write fails", {}, 1, Fault::WriteFails, true, READ_FAIL_OTHER},
        {"the system read fails", {}, 2, Fault::ReadFails, true, READ_FAIL_OTHER},
        {"the quit cuts it short", {}, 2, Fault::QuitDuringRead, false, -1},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CloseCom(kPort);
        line = std::make_shared<serialtest::FakePort>();
        line->SetResponder(Controller());
        serialtest::InstallFakePort(kPort, line);
        ASSERT_EQ(OpenComPort(kPort), 0);
        if (c.firstReply)
            line->QueueReply(*c.firstReply);
        if (c.faultAt)
            line->InjectFault(*c.faultAt, c.fault);
        const LinkStatistics before = GetLinkStatistics();

        const Reading r = ReadValues();

        const LinkStatistics after = GetLinkStatistics();
        EXPECT_EQ(r.count == 2, c.kind < 0 && c.counted);
        EXPECT_EQ(after.readings - before.readings, c.counted ? 1 : 0);
        for (int kind = 0; kind < READ_FAIL_KINDS; ++kind)
            EXPECT_EQ(after.failed[kind] - before.failed[kind], kind == c.kind ? 1 : 0)
                << ReadingFailureWord(kind);
    }
}

// A serial error outside a reading (an identification, a unit change) is no
// failed reading, and does not stick to the next one.
TEST_F(LinkStatsTest, AnErrorBetweenReadingsNamesNoReading)
{
    line->SetResponder(Controller());
    line->InjectFault(1, Fault::NoReply);
    IdentifyController();
    ReadValues();
    const LinkStatistics s = GetLinkStatistics();
    EXPECT_EQ(s.readings, 1);
    for (int kind = 0; kind < READ_FAIL_KINDS; ++kind)
        EXPECT_EQ(s.failed[kind], 0) << ReadingFailureWord(kind);
}

// Every framed reply is timed from the end of its command's write; a reply
// that never ends is not.
TEST_F(LinkStatsTest, RepliesAreTimedAndFailedOnesLeftOut)
{
    line->SetResponder(Controller());
    ReadValues();
    EXPECT_EQ(GetLinkStatistics().replies, 2);
    line->InjectFault(3, Fault::NoReply);
    ReadValues();
    const LinkStatistics s = GetLinkStatistics();
    EXPECT_EQ(s.replies, 3);
    EXPECT_LE(0.0, s.replyMinMs);
    EXPECT_LE(s.replyMinMs, s.replyMedianMs);
    EXPECT_LE(s.replyMedianMs, s.replyMaxMs);
    // The fake line answers at once; a time-out's 3 s are in no reply time.
    EXPECT_LT(s.replyMaxMs, 1000.0);
}

struct MedianCase {
    const char* name;
    std::vector<double> ms;
    double min, median, max;
};

TEST(LinkStatsMedian, LeastMiddleAndGreatestReplyTimes)
{
    const MedianCase cases[] = {
        {"none", {}, 0.0, 0.0, 0.0},
        {"one", {31.27}, 31.27, 31.27, 31.27},
        {"three", {30.0, 10.0, 20.0}, 10.0, 20.05, 30.0},
        {"an even count takes the lower middle", {40.0, 10.0, 30.0, 20.0}, 10.0, 20.05, 40.0},
        {"a few slow ones do not move it", {15.0, 15.0, 15.0, 2500.0, 2600.0}, 15.0, 15.05, 2600.0},
        {"above 100 ms to the millisecond", {150.4, 150.4, 150.4}, 150.4, 150.4, 150.4},
        {"between coarse steps", {180.0, 250.2, 251.7}, 180.0, 250.5, 251.7},
        {"beyond the last bucket", {4000.0, 5000.0, 6000.0}, 4000.0, 6000.0, 6000.0},
    };
    for (const MedianCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLinkStatistics();
        for (const double ms : c.ms)
            NoteReplyTime(ms / 1000.0);
        const LinkStatistics s = GetLinkStatistics();
        EXPECT_EQ(s.replies, static_cast<int64_t>(c.ms.size()));
        EXPECT_NEAR(s.replyMinMs, c.min, 1e-9);
        EXPECT_NEAR(s.replyMedianMs, c.median, 1e-6);
        EXPECT_NEAR(s.replyMaxMs, c.max, 1e-9);
    }
    ResetLinkStatistics();
}

// A day of readings: the middle of 170 000 replies, with no list kept.
TEST(LinkStatsMedian, ADayOfRepliesKeepsItsMedian)
{
    ResetLinkStatistics();
    for (int i = 0; i < 170000; ++i)
        NoteReplyTime((20.0 + (i % 100) * 0.1) / 1000.0);
    const LinkStatistics s = GetLinkStatistics();
    EXPECT_EQ(s.replies, 170000);
    EXPECT_NEAR(s.replyMedianMs, 24.95, 1e-6);
    EXPECT_NEAR(s.replyMaxMs, 29.9, 1e-9);
    ResetLinkStatistics();
}

}  // namespace
}  // namespace linktest
