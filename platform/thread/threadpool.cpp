// Thread pool: every scheduled function gets its own std::thread (the program
// runs one worker at a time, so a pool of idle threads would buy nothing).
//
// Life of a function: the worker runs it, then delivers the end notification,
// either itself or by posting it to the UI thread. A function counts as
// running until its notification has been delivered, so the one-worker rule
// cannot slip in between the function's return and its notification. Every
// thread is joined: by CmtWaitForThreadPoolFunctionCompletion, after its
// notification ran on the UI thread, when a later function is scheduled, or
// at the latest when the program exits.
//
// CmtExitThreadPoolThread throws ThreadPoolExit, which the worker's wrapper
// catches; a thread function must therefore not swallow it with catch (...).
#include "platform/threadpool.h"
#include "platform/thread/uithread.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> refuseWork{false};

struct ThreadPoolExit {
    int result;
};

struct Function {
    int id = 0;
    std::thread thread;
    bool returned = false;  // the thread function is over
    bool notified = false;  // ... and its end notification was delivered
    bool joined = false;
    int result = 0;
};

struct Pool {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::shared_ptr<Function>> functions;
    int nextId = 1;

    ~Pool() { JoinAll(); }

    void JoinAll()
    {
        std::vector<std::shared_ptr<Function>> all;
        {
            const std::lock_guard lock(mutex);
            for (auto& [id, fn] : functions)
                all.push_back(fn);
        }
        for (auto& fn : all)
            Join(*fn);
    }

    // Joins a thread whose function has returned; harmless when called
    // twice or from the thread itself.
    void Join(Function& fn)
    {
        std::thread thread;
        {
            const std::lock_guard lock(mutex);
            if (fn.joined || fn.thread.get_id() == std::this_thread::get_id())
                return;
            fn.joined = true;
            thread = std::move(fn.thread);
        }
        if (thread.joinable())
            thread.join();
    }

