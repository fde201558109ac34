// Thread pool: where the end notification runs, with which value, and that
// waiting on the UI thread does not deadlock a worker that needs the UI.
#include "platform/threadpool.h"
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Runs functions on the default thread pool and checks when, where and with which value their end
// is reported. Schedule hands a Job to the worker function and a Notice to RecordEnd, which fills
// it in on whichever thread delivers the notification, hence the atomic fields. The tests run on
// the UI thread, so a notification addressed to them arrives only while they pump events or wait
// with OPT_TP_PROCESS_EVENTS_WHILE_WAITING. Both objects live on the test's stack, so a scheduled
// function must be waited to its end before the test returns. The pool also refuses a new function
// until the previous one is completely over.
struct Notice {
    std::atomic<int> calls{0};
    std::atomic<int> value{-999};
    std::atomic<unsigned> thread{0};
    std::atomic<int> functionId{0};
};

void RecordEnd(int /*pool*/, int functionId, unsigned event, int value, void* data)
{
    auto* notice = static_cast<Notice*>(data);
    // Other events are dropped so that calls counts ends alone.
    if (event != EVENT_TP_THREAD_FUNCTION_END)
        return;
    notice->value = value;
    notice->thread = CmtGetCurrentThreadID();
    notice->functionId = functionId;
    // Raised last: a thread that sees calls at 1 then also finds value, thread and functionId
    // already stored.
    notice->calls++;
}

// Steers a worker function and records how far it got. release starts true, so a job runs straight
// through unless the test clears the flag before scheduling. result is a plain int because the
// tests set it before the worker starts.
struct Job {
    std::atomic<bool> returned{false};
    std::atomic<bool> release{true};
    std::atomic<bool> afterExit{false};
    int result = 0;
};

int ReturnResult(void* data)
{
    auto* job = static_cast<Job*>(data);
    // Holds the worker here while release is false. A test that clears the flag must set it again,
    // or the function never ends.
    while (!job->release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set before the return itself, so a test that sees the flag knows the function is about to
    // end, not that the pool has already dealt with its result.
    job->returned = true;
    return job->result;
}

void EndEarly(Job& job) { CmtExitThreadPoolThread(job.result); }

int ExitsThroughPool(void* data)
{
    auto* job = static_cast<Job*>(data);
    job->returned = true;
    EndEarly(*job);  // from a nested call: the whole function must end
    // Reached only if the exit call came back. The test would then see it twice: afterExit is true
    // and the reported value is -1 instead of 7.
    job->afterExit = true;
    return -1;
}

// Polls without processing events, so a notification queued to the calling thread stays queued
// meanwhile. The flag is read once more at the end, so one set right at the deadline still counts.
bool WaitFor(const std::atomic<bool>& flag, double seconds)
{
    const double end = Timer() + seconds;
    while (!flag && Timer() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Schedules fn with RecordEnd as its end callback and returns the id. The checks are EXPECT
// because ASSERT macros can't be used in a function that returns a value; after a failure the test
// goes on with whatever id holds.
int Schedule(ThreadFunctionPtr fn, Job& job, Notice& notice, unsigned notifyThread,
             int priority = THREAD_PRIORITY_NORMAL)
{
    int id = 0;
    const int status =
        CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, fn, &job, priority, RecordEnd,
                                         EVENT_TP_THREAD_FUNCTION_END, &notice, notifyThread, &id);
    EXPECT_EQ(status, 0);
    EXPECT_GT(id, 0);
    return id;
}

TEST(ThreadPool, EndNotificationIsQueuedToTheUiThreadWithTheResult)
{
    const unsigned ui = CmtGetCurrentThreadID();
    Job job;
    job.result = 42;
    Notice notice;
    const int id = Schedule(ReturnResult, job, notice, ui);

    ASSERT_TRUE(WaitFor(job.returned, 5.0));
    // The UI thread has not processed events: the notification must still
    // be waiting for it, not have run on the worker.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(notice.calls.load(), 0);
    // The function has returned but still counts as running, because its notification has not been
    // delivered.
    EXPECT_EQ(CmtRunningThreadPoolFunctions(), 1);

    // Pumps in short steps and stops as soon as the notification arrives; five seconds is only the
    // limit for a failing run.
    const double end = Timer() + 5.0;
    while (notice.calls == 0 && Timer() < end)
        testutil::PumpEvents(5);
    ASSERT_EQ(notice.calls.load(), 1);
    EXPECT_EQ(notice.value.load(), 42);
    EXPECT_EQ(notice.thread.load(), ui);
    EXPECT_EQ(notice.functionId.load(), id);
    // The notification has been delivered by now, so a wait that processes no events can succeed.
    EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0), 0);
    EXPECT_EQ(CmtRunningThreadPoolFunctions(), 0);
}

