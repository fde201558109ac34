// The UI thread, how other threads reach it, and how it waits.
//
// Threading model
// - The UI thread is the thread that owns the application object. It alone
//   owns the widgets, the panels' records, the sound player and the help
//   window, and it alone touches the program's screen state (displays,
//   unit presentation, chart range, link status).
// - The monitoring worker (one thread-pool function during a run) does the
//   controller exchanges and nothing on screen. It hands each reading to the
//   UI thread as one posted call. A fault that must be answered before it
//   goes on (a serial error popup) is one call it waits for (RunAndWait).
// - Post: runs fn on the UI thread, at once when called there, else queued.
//   Calls from one thread run in the order they were made, and before any
//   call the UI thread makes later (a UI-thread call first runs what other
//   threads queued), so a change from another thread never lands after a
//   UI change made after it (SendStat still adds history lines from any
//   thread, and a line must not land after a later erase).
// - RunAndWait / Call: the caller blocks until the UI thread has run fn.
//   The UI thread keeps answering queued calls while it sits in a popup or
//   in any wait below, so a worker blocked on it always gets its answer.
// - The rule that keeps this deadlock-free: the UI thread never blocks on
//   anything a worker holds while that worker may wait for the UI thread.
//   It waits with WaitFor (events turning) instead: for the exchange lock,
//   for the worker's end, for a delay.
// - WaitFor on the UI thread turns events (painting, timers, queued calls)
//   but holds back keyboard and mouse input until it ends, so no callback
//   starts a second controller exchange inside one. Off the UI thread it
//   polls by sleeping.
// - Nothing here may be called before Attach or after Detach from another
//   thread: Post and RunAndWait return false then.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace rtthread {

// True on the thread that owns the application object (false without one).
bool OnUiThread();
// True between Attach and Detach: calls can be carried to the UI thread.
bool Attached();
// OnUiThread() while calls are carried.
bool OnAttachedUiThread();

// Runs fn on the UI thread: at once there (after what other threads queued),
// otherwise queued; returns without waiting. False when nothing is attached.
bool Post(std::function<void()> fn);
// Runs fn on the UI thread and waits for it. False when nothing is attached
// (or it was dropped at Detach).
bool RunAndWait(const std::function<void()>& fn);
// Post, or runs fn right here when there is no UI thread to carry it (no
// run-time: nothing else can touch what fn touches).
void PostOrRunHere(std::function<void()> fn);
// RunAndWait, or runs fn right here when there is no UI thread to carry it.
void RunAndWaitOrHere(const std::function<void()>& fn);
// The result of fn run on the UI thread, or fallback when it could not run.
template <typename R, typename F>
R Call(F&& fn, R fallback)
{
    std::optional<R> result;
    if (!RunAndWait([&] { result.emplace(fn()); }) || !result)
        return fallback;
    return std::move(*result);
}
// On the UI thread: runs what other threads queued so far.
void RunPending();
// Makes a WaitFor in progress on the UI thread look at its condition again.
// Any thread.
void Wake();

// Waits until done() is true or the Timer() time deadline has passed
// (negative: no deadline); true when done() ended it. On the UI thread it
// turns events without user input (input held back is delivered, in order,
// when the wait ends; a popup opened inside it still takes input) and looks
// at done() at least every pollSeconds. Elsewhere it sleeps pollSeconds
// between looks. A null done waits for the deadline alone.
bool WaitFor(double deadline, const std::function<bool()>& done, double pollSeconds = 0.05);
// Waits until the Timer() time deadline: WaitFor on the UI thread, a plain
// sleep elsewhere. A deadline already passed returns at once.
void WaitUntil(double deadline);

// Marks, on the UI thread, a stretch in which events are turned from inside
// a callback or a run-time call. Work that must not run in the middle of a
// callback (a quit asked for from outside) waits until none is open.
class EventTurnScope {
public:
    EventTurnScope();
    ~EventTurnScope();
    EventTurnScope(const EventTurnScope&) = delete;
    EventTurnScope& operator=(const EventTurnScope&) = delete;
};

// Held by RunUserInterface around its event loop.
class MainLoopScope {
public:
    MainLoopScope();
    ~MainLoopScope();
    MainLoopScope(const MainLoopScope&) = delete;
    MainLoopScope& operator=(const MainLoopScope&) = delete;
};
// On the UI thread: events come straight from RunUserInterface's loop, not
// from a wait, a serial read, a popup or another loop inside a callback.
bool AtMainLoopTop();

// Called by InitRunTime / CloseRunTime. Detach answers every waiting caller
// with "not run".
void Attach();
void Detach();

}  // namespace rtthread
