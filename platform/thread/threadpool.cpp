// Thread pool: every scheduled function gets its own std::thread (the program
// runs one worker at a time, so a pool of idle threads would buy nothing).
//
// A function stays listed from its start until its end notification has been
// delivered, so the one-worker rule cannot slip in between the function's
// return and its notification. Its thread is joined by a wait for it, by the
// next schedule once the function is completely over, or at the latest when
// the program exits.
//
// CmtExitThreadPoolThread throws ThreadPoolExit, which the worker catches; a
// thread function must therefore not swallow it with catch (...).
#include "platform/threadpool.h"
#include "platform/thread/uithread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct ThreadPoolExit {
    int result;
};

struct Function {
    std::thread thread;     // moved out by whoever joins it
    bool returned = false;  // the thread function is over
    bool notified = false;  // ... and its end notification was delivered
    bool Over() const { return returned && notified; }
};

struct Pool {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Function> functions;  // by id; ids are never reused
    int nextId = 1;

    ~Pool()
    {
        Reap([](int, const Function&) { return true; });
    }

    // Joins the threads of the functions that are completely over, and
    // forgets them, and the threads of any others `join` picks (waiting for
    // those to return). The joins happen outside the lock, which a worker
    // takes to report.
    void Reap(const std::function<bool(int id, const Function&)>& join)
    {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(mutex);
            for (auto it = functions.begin(); it != functions.end();) {
                Function& fn = it->second;
                if ((fn.Over() || join(it->first, fn)) && fn.thread.joinable())
                    threads.push_back(std::move(fn.thread));
                it = fn.Over() ? functions.erase(it) : std::next(it);
            }
        }
        for (std::thread& thread : threads)
            thread.join();
    }
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

std::atomic<bool> refuseWork{false};
std::atomic<unsigned> nextThreadId{1};
std::atomic<unsigned> uiThreadId{0};
thread_local bool inPoolFunction = false;

void Report(Function& fn, bool Function::*what)
{
    Pool& pool = ThePool();
    {
        const std::lock_guard lock(pool.mutex);
        fn.*what = true;
    }
    pool.changed.notify_all();
    rtthread::Wake();
}

void RunFunction(int id, Function* fn, ThreadFunctionPtr body, void* data, int priority,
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
    Report(*fn, &Function::returned);

    if (callback == nullptr || (eventMask & EVENT_TP_THREAD_FUNCTION_END) == 0) {
        Report(*fn, &Function::notified);
        return;
    }
    const auto notify = [id, fn, callback, callbackData, result] {
        callback(DEFAULT_THREAD_POOL_HANDLE, id, EVENT_TP_THREAD_FUNCTION_END, result,
                 callbackData);
        Report(*fn, &Function::notified);
    };
    if (!notifyOnUi) {
        notify();
    } else if (!rtthread::PostToUiThread(notify)) {
        // No event loop to carry it: the notification cannot be delivered
        // where it was asked for, and running it here would touch the UI
        // from the wrong thread.
        std::fprintf(stderr, "thread pool: end notification of function %d dropped\n", id);
        Report(*fn, &Function::notified);
    }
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
    Pool& pool = ThePool();
    pool.Reap([](int, const Function&) { return false; });

    // Scheduling from the UI thread teaches the pool the UI thread's id even
    // when the caller took it before the application object existed.
    (void)CmtGetCurrentThreadID();
    const bool notifyOnUi = callbackThreadId != 0 && callbackThreadId == uiThreadId.load();
    int id = 0;
    {
        // The thread starts under the lock, so no one sees its entry
        // half-made.
        const std::lock_guard lock(pool.mutex);
        id = pool.nextId++;
        Function& entry = pool.functions[id];
        try {
            entry.thread = std::thread(RunFunction, id, &entry, fn, data, priority, callback,
                                       eventMask, callbackData, notifyOnUi);
        } catch (const std::system_error&) {
            pool.functions.erase(id);
            return TP_ERR_START_FAILED;
        }
    }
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

int CmtWaitForThreadPoolFunctionCompletion(int poolHandle, int functionId, int options)
{
    if (poolHandle != DEFAULT_THREAD_POOL_HANDLE)
        return TP_ERR_BAD_POOL;
    Pool& pool = ThePool();
    {
        const std::lock_guard lock(pool.mutex);
        const auto it = pool.functions.find(functionId);
        // One handed out before and no longer listed is over and joined.
        if (it == pool.functions.end())
            return functionId > 0 && functionId < pool.nextId ? 0 : TP_ERR_BAD_FUNCTION_ID;
        if (it->second.thread.get_id() == std::this_thread::get_id())
            return TP_ERR_BAD_FUNCTION_ID;  // a function cannot wait for itself
    }

    // The entry is looked up afresh each time: events turned while waiting
    // may schedule, which forgets functions that are over.
    const auto ended = [&](bool notified) {
        const auto it = pool.functions.find(functionId);
        return it == pool.functions.end() ||
               (it->second.returned && (!notified || it->second.notified));
    };
    if ((options & OPT_TP_PROCESS_EVENTS_WHILE_WAITING) != 0 && rtthread::OnUiThread()) {
        // The notification may be queued to this very thread; waiting for it
        // too means the caller sees the run completely over.
        rtthread::WaitFor(-1, [&] {
            const std::lock_guard lock(pool.mutex);
            return ended(true);
        });
    } else {
        // Without events a notification queued to this thread cannot run
        // yet; the function's own end is what can be waited for.
        std::unique_lock lock(pool.mutex);
        pool.changed.wait(lock, [&] { return ended(false); });
    }
    pool.Reap([functionId](int id, const Function& fn) { return id == functionId && fn.returned; });
    return 0;
}

int CmtRunningThreadPoolFunctions()
{
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    return static_cast<int>(std::count_if(pool.functions.begin(), pool.functions.end(),
                                          [](const auto& item) { return !item.second.Over(); }));
}
