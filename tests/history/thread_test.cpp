// The monitoring worker and the UI thread log at the same time: no line is
// lost from the count, none is garbled, and each thread's lines keep their
// order.
#include "history_fixture.h"

#include <atomic>
#include <map>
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
            SendStat(HIST_INFO, "worker " + std::to_string(i), 0, i % 2);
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

// A worker line whose list calls are still on their way to the UI thread
// when the operator erases the history. The erase must see it: the list
// and histCount agree afterwards. This needs the run-time to run calls
// posted earlier before a call made on the UI thread itself.
TEST_F(Concurrent, EraseAfterAWorkerLineStillInFlight)
{
    SendStat(HIST_STAT, "before", 0, 0);
    std::thread worker([] { SendStat(HIST_ERR, "serial error", 0, 0); });
    worker.join();
    EraseHistory(histPanel, HIST_ERASE, EVENT_COMMIT, nullptr, 0, 0);
    testutil::PumpEvents(100);
    EXPECT_EQ(static_cast<uint32_t>(ListCount()), histCount);
    const std::vector<std::string> labels = ListLabels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(WithoutStamp(labels.back()),
              BuildHistLine(HIST_WARN, "History viewer events were erased!", 0, nullptr));
}

}  // namespace