TEST(ThreadPool, NotificationForAnotherThreadRunsOnTheWorker)
{
    const unsigned ui = CmtGetCurrentThreadID();
    Job job;
    job.result = 3;
    Notice notice;
    // ui + 1000 merely has to differ from this thread's id; the notification must then not be
    // queued here.
    const int id = Schedule(ReturnResult, job, notice, ui + 1000);
    // Without processing events: the notification does not need the UI.
    EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0), 0);
    EXPECT_EQ(notice.calls.load(), 1);
    EXPECT_EQ(notice.value.load(), 3);
    EXPECT_NE(notice.thread.load(), ui);
    // Zero is the initial value in Notice, so this shows that RecordEnd stored a real id.
    EXPECT_NE(notice.thread.load(), 0u);
}

TEST(ThreadPool, ExitThreadEndsTheFunctionWithItsResult)
{
    Job job;
    job.result = 7;
    Notice notice;
    const int id = Schedule(ExitsThroughPool, job, notice, CmtGetCurrentThreadID());
    // The notification is addressed to this thread, so the wait itself has to process events for
    // calls to be 1 afterwards.
    ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id,
                                                     OPT_TP_PROCESS_EVENTS_WHILE_WAITING),
              0);
    EXPECT_TRUE(job.returned);
    EXPECT_FALSE(job.afterExit);
    EXPECT_EQ(notice.calls.load(), 1);
    EXPECT_EQ(notice.value.load(), 7);
}

// Shared between the waiting test and the call its worker sends to the UI thread. uiId must be set
// before scheduling, since the call compares its own thread id with it.
struct UiCaller {
    std::atomic<bool> ranOnUi{false};
    unsigned uiId = 0;
};

int CallsIntoTheUiThread(void* data)
{
    auto* caller = static_cast<UiCaller*>(data);
    // Blocks this worker until the UI thread runs the call.
    rtthread::RunAndWait([caller] { caller->ranOnUi = CmtGetCurrentThreadID() == caller->uiId; });
    return 5;
}

TEST(ThreadPool, WaitingWithEventsLetsAWorkerThatNeedsTheUiFinish)
{
    UiCaller caller;
    caller.uiId = CmtGetCurrentThreadID();
    Notice notice;
    int id = 0;
    ASSERT_EQ(CmtScheduleThreadPoolFunctionAdv(
                  DEFAULT_THREAD_POOL_HANDLE, CallsIntoTheUiThread, &caller, THREAD_PRIORITY_LOWEST,
                  RecordEnd, EVENT_TP_THREAD_FUNCTION_END, &notice, caller.uiId, &id),
              0);
    // While waiting, this thread has to run both the worker's call and the end notification. A
    // wait without events would leave the worker blocked on the UI thread and the UI thread
    // blocked on the worker.
    ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id,
                                                     OPT_TP_PROCESS_EVENTS_WHILE_WAITING),
              0);
    EXPECT_TRUE(caller.ranOnUi);
    // The wait on the UI thread returns with the run completely over.
    EXPECT_EQ(notice.calls.load(), 1);
    EXPECT_EQ(notice.value.load(), 5);
    EXPECT_EQ(CmtRunningThreadPoolFunctions(), 0);
}

TEST(ThreadPool, FunctionCountsAsRunningUntilItsNotificationIsDelivered)
{
    Job job;
    // Keeps the function from returning, so the first count of 1 below doesn't depend on timing.
    job.release = false;
    job.result = 1;
    Notice notice;
    const int id = Schedule(ReturnResult, job, notice, CmtGetCurrentThreadID());
    EXPECT_EQ(CmtRunningThreadPoolFunctions(), 1);
    job.release = true;
    ASSERT_TRUE(WaitFor(job.returned, 5.0));
    // Still 1 after the return: this thread has processed no events, so the notification is
    // outstanding.
    EXPECT_EQ(CmtRunningThreadPoolFunctions(), 1);
    ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id,
                                                     OPT_TP_PROCESS_EVENTS_WHILE_WAITING),
              0);
    EXPECT_EQ(notice.calls.load(), 1);
    EXPECT_EQ(CmtRunningThreadPoolFunctions(), 0);
    // An id that is over stays waitable.
    EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0), 0);
}

