// Files used by several threads at once: a sync that the disk holds up on
// one handle holds up nobody else (nor the same handle's next line or its
// close), and handles written, synced, read, opened and closed side by side
// keep every byte and stay the smallest free numbers.
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Far longer than any of the calls takes here, even under a sanitizer on a
// busy machine; only a call stuck behind the held sync runs into it.
constexpr auto kStuck = 20s;

// A sync that stays in the "disk" until released.
class HeldSync {
public:
    FileSyncHook Hook()
    {
        return [this](int /*descriptor*/) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            return 0;
        };
    }
    bool WaitEntered()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kStuck, [this] { return entered_; });
    }
    void Release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

TEST(FileThreads, ASyncHeldUpInTheDiskHoldsUpNoOtherCall)
{
    testutil::TempDir dir;
    const int a = CVI_OpenFile(dir.file("a.csv"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    const int b = CVI_OpenFile(dir.file("b.csv"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    HeldSync held;
    ASSERT_EQ(SetFileSyncHookForTest(a, held.Hook()), 0);
    ASSERT_EQ(WriteLine(a, "before the sync", -1), 16);
    std::future<int> syncA = std::async(std::launch::async, [a] { return FlushFile(a); });
    ASSERT_TRUE(held.WaitEntered());

    struct Step {
        const char* what;
        std::function<bool()> run;
    };
    const Step steps[] = {
        {"a line on another handle", [b] { return WriteLineNow(b, "other file") == 11; }},
        {"a read on another handle",
         [b] {
             std::string line;
             return SetFilePtr(b, 0, VAL_START_OF_FILE) == 0 && ReadLine(b, line, 100) == 10 &&
                    line == "other file";
         }},
        {"a sync of another handle", [b] { return FlushFile(b) == 0; }},
        {"an open and a close of a third file",
         [&dir] {
             const int c = CVI_OpenFile(dir.file("c.csv"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
             return c > 0 && WriteLine(c, "third", -1) == 6 && CVI_CloseFile(c) == 0;
         }},
        {"a line on the handle being synced",
         [a] { return WriteLineNow(a, "during the sync") == 16; }},
        {"a close of the handle being synced", [a] { return CVI_CloseFile(a) == 0; }},
    };
    for (const Step& step : steps) {
        std::future<bool> done = std::async(std::launch::async, step.run);
        if (done.wait_for(kStuck) != std::future_status::ready) {
            ADD_FAILURE() << step.what << " waited for the other sync";
            held.Release();
        }
        EXPECT_TRUE(done.get()) << step.what;
    }
    EXPECT_EQ(syncA.wait_for(0s), std::future_status::timeout)
        << "the sync was over before the steps were";
    held.Release();
    EXPECT_EQ(syncA.get(), 0);
    EXPECT_EQ(CVI_CloseFile(b), 0);
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("a.csv")), "before the sync\nduring the sync\n");
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("b.csv")), "other file\n");
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("c.csv")), "third\n");
}

TEST(FileThreads, HandlesUsedSideBySideKeepEveryLine)
{
    testutil::TempDir dir;
    constexpr int kFiles = 6;
    constexpr int kLines = 300;
    auto lineOf = [](int file, int i) {
        return "file " + std::to_string(file) + " line " + std::to_string(i);
    };
    std::vector<int> handles;
    for (int f = 0; f < kFiles; ++f) {
        handles.push_back(CVI_OpenFile(dir.file("f" + std::to_string(f)), VAL_READ_WRITE,
                                       VAL_TRUNCATE, VAL_ASCII));
        ASSERT_GT(handles.back(), 0);
    }
    // As the run file is used: one thread writes each line at once while
    // another syncs the same handle now and then.
    std::vector<std::thread> threads;
    std::vector<int> failures(kFiles * 2, 0);
    for (int f = 0; f < kFiles; ++f) {
        threads.emplace_back([&, f] {
            for (int i = 0; i < kLines; ++i)
                failures[2 * f] += WriteLineNow(handles[f], lineOf(f, i)) > 0 ? 0 : 1;
        });
        threads.emplace_back([&, f] {
            for (int i = 0; i < 3; ++i)
                failures[2 * f + 1] += FlushFile(handles[f]) == 0 ? 0 : 1;
        });
    }
    // And the table changes under them.
    threads.emplace_back([&dir] {
        for (int i = 0; i < 200; ++i) {
            const int h = CVI_OpenFile(dir.file("churn"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
            if (h > 0)
                CVI_CloseFile(h);
        }
    });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::count(failures.begin(), failures.end(), 0), kFiles * 2);

    for (int f = 0; f < kFiles; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(SetFilePtr(handles[f], 0, VAL_START_OF_FILE), 0);
        std::string line;
        for (int i = 0; i < kLines; ++i) {
            ASSERT_GT(ReadLine(handles[f], line, 100), 0);
            ASSERT_EQ(line, lineOf(f, i));
        }
        EXPECT_EQ(ReadLine(handles[f], line, 100), -2);
    }
    for (const int h : handles)
        EXPECT_EQ(CVI_CloseFile(h), 0);
    const int next = CVI_OpenFile(dir.file("next"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
    EXPECT_EQ(next, *std::min_element(handles.begin(), handles.end()))
        << "the smallest free handle is given";
    CVI_CloseFile(next);
}

}  // namespace
