// The run file's writer on a clock of the test's own: every line is in the
// file as soon as it is written, syncs come at most every
// RUN_SYNC_INTERVAL_S seconds of the run and once at its end, a sync that
// the disk holds up holds up no line, and a sync that fails gives the file
// up.
#include "monitor/runlog_writer.h"
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Far longer than anything here takes; only a wait that would never end
// runs into it.
constexpr auto kNever = 20s;

// Stands for the disk: counts the syncs, and can hold the first one until
// released or make them fail.
class FakeDisk {
public:
    explicit FakeDisk(bool holdFirst = false, int status = 0) : held_(holdFirst), status_(status) {}
    std::function<int(int)> Sync()
    {
        return [this](int /*handle*/) {
            std::unique_lock lock(mutex_);
            ++syncs_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !held_; });
            return status_;
        };
    }
    bool WaitForSyncs(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kNever, [&] { return syncs_ >= count; });
    }
    int Syncs()
    {
        const std::lock_guard lock(mutex_);
        return syncs_;
    }
    void Release()
    {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int syncs_ = 0;
    bool held_;
    const int status_;
};

std::string ReadingLine(int i) { return "2026-12-15T16:20:05.123+00:00," + std::to_string(i); }

TEST(RunLogWriter, SyncsAtMostEveryIntervalOfTheRunAndAtItsEnd)
{
    struct Case {
        const char* why;
        std::vector<double> times;  // of the readings, in seconds of the run
        std::set<int> asking;       // the readings whose line asks for a sync
    };
    std::vector<double> everySecond;
    for (int i = 0; i <= 31; ++i)
        everySecond.push_back(i);
    const Case cases[] = {
        {"one reading a second", everySecond, {5, 10, 15, 20, 25, 30}},
        {"a run shorter than the interval", {0.5, 1.5, 2.5, 3.5, 4.5}, {}},
        {"readings a little slower than a second",
         {1.2, 2.4, 3.6, 4.8, 6.0, 7.2, 8.4, 9.6, 10.8, 12.0},
         {4, 9}},
        {"a long gap (the operator answering a popup) asks once, not for each interval missed",
         {1, 2, 40, 41, 44, 45, 46},
         {2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testutil::TempDir dir;
        const std::string path = dir.file("run.csv");
        const int handle = CreateNewFile(path);
        ASSERT_GT(handle, 0);
        FakeDisk disk;
        double now = 0.0;
        std::string written;
        {
            RunFileWriter writer(handle, {[&now] { return now; }, disk.Sync()});
            int asked = 0;
            for (int i = 0; i < static_cast<int>(c.times.size()); ++i) {
                now = c.times[static_cast<size_t>(i)];
                ASSERT_EQ(writer.WriteLine(ReadingLine(i)), 0);
                written += ReadingLine(i) + "\n";
                EXPECT_EQ(testutil::ReadFileBytes(path), written)
                    << "reading " << i << " is in the file without a sync";
                if (c.asking.count(i) != 0) {
                    ++asked;
                    ASSERT_TRUE(disk.WaitForSyncs(asked)) << "reading " << i;
                }
            }
        }
        EXPECT_EQ(disk.Syncs(), static_cast<int>(c.asking.size()) + 1)
            << "the syncs asked for and the one at the end";
        EXPECT_EQ(testutil::ReadFileBytes(path), written);
    }
}

TEST(RunLogWriter, ASyncHeldUpByTheDiskHoldsUpNoLine)
{
    testutil::TempDir dir;
    const std::string path = dir.file("run.csv");
    const int handle = CreateNewFile(path);
    ASSERT_GT(handle, 0);
    FakeDisk disk(/*holdFirst=*/true);
    double now = 0.0;
    {
        RunFileWriter writer(handle, {[&now] { return now; }, disk.Sync()});
        // The lines go on from another thread, so that one stuck behind the
        // held sync fails the test instead of hanging it.
        std::future<bool> lines = std::async(std::launch::async, [&] {
            for (int i = 1; i <= 20; ++i) {
                now = i;
                if (writer.WriteLine(ReadingLine(i)) != 0)
                    return false;
                if (i == 5 && !disk.WaitForSyncs(1))
                    return false;
            }
            return true;
        });
        const bool done = lines.wait_for(kNever) == std::future_status::ready;
        EXPECT_TRUE(done) << "a line waited for the held sync";
        EXPECT_EQ(disk.Syncs(), 1) << "no second sync starts while the first is held";
        disk.Release();
        EXPECT_TRUE(lines.get());
        EXPECT_EQ(testutil::SplitLines(testutil::ReadFileBytes(path)).size(), 20u);
        // The one due at 10 s waited for the held one; those due later
        // while it waited add nothing.
        EXPECT_TRUE(disk.WaitForSyncs(2));
    }
    EXPECT_EQ(disk.Syncs(), 3);
}

TEST(RunLogWriter, AFailedSyncGivesTheFileUp)
{
    testutil::TempDir dir;
    const int handle = CreateNewFile(dir.file("run.csv"));
    ASSERT_GT(handle, 0);
    FakeDisk disk(/*holdFirst=*/false, /*status=*/FILE_ERR_IO);
    double now = 0.0;
    RunFileWriter writer(handle, {[&now] { return now; }, disk.Sync()});
    now = RUN_SYNC_INTERVAL_S;
    ASSERT_EQ(writer.WriteLine(ReadingLine(1)), 0);
    ASSERT_TRUE(disk.WaitForSyncs(1));
    // The failure is known once the syncing thread is back from the disk.
    const auto until = std::chrono::steady_clock::now() + kNever;
    int status = 0;
    while (status == 0 && std::chrono::steady_clock::now() < until) {
        status = writer.WriteLine(ReadingLine(2));
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(status, -1);
}

}  // namespace