// Reads the calling thread's own entry, so the same function measures a worker and the UI thread.
// On a worker the number travels as the function's result and arrives in notice.value.
int NiceOfThisThread(void* /*data*/)
{
    // Field 19 of the thread's stat line is its nice value; the command name
    // in parentheses may hold blanks, so count from its closing parenthesis.
    std::ifstream stat("/proc/thread-self/stat");
    std::string line;
    std::getline(stat, line);
    // The last parenthesis is the right one, as the command name may contain closing parentheses
    // itself.
    const auto close = line.rfind(')');
    // Nice values run from -20 to 19, so -100 can't be mistaken for one.
    if (close == std::string::npos)
        return -100;
    // Skips the parenthesis and the blank after it, so the first word read is field 3.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Seventeen reads, for fields 3 to 19, each overwriting the last, leave field 19 in the
    // string.
    for (int i = 3; i <= 19; ++i)
        fields >> field;
    return std::stoi(field);
}

TEST(ThreadPool, LowestPriorityRunsTheWorkerAtTheHighestNiceValue)
{
    Notice notice;
    int id = 0;
    ASSERT_EQ(CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, NiceOfThisThread,
                                               nullptr, THREAD_PRIORITY_LOWEST, RecordEnd,
                                               EVENT_TP_THREAD_FUNCTION_END, &notice, 0, &id),
              0);
    // The notification went to thread id 0 rather than to this thread, so waiting without events
    // is enough.
    ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0), 0);
    EXPECT_EQ(notice.value.load(), 19);
    // The UI thread keeps its own priority.
    EXPECT_EQ(NiceOfThisThread(nullptr), 0);
}

TEST(ThreadPool, RejectsWhatItCannotRun)
{
    Job job;
    Notice notice;
    // A start value no successful call would give, to show that refused calls leave the id alone.
    int id = -5;
    EXPECT_EQ(CmtScheduleThreadPoolFunctionAdv(7, ReturnResult, &job, 0, RecordEnd,
                                               EVENT_TP_THREAD_FUNCTION_END, &notice, 0, &id),
              TP_ERR_BAD_POOL);
    EXPECT_EQ(CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, nullptr, &job, 0,
                                               RecordEnd, EVENT_TP_THREAD_FUNCTION_END, &notice, 0,
                                               &id),
              TP_ERR_START_FAILED);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, 1 << 30, 0),
              TP_ERR_BAD_FUNCTION_ID);
    EXPECT_EQ(notice.calls.load(), 0);
}

TEST(ThreadPool, ThreadIdsAreStablePerThreadAndDistinct)
{
    const unsigned here = CmtGetCurrentThreadID();
    EXPECT_EQ(CmtGetCurrentThreadID(), here);
    unsigned other = 0;
    // The join makes the plain variable readable here without a race.
    std::thread([&] { other = CmtGetCurrentThreadID(); }).join();
    EXPECT_NE(other, here);
    EXPECT_NE(other, 0u);
}

}  // namespace

namespace {

// One worker at a time: a second function cannot start while the first is
// listed (it would poll the same controller), and a bounded wait for a
// function that does not end gives up.
TEST(ThreadPool, ASecondFunctionIsRefusedUntilTheFirstIsCompletelyOver)
{
    Job first;
    first.release = false;
    first.result = 1;
    Notice notice;
    const int id = Schedule(ReturnResult, first, notice, CmtGetCurrentThreadID());
    Job second;
    Notice secondNotice;
    int secondId = 0;
    EXPECT_EQ(CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, ReturnResult, &second, 0,
                                               RecordEnd, EVENT_TP_THREAD_FUNCTION_END,
                                               &secondNotice, CmtGetCurrentThreadID(), &secondId),
              TP_ERR_BUSY);
    EXPECT_EQ(secondId, 0);
    // The function is still held by release, so the 0.05 second limit has to run out.
    EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletionEx(DEFAULT_THREAD_POOL_HANDLE, id, 0, 0.05),
              TP_ERR_TIMEOUT);

    first.release = true;
    ASSERT_TRUE(WaitFor(first.returned, 5.0));
    // Returned, but its notification is still queued to this thread.
    EXPECT_EQ(CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, ReturnResult, &second, 0,
                                               RecordEnd, EVENT_TP_THREAD_FUNCTION_END,
                                               &secondNotice, CmtGetCurrentThreadID(), &secondId),
              TP_ERR_BUSY);
    ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id,
                                                     OPT_TP_PROCESS_EVENTS_WHILE_WAITING),
              0);
    // The same job is accepted now that the first notification has been delivered; Schedule itself
    // checks for status 0.
    const int next = Schedule(ReturnResult, second, secondNotice, CmtGetCurrentThreadID());
    EXPECT_GT(next, id);
    ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, next,
                                                     OPT_TP_PROCESS_EVENTS_WHILE_WAITING),
              0);
    EXPECT_EQ(notice.calls.load(), 1);
    // One call, from the accepted run: the two refused attempts must not have sent a notification.
    EXPECT_EQ(secondNotice.calls.load(), 1);
}

}  // namespace
