// Threads: the monitoring worker, its end notification, and the one queue
// between the worker and the UI thread (docs/threads.md is the map).
#pragma once

#include <functional>

// ---- the queue to the UI thread --------------------------------------------
// The run-time's UI functions are for the UI thread alone. Another thread
// reaches it with these, and with nothing else.
namespace rtthread {
// Runs fn on the UI thread without waiting: at once when called there,
// otherwise queued (calls run in the order they were posted, from the UI
// thread's event loop). Without a run-time there is no UI thread and fn runs
// on the calling thread.
void Post(std::function<void()> fn);
// Runs fn on the UI thread and waits until it has run (a worker's fault that
// the operator answers first). At once on the UI thread; on the calling
// thread when no run-time is up or it closed before fn could run.
void RunAndWait(const std::function<void()>& fn);
// Waits until done() is true or the Timer() deadline has passed (negative:
// no deadline); true when done() ended it. On the UI thread it turns events,
// queued calls among them, but holds keyboard and mouse input back until it
// ends (a popup opened inside it still takes input) and looks at done() at
// least every pollSeconds. Elsewhere it sleeps pollSeconds between looks. A
// null done waits for the deadline alone.
bool WaitFor(double deadline, const std::function<bool()>& done, double pollSeconds = 0.05);
}  // namespace rtthread

// ---- the monitoring worker -------------------------------------------------
// Runs the one worker function (a second is refused until the first is
// completely over) on a thread of its own and reports its end, with the
// function's result, on a chosen thread (the UI thread in this program).

using ThreadFunctionPtr = int (*)(void* functionData);
using ThreadFunctionCallbackPtr = void (*)(int poolHandle, int functionId, unsigned event,
                                           int value, void* callbackData);

enum { DEFAULT_THREAD_POOL_HANDLE = 1 };
enum : unsigned { EVENT_TP_THREAD_FUNCTION_END = 0x2 };
enum { THREAD_PRIORITY_LOWEST = -2, THREAD_PRIORITY_NORMAL = 0 };
enum { OPT_TP_PROCESS_EVENTS_WHILE_WAITING = 1 };
// Errors of this module (negative).
enum {
    TP_ERR_BAD_POOL = -1,
    TP_ERR_START_FAILED = -2,
    TP_ERR_BAD_FUNCTION_ID = -3,
    TP_ERR_BUSY = -4,     // the worker of an earlier schedule is not over yet
    TP_ERR_TIMEOUT = -5,  // a bounded wait ended before the function did
};

// Starts `fn(data)` on a new worker; below THREAD_PRIORITY_NORMAL it runs at
// the lowest priority. When eventMask holds EVENT_TP_THREAD_FUNCTION_END,
// `callback` gets the function's result once it is over, on the thread
// `callbackThreadId` names (a CmtGetCurrentThreadID() value: the UI thread's
// id queues it there, any other id runs it on the worker). Writes the
// function's id to *functionId when non-null. Returns 0 or a negative error.
int CmtScheduleThreadPoolFunctionAdv(int poolHandle, ThreadFunctionPtr fn, void* data, int priority,
                                     ThreadFunctionCallbackPtr callback, unsigned eventMask,
                                     void* callbackData, unsigned callbackThreadId,
                                     int* functionId);
unsigned CmtGetCurrentThreadID();
// Ends the calling thread function at once with `result`, as if it had
// returned it. Only valid inside a thread function of the pool.
// It unwinds the function's stack with an internal exception that the pool
// catches: a thread function must not swallow it with catch (...).
[[noreturn]] void CmtExitThreadPoolThread(int result);
// Waits for the function to end and joins its thread. With
// OPT_TP_PROCESS_EVENTS_WHILE_WAITING on the UI thread, events (without user
// input) keep being processed, so a worker waiting for the UI thread can
// finish, and the wait also covers the end notification queued to the UI
// thread. Without it, only the function's end is waited for, and on the UI
// thread a worker that waits for the UI thread would never end. Returns 0
// (also for a function that is long over), or negative.
int CmtWaitForThreadPoolFunctionCompletion(int poolHandle, int functionId, int options);
// The same wait, given up after timeoutSeconds (negative: no limit) with
// TP_ERR_TIMEOUT.
int CmtWaitForThreadPoolFunctionCompletionEx(int poolHandle, int functionId, int options,
                                             double timeoutSeconds);
// 1 while the worker function is listed (the one-worker rule), else 0. A
// function counts until its end notification has been delivered.
int CmtRunningThreadPoolFunctions();
// Test seam: while on, CmtScheduleThreadPoolFunctionAdv refuses every new
// function with TP_ERR_START_FAILED, as when no thread can be created. Off
// unless a test turns it on.
void SetThreadPoolRefusesWorkForTest(bool refuse);