    // Joins and forgets functions that are completely over.
    void Reap()
    {
        std::vector<std::shared_ptr<Function>> over;
        {
            const std::lock_guard lock(mutex);
            for (auto it = functions.begin(); it != functions.end();) {
                if (it->second->returned && it->second->notified) {
                    over.push_back(it->second);
                    it = functions.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& fn : over)
            Join(*fn);
    }
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

std::atomic<unsigned> nextThreadId{1};
std::atomic<unsigned> uiThreadId{0};
thread_local bool inPoolFunction = false;

void LowerPriority(int priority)
{
    if (priority >= THREAD_PRIORITY_NORMAL)
        return;
    // Linux nice values apply per thread when addressed by thread id. Raising
    // nice is always allowed; if it fails the work still runs, only at the
    // normal priority.
    const int wanted = priority <= THREAD_PRIORITY_LOWEST ? 19 : 10;
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && current >= wanted)
        return;
    (void)::setpriority(PRIO_PROCESS, tid, wanted);
}

void MarkNotified(const std::shared_ptr<Function>& fn)
{
    Pool& pool = ThePool();
    {
        const std::lock_guard lock(pool.mutex);
        fn->notified = true;
    }
    pool.changed.notify_all();
    uithread::Wake();
}

void RunFunction(std::shared_ptr<Function> fn, ThreadFunctionPtr body, void* data, int priority,
                 ThreadFunctionCallbackPtr callback, unsigned eventMask, void* callbackData,
                 bool notifyOnUi)
{
    LowerPriority(priority);
    if (callback != nullptr && (eventMask & EVENT_TP_THREAD_FUNCTION_BEGIN) != 0) {
        const int id = fn->id;
        const auto begin = [callback, callbackData, id] {
            callback(DEFAULT_THREAD_POOL_HANDLE, id, EVENT_TP_THREAD_FUNCTION_BEGIN, 0,
                     callbackData);
        };
        if (!notifyOnUi || !uithread::Post(begin))
            begin();
    }

    int result = 0;
    inPoolFunction = true;
    try {
        result = body(data);
    } catch (const ThreadPoolExit& exit) {
        result = exit.result;
    }
    inPoolFunction = false;

    Pool& pool = ThePool();
    {
        const std::lock_guard lock(pool.mutex);
        fn->returned = true;
        fn->result = result;
    }
    pool.changed.notify_all();
    uithread::Wake();

    const bool wantsEnd = callback != nullptr && (eventMask & EVENT_TP_THREAD_FUNCTION_END) != 0;
    if (!wantsEnd) {
        MarkNotified(fn);
        return;
    }
    if (notifyOnUi) {
        const int id = fn->id;
        const bool posted = uithread::Post([fn, callback, callbackData, id, result] {
            callback(DEFAULT_THREAD_POOL_HANDLE, id, EVENT_TP_THREAD_FUNCTION_END, result,
                     callbackData);
            MarkNotified(fn);
            ThePool().Join(*fn);
        });
        if (posted)
            return;
        // No event loop to carry it: the notification cannot be delivered
        // where it was asked for, and running it here would touch the UI
        // from the wrong thread.
        std::fprintf(stderr, "thread pool: end notification of function %d dropped\n", id);
        MarkNotified(fn);
        return;
    }
    callback(DEFAULT_THREAD_POOL_HANDLE, fn->id, EVENT_TP_THREAD_FUNCTION_END, result,
             callbackData);
    MarkNotified(fn);
}

}  // namespace

unsigned CmtGetCurrentThreadID()
{
    thread_local const unsigned id = nextThreadId.fetch_add(1);
    // The UI thread's id is learned the first time it asks for its own id,
    // which is how a caller obtains the id it passes as callbackThreadId.
    if (uithread::OnUiThread())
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
    pool.Reap();

    // Scheduling from the UI thread teaches the pool the UI thread's id even
    // when the caller took it before the application object existed.
    (void)CmtGetCurrentThreadID();
    const bool notifyOnUi = callbackThreadId != 0 && callbackThreadId == uiThreadId.load();
    auto entry = std::make_shared<Function>();
    {
        const std::lock_guard lock(pool.mutex);
        entry->id = pool.nextId++;
        pool.functions[entry->id] = entry;
        // The thread is created under the lock, so a Join of this entry from
        // another thread can never see it half-made.
        try {
            entry->thread = std::thread(RunFunction, entry, fn, data, priority, callback, eventMask,
                                        callbackData, notifyOnUi);
        } catch (const std::system_error&) {
            pool.functions.erase(entry->id);
            return TP_ERR_START_FAILED;
        }
    }
    if (functionId != nullptr)
        *functionId = entry->id;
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
    std::shared_ptr<Function> fn;
    {
        const std::lock_guard lock(pool.mutex);
        const auto it = pool.functions.find(functionId);
        if (it == pool.functions.end()) {
            // Ids are never reused: one handed out before and no longer
            // listed belongs to a function that is over and joined.
            return functionId > 0 && functionId < pool.nextId ? 0 : TP_ERR_BAD_FUNCTION_ID;
        }
        fn = it->second;
        if (fn->thread.get_id() == std::this_thread::get_id())
            return TP_ERR_BAD_FUNCTION_ID;  // a function cannot wait for itself
    }

    const bool pumpEvents =
        (options & OPT_TP_PROCESS_EVENTS_WHILE_WAITING) != 0 && uithread::OnUiThread();
    if (pumpEvents) {
        // The notification may be queued to this very thread; waiting for it
        // too means the caller sees the run completely over.
        uithread::WaitFor(-1, [&] {
            const std::lock_guard lock(pool.mutex);
            return fn->returned && fn->notified;
        });
    } else {
        // Without events a notification queued to this thread cannot run
        // yet; the function's own end is what can be waited for.
        std::unique_lock lock(pool.mutex);
        pool.changed.wait(lock, [&] { return fn->returned; });
    }
    pool.Join(*fn);
    pool.Reap();
    return 0;
}

int CmtRunningThreadPoolFunctions()
{
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    return static_cast<int>(
        std::count_if(pool.functions.begin(), pool.functions.end(), [](const auto& item) {
            return !(item.second->returned && item.second->notified);
        }));
}
