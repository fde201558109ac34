// The monitoring worker: at most one thread function at a time, on a thread
// of its own, and its end notification. The program never runs two workers
// (two would poll one controller), so a second function scheduled while the
// first is not completely over is refused.
//
// The function stays listed from its start until its end notification has
// been delivered, so the one-worker rule cannot slip in between the
// function's return and its notification. Its thread is joined by a wait for
// it, by the next schedule, or at the latest when the program exits.
//
// CmtExitThreadPoolThread throws ThreadPoolExit, which the worker catches; a
// thread function must therefore not swallow it with catch (...).
#include "platform/threadpool.h"
#include "platform/thread/uithread.h"
#include "platform/utility.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct ThreadPoolExit {
    int result;
};

struct Worker {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    int id = 0;             // of the function listed now; 0: none
    int lastId = 0;         // ids are never reused
    bool returned = false;  // the function is over
    bool notified = false;  // ... and its end notification was delivered

    ~Worker()
    {
        if (thread.joinable())
            thread.join();
    }
    // Lock held.
    bool Busy() const { return id != 0 && !(returned && notified); }
};

Worker& TheWorker()
{
    static Worker worker;
    return worker;
}

std::atomic<bool> refuseWork{false};
std::atomic<unsigned> nextThreadId{1};
std::atomic<unsigned> uiThreadId{0};
thread_local bool inPoolFunction = false;

void Report(bool Worker::*what)
{
    Worker& w = TheWorker();
    {
        const std::lock_guard lock(w.mutex);
        w.*what = true;
    }
    w.changed.notify_all();
    rtthread::Wake();
}

void RunFunction(int id, ThreadFunctionPtr body, void* data, int priority,
                 ThreadFunctionCallbackPtr callback, unsigned eventMask, void* callbackData,
                 bool notifyOnUi)
{
    // A Linux nice value applies to one thread when addressed by its id.
    // Should raising it fail, the work still runs, at the normal priority.
    if (priority < THREAD_PRIORITY_NORMAL)
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);

    int result = 0;
    inPoolFunction = true;
    try {
        result = body(data);
    } catch (const ThreadPoolExit& exit) {
        result = exit.result;
    }
    inPoolFunction = false;
    Report(&Worker::returned);

    if (callback == nullptr || (eventMask & EVENT_TP_THREAD_FUNCTION_END) == 0) {
        Report(&Worker::notified);
        return;
    }
    const auto notify = [id, callback, callbackData, result] {
        callback(DEFAULT_THREAD_POOL_HANDLE, id, EVENT_TP_THREAD_FUNCTION_END, result,
                 callbackData);
        Report(&Worker::notified);
    };
    if (!notifyOnUi) {
        notify();
    } else if (!rtthread::PostToUiThread(notify)) {
        // No event loop to carry it: the notification cannot be delivered
        // where it was asked for, and running it here would touch the UI
        // from the wrong thread.
        std::fprintf(stderr, "thread pool: end notification of function %d dropped\n", id);
        Report(&Worker::notified);
    }
}

// Joins the thread of a function that has returned. Lock held by `lock`,
// which is let go for the join (the worker takes it to report).
void JoinReturned(std::unique_lock<std::mutex>& lock)
{
    Worker& w = TheWorker();
    if (!w.returned || !w.thread.joinable())
        return;
    std::thread done = std::move(w.thread);
    lock.unlock();
    done.join();
    lock.lock();
}

}  // namespace

unsigned CmtGetCurrentThreadID()
{
    thread_local const unsigned id = nextThreadId.fetch_add(1);
    // The UI thread's id is learned the first time it asks for its own id,
    // which is how a caller obtains the id it passes as callbackThreadId.
    if (rtthread::OnUiThread())
        uiThreadId.store(id);
    return id;
}

