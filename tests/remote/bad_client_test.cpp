// Clients that misbehave: a line past the limit, binary garbage, half
// lines, a client that never reads its replies, a flood of queries, more
// connections than allowed. None of them may keep the UI thread from its
// own events, grow the program without bound, or crash it; the other
// clients go on being answered. And the network run-time never delivers a
// client's command inside a wait of the UI thread.
#include "tests/remote/remote_fixture.h"

#include "link/values.h"
#include "platform/utility.h"
#include "remote/scpi.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace remotetest {
namespace {

using BadClient = RemoteTest;
using linktest::HistoryLinesWith;

// How late the UI thread's own 20 ms timer gets while something goes on:
// the worst gap between its ticks.
class TickWatch {
public:
    TickWatch()
    {
        last_ = Timer();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = Timer();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        timer_.start(20);
    }
    double worst() const { return worst_; }

private:
    QTimer timer_;
    double last_ = 0.0;
    double worst_ = 0.0;
};

TEST_F(BadClient, ALineLongerThanTheLimitIsDroppedWithMinus363)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient c(port());
    EXPECT_EQ(Ask(c, std::string(SCPI_MAX_LINE + 1, 'A') + "\n*OPC?").at(0), "1");
    EXPECT_EQ(NextError(c).substr(0, 5), "-363,");
    // One that never ends, then a line after it.
    c.Send(std::string(200000, 'B'));
    EXPECT_EQ(Ask(c, "\n*IDN?").size(), 1u);
    EXPECT_EQ(NextError(c).substr(0, 5), "-363,");
    EXPECT_EQ(NextError(c), "0,\"No error\"");
}

TEST_F(BadClient, BinaryGarbageAndHalfLinesGetErrorsAndTheClientIsStillAnswered)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    std::mt19937 random(7);
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage.push_back(static_cast<char>(random() & 0xFF));
    const size_t from = sim->Frames().size();
    c.Send(garbage);
    EXPECT_EQ(Ask(c, "\n*CLS;*IDN?").size(), 1u) << "answered after the garbage";
    // Nothing of it reached the block.
    EXPECT_TRUE(SetpointFrames(from).empty());

    c.Send("*ID");
    RunLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(Ask(c, "N?").at(0).substr(0, 10), "VIRIRAVIZU");
}

TEST_F(BadClient, AClientThatNeverReadsIsSlowedThenDroppedAndOthersAreAnswered)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient deaf(port());
    TcpClient other(port());
    const TickWatch ticks;
    std::string queries;
    for (int i = 0; i < 1000; ++i)
        queries += "*IDN?;*IDN?;*IDN?;*IDN?\n";
    size_t taken = 0;
    const double until = Timer() + 3.0;
    int answered = 0;
    while (Timer() < until) {
        taken += deaf.SendSome(queries);
        if (Ask(other, "MEAS:TEMP?", 1, 2.0).size() == 1)
            ++answered;
    }
    // TCP itself holds the client back once the program stops reading it:
    // what it got to send is bounded by the buffers on the way.
    EXPECT_LT(taken, 16u * 1024 * 1024);
    EXPECT_GT(answered, 10);
    EXPECT_LT(ticks.worst(), 0.25) << "the UI thread's timer was held up";
    // Its replies never move: after the stall time it is dropped (looked
    // at in the history, since a look at the socket would read it).
    EXPECT_TRUE(RunLoopUntil([] { return HistoryLinesWith(" left") == 1; }, 20.0));
    EXPECT_TRUE(RunLoopUntil([&] { return deaf.Closed(); }, 5.0));
    EXPECT_EQ(Ask(other, "*IDN?").size(), 1u);
}

TEST_F(BadClient, AFloodOfQueriesIsServedInTurnsThatLeaveTheWindowItsEvents)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient flood(port());
    const TickWatch ticks;
    std::string queries;
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        queries += "MEAS:TEMP?\n";
    size_t sent = 0;
    const bool done = RunLoopUntil(
        [&] {
            if (sent < queries.size())
                sent += flood.SendSome(std::string_view(queries).substr(sent));
            return flood.Lines().size() >= static_cast<size_t>(count);
        },
        60.0);
    EXPECT_TRUE(done) << flood.Lines().size() << " replies";
    EXPECT_LT(ticks.worst(), 0.25);
    EXPECT_EQ(flood.Lines().back(), "23.4");
}

TEST_F(BadClient, ConnectionsPastTheLimitAreClosedAtOnce)
{
    Listen(REMOTE_READ_ONLY);
    std::vector<std::unique_ptr<TcpClient>> clients;
    for (int i = 0; i < REMOTE_MAX_CLIENTS + 1; ++i)
        clients.push_back(std::make_unique<TcpClient>(port()));
    EXPECT_TRUE(RunLoopUntil([&] { return clients.back()->Closed(); }, 5.0));
    for (int i = 0; i < REMOTE_MAX_CLIENTS; ++i)
        EXPECT_EQ(Ask(*clients[static_cast<size_t>(i)], "*OPC?").size(), 1u) << i;
}

TEST_F(BadClient, CommandsAreNeverRunInsideAWaitOfTheUiThread)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient c(port());
    double waitEnded = 0.0;
    double replied = 0.0;
    QTimer::singleShot(0, [&] {
        c.Send("*IDN?\n");
        Delay(0.5);
        waitEnded = Timer();
    });
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            if (replied == 0.0 && !c.Lines().empty())
                replied = Timer();
            return replied > 0.0 && waitEnded > 0.0;
        },
        5.0));
    EXPECT_GE(replied, waitEnded);
}

TEST_F(BadClient, TheMetricsEndpointAnswersAScrapeAndNothingElse)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient scrape(MetricsListeningPort());
    scrape.Send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(RunLoopUntil([&] { return scrape.Closed(); }, 5.0));
    const std::string got = scrape.Received();
    EXPECT_EQ(got.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(got.find("rx7300_process_temperature_celsius{port=\"COM1\",controller=\"\"} 23.4\n"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("rx7300_link_up{port=\"COM1\",controller=\"\"} 1\n"), std::string::npos);

    TcpClient post(MetricsListeningPort());
    post.Send("POST /metrics HTTP/1.1\r\n\r\nx=1");
    ASSERT_TRUE(RunLoopUntil([&] { return post.Closed(); }, 5.0));
    EXPECT_EQ(post.Received().substr(0, 12), "HTTP/1.1 405");

    TcpClient noise(MetricsListeningPort());
    noise.Send(std::string(20000, 'x'));
    ASSERT_TRUE(RunLoopUntil([&] { return noise.Closed(); }, 5.0));
    EXPECT_EQ(noise.Received().substr(0, 12), "HTTP/1.1 431");
}

TEST_F(BadClient, TheMetricsAreInCelsiusWhenTheControllerRunsInFahrenheit)
{
    sim->Command("set unit F");
    sim->Command("set pv 68");
    sim->Command("set sv 212");
    ASSERT_EQ(ReadControllerValues(), 2);
    testutil::PumpEvents(20);
    Listen(REMOTE_OFF);
    TcpClient scrape(MetricsListeningPort());
    scrape.Send("GET /metrics HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(RunLoopUntil([&] { return scrape.Closed(); }, 5.0));
    const std::string got = scrape.Received();
    EXPECT_NE(got.find("rx7300_process_temperature_celsius{port=\"COM1\",controller=\"\"} 20\n"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("rx7300_set_temperature_celsius{port=\"COM1\",controller=\"\"} 100\n"),
              std::string::npos);
    EXPECT_EQ(RemoteListeningPort(), 0) << "remote control stays off";
}

}  // namespace
}  // namespace remotetest
