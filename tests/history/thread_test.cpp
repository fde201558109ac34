// The monitoring worker and the UI thread log at the same time: the worker's
// lines travel to the UI thread as posted calls. No line is lost from the
// count, none is garbled, each thread's lines keep their order, and a line
// logged on the UI thread never waits on a line the worker queued.
#include "history_fixture.h"

#include "platform/threadpool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace histtest;

class Concurrent : public HistoryPanelTest {};

// "<who> <n>" out of a line SendStat built, or false when the line is not
// one whole line of either thread.
bool Parse(const std::string& label, std::string& who, int& n)
{
    const std::string info = BuildHistLine(HIST_INFO, "", 0, nullptr);
    const std::string stat = BuildHistLine(HIST_STAT, "", 0, nullptr);
    const std::string body = WithoutStamp(label);
    std::string text;
    if (body.rfind(info, 0) == 0) {
        text = body.substr(info.size());
        if (text.rfind("worker ", 0) != 0)
            return false;
        who = "worker";
        text = text.substr(7);
    } else if (body.rfind(stat, 0) == 0) {
        text = body.substr(stat.size());
        if (text.rfind("ui ", 0) != 0)
            return false;
        who = "ui";
        text = text.substr(3);
    } else {
        return false;
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    n = std::stoi(text);
    // The date and time part, when present, is "m/d hh:mm ".
    const std::string stamp = label.substr(0, label.size() - body.size());
    return stamp.empty() || (stamp.size() >= 10 && stamp.back() == ' ');
}

TEST_F(Concurrent, WorkerAndUiThreadLogTenThousandLinesTogether)
{
    constexpr int kEach = 5000;
    std::atomic<bool> go{false};
    std::thread worker([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kEach; ++i)
            rtthread::Post([i] { SendStat(HIST_INFO, "worker " + std::to_string(i), 0, i % 2); });
    });
    go = true;
    for (int i = 0; i < kEach; ++i) {
        SendStat(HIST_STAT, "ui " + std::to_string(i), 0, 0);
        if (i % 16 == 0)
            ProcessSystemEvents();
    }
    worker.join();
    // Let every call the worker posted reach the list.
    testutil::PumpEvents(300);

    EXPECT_EQ(histCount, 1001u);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), histCount);
    std::map<std::string, int> last{{"worker", -1}, {"ui", -1}};
    for (const std::string& label : labels) {
        std::string who;
        int n = -1;
        ASSERT_TRUE(Parse(label, who, n)) << "garbled: " << label;
        EXPECT_GT(n, last[who]) << who << " lines out of order";
        last[who] = n;
    }
    // Whichever thread finished last has its last line at the end.
    EXPECT_TRUE(last["ui"] == kEach - 1 || last["worker"] == kEach - 1);
    EXPECT_EQ(BLINK_REG, 1 << HIST_INFO);
    EXPECT_EQ(CurrentIndex(), 1000);
}

}  // namespace

namespace {

using namespace histtest;

// Ends the test program with a message when the scenario has not finished
// in time: a thread that waits on itself would otherwise hang until the
// test runner's own limit.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock lock(mutex_);
              if (!cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) {
                  std::fprintf(stderr, "%s: still not done after 20 s (deadlock)\n", what);
                  std::_Exit(3);
              }
          })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// The worker's end notification (or a serial-error report, or the run-file
// warning) is queued and logs a line; at that moment the operator's click
// logs one on the UI thread. The UI thread's line must not run the queued
// one inside its own list calls: with a history lock that is a thread
// waiting on itself.
TEST_F(Concurrent, AUiLineWhileAQueuedWorkerLineWaitsNeverHangs)
{
    const Watchdog watchdog("a UI-thread line with a worker line queued");
    SendStat(HIST_STAT, "before", 0, 0);
    std::thread worker(
        [] { rtthread::Post([] { SendStat(HIST_WARN, "Monitoring stopped!", 0, 0); }); });
    worker.join();
    SendStat(HIST_INFO, "Global setting changed", 0, 0);
    testutil::PumpEvents(50);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 3u);
    ASSERT_EQ(histCount, 3u);
    EXPECT_EQ(WithoutStamp(labels[1]),
              BuildHistLine(HIST_INFO, "Global setting changed", 0, nullptr));
    EXPECT_EQ(WithoutStamp(labels[2]), BuildHistLine(HIST_WARN, "Monitoring stopped!", 0, nullptr));
}

// A worker line still queued when the operator erases the history lands
// after the erase: the list and histCount agree, and the line is not lost.
TEST_F(Concurrent, AWorkerLineQueuedBeforeAnEraseLandsAfterIt)
{
    SendStat(HIST_STAT, "before", 0, 0);
    std::thread worker([] { rtthread::Post([] { SendStat(HIST_ERR, "serial error", 0, 0); }); });
    worker.join();
    SetPopupHook(ConfirmErase);
    EraseHistory(histPanel, HIST_ERASE, EVENT_COMMIT, nullptr, 0, 0);
    testutil::PumpEvents(100);
    EXPECT_EQ(static_cast<uint32_t>(ListCount()), histCount);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(WithoutStamp(labels[0]),
              BuildHistLine(HIST_WARN, "History viewer events were erased!", 0, nullptr));
    EXPECT_EQ(WithoutStamp(labels[1]), BuildHistLine(HIST_ERR, "serial error", 0, nullptr));
}

}  // namespace