int CmtScheduleThreadPoolFunctionAdv(int poolHandle, ThreadFunctionPtr fn, void* data, int priority,
                                     ThreadFunctionCallbackPtr callback, unsigned eventMask,
                                     void* callbackData, unsigned callbackThreadId, int* functionId)
{
    if (poolHandle != DEFAULT_THREAD_POOL_HANDLE)
        return TP_ERR_BAD_POOL;
    if (fn == nullptr || refuseWork.load())
        return TP_ERR_START_FAILED;
    // Scheduling from the UI thread teaches the pool the UI thread's id even
    // when the caller took it before the application object existed.
    (void)CmtGetCurrentThreadID();
    const bool notifyOnUi = callbackThreadId != 0 && callbackThreadId == uiThreadId.load();

    Worker& w = TheWorker();
    std::unique_lock lock(w.mutex);
    if (w.Busy())
        return TP_ERR_BUSY;
    JoinReturned(lock);
    if (w.Busy() || w.thread.joinable())
        return TP_ERR_BUSY;
    const int id = ++w.lastId;
    w.id = id;
    w.returned = false;
    w.notified = false;
    try {
        // Started under the lock, so nobody sees the slot half-made.
        w.thread = std::thread(RunFunction, id, fn, data, priority, callback, eventMask,
                               callbackData, notifyOnUi);
    } catch (const std::system_error&) {
        w.id = 0;
        return TP_ERR_START_FAILED;
    }
    lock.unlock();
    if (functionId != nullptr)
        *functionId = id;
    return 0;
}

void SetThreadPoolRefusesWorkForTest(bool refuse) { refuseWork.store(refuse); }

[[noreturn]] void CmtExitThreadPoolThread(int result)
{
    if (!inPoolFunction) {
        std::fprintf(stderr, "CmtExitThreadPoolThread called outside a thread pool function\n");
        std::abort();
    }
    throw ThreadPoolExit{result};
}

int CmtWaitForThreadPoolFunctionCompletionEx(int poolHandle, int functionId, int options,
                                             double timeoutSeconds)
{
    if (poolHandle != DEFAULT_THREAD_POOL_HANDLE)
        return TP_ERR_BAD_POOL;
    Worker& w = TheWorker();
    {
        const std::lock_guard lock(w.mutex);
        if (functionId <= 0 || functionId > w.lastId)
            return TP_ERR_BAD_FUNCTION_ID;
        if (functionId == w.id && w.thread.get_id() == std::this_thread::get_id())
            return TP_ERR_BAD_FUNCTION_ID;  // a function cannot wait for itself
    }
    // A later function in the slot means this one is long over.
    const auto ended = [&](bool notified) {
        return w.id != functionId || (w.returned && (!notified || w.notified));
    };
    const bool withEvents =
        (options & OPT_TP_PROCESS_EVENTS_WHILE_WAITING) != 0 && rtthread::OnUiThread();
    bool over = false;
    if (withEvents) {
        // The notification may be queued to this very thread; waiting for it
        // too means the caller sees the run completely over.
        const double deadline = timeoutSeconds < 0 ? -1.0 : Timer() + timeoutSeconds;
        // Once the run-time has closed, a queued notification is never run.
        over = rtthread::WaitFor(deadline, [&] {
            const std::lock_guard lock(w.mutex);
            return ended(rtthread::Attached());
        });
    } else {
        // Without events a notification queued to this thread cannot run
        // yet; the function's own end is what can be waited for.
        std::unique_lock lock(w.mutex);
        if (timeoutSeconds < 0) {
            w.changed.wait(lock, [&] { return ended(false); });
            over = true;
        } else {
            over = w.changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                      [&] { return ended(false); });
        }
    }
    if (!over)
        return TP_ERR_TIMEOUT;
    std::unique_lock lock(w.mutex);
    if (w.id == functionId)
        JoinReturned(lock);
    return 0;
}

int CmtWaitForThreadPoolFunctionCompletion(int poolHandle, int functionId, int options)
{
    return CmtWaitForThreadPoolFunctionCompletionEx(poolHandle, functionId, options, -1.0);
}

int CmtRunningThreadPoolFunctions()
{
    Worker& w = TheWorker();
    const std::lock_guard lock(w.mutex);
    return w.Busy() ? 1 : 0;
}
