// Waiting on the UI thread keeps timers alive but holds the operator's input
// back until the wait is over; off the UI thread a wait simply sleeps.
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Checks the waiting and clock functions against real elapsed time. The parameterized test posts
// one key or mouse event to an InputCounter, runs Delay and SyncWait while a timer ticks, and
// expects the input to arrive only once events are pumped afterwards. The other tests bound the
// wall and CPU time of waits on and off the UI thread, then check Timer and the system date and
// time. Durations are compared with limits rather than exact values, because scheduling adds some
// time.
class InputCounter final : public QWidget {
public:
    int inputs = 0;

protected:
    void keyPressEvent(QKeyEvent* /*event*/) override { ++inputs; }
    void mousePressEvent(QMouseEvent* /*event*/) override { ++inputs; }
};

struct InputCase {
    const char* name;
    // Builds a new event for each use, because postEvent takes ownership of the event and deletes
    // it after delivery.
    std::function<QEvent*()> make;
};

class DelayOnUiThread : public ::testing::TestWithParam<InputCase> {};

TEST_P(DelayOnUiThread, KeepsTimersTickingAndHoldsInputUntilAfterTheWait)
{
    InputCounter widget;
    widget.resize(50, 50);
    widget.show();
    testutil::PumpEvents(20);

    int ticks = 0;
    // Declared after ticks and so destroyed before it; the connected lambda holds a reference to
    // the counter.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    // Posted before the first wait, so the same event has to stay pending through both.
    QCoreApplication::postEvent(&widget, GetParam().make());
    const std::function<void(double)> waits[] = {
        [](double s) { Delay(s); },
        [](double s) { SyncWait(Timer(), s); },
    };
    for (const auto& wait : waits) {
        // Reset so that each kind of wait must produce its own ticks.
        ticks = 0;
        wait(0.25);
        // A 10 ms timer could tick about 25 times in 0.25 seconds; asking for 3 leaves room for a
        // busy machine.
        EXPECT_GE(ticks, 3) << GetParam().name;
        EXPECT_EQ(widget.inputs, 0) << GetParam().name;
    }
    timer.stop();
    testutil::PumpEvents(30);
    // Exactly one: the held input is neither lost nor delivered twice.
    EXPECT_EQ(widget.inputs, 1) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DelayOnUiThread,
    ::testing::Values(
        InputCase{"key",
                  [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }},
        InputCase{"mouse",
                  [] {
                      return new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Delay, OnTheUiThreadSleepsInsteadOfSpinning)
{
    const std::clock_t cpuBefore = std::clock();
    const double before = Timer();
    Delay(0.4);
    const double wall = Timer() - before;
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_GE(wall, 0.4);
    // clock() measures processor time. For a wait of 0.4 seconds it must stay below 0.2, while a
    // busy loop would use nearly all of it.
    EXPECT_LT(cpu, wall * 0.5);
}

TEST(Delay, OffTheUiThreadWaitsAtLeastTheTimeAsked)
{
    double waited = 0;
    double syncWaited = 0;
    std::thread worker([&] {
        double start = Timer();
        Delay(0.1);
        waited = Timer() - start;
        start = Timer();
        SyncWait(start - 0.05, 0.1);  // half of it has passed already
        syncWaited = Timer() - start;
    });
    // After the join the worker's results can be read without a race.
    worker.join();
    EXPECT_GE(waited, 0.1);
    // The interval began 0.05 seconds ago, so about 0.05 remain. Counting the full 0.1 from now
    // would break the upper limit below.
    EXPECT_GE(syncWaited, 0.049);
    EXPECT_LT(syncWaited, 0.1);
}

TEST(Delay, NothingToWaitForReturnsAtOnce)
{
    // SyncWait: an end already passed, or no interval; Delay: no time.
    const double syncCases[][2] = {{-1.0, 0.5}, {0.0, 0.0}, {0.0, -3.0}};
    const double delays[] = {0.0, -1.0};
    const double before = Timer();
    for (const auto& c : syncCases)
        SyncWait(Timer() + c[0], c[1]);
    for (double d : delays)
        Delay(d);
    // All five calls share this limit. The first pair, for instance, starts 1.0 second ago and
    // lasts 0.5, so it ended half a second ago.
    EXPECT_LT(Timer() - before, 0.05);
}

TEST(Timer, IsMonotonicWithFineResolution)
{
    double last = Timer();
    bool moved = false;
    for (int i = 0; i < 1000; ++i) {
        const double now = Timer();
        ASSERT_GE(now, last);
        // Two equal readings in a row are allowed; one advance within the thousand is enough.
        moved = moved || now > last;
        last = now;
    }
    EXPECT_TRUE(moved);
}

TEST(SystemDate, MatchesTheLocalClock)
{
    // The time fields start at -1, outside their ranges, so a call that left them unset would fail
    // the checks below.
    int month = 0, day = 0, year = 0, hours = -1, minutes = -1, seconds = -1;
    ASSERT_EQ(GetSystemDate(month, day, year), 0);
    ASSERT_EQ(CVI_GetSystemTime(hours, minutes, seconds), 0);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    EXPECT_EQ(year, local.tm_year + 1900);
    EXPECT_EQ(month, local.tm_mon + 1);
    EXPECT_EQ(day, local.tm_mday);
    EXPECT_GE(hours, 0);
    EXPECT_LE(hours, 23);
    EXPECT_GE(minutes, 0);
    EXPECT_LE(minutes, 59);
    EXPECT_GE(seconds, 0);
    // 60 is allowed for a leap second.
    EXPECT_LE(seconds, 60);
}

}  // namespace
