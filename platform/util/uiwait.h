// Internal to the run-time services: reaching the UI thread and waiting on it
// without letting the operator's input through.
//
// Widgets, sounds and the help window are Qt objects that live on the thread
// that owns the application object (the UI thread). Other threads reach them
// only through PostToUi. Waits on the UI thread (Delay, SyncWait, waiting for
// a worker) keep painting and timers alive but hold back keyboard and mouse
// input until the wait is over, so no callback is re-entered in the middle of
// a controller exchange.
#pragma once

#include <functional>

namespace rtsvc {

// True on the thread that owns the application object. False when there is
// no application object.
bool OnUiThread();

// Queues `fn` to run on the UI thread and returns at once; calls run in the
// order they were posted. Returns false (and drops `fn`) when there is no
// application object to carry it.
bool PostToUi(std::function<void()> fn);

// Runs `fn` on the UI thread and waits for it: directly on the UI thread,
// otherwise posted and waited for. False when there is no application object.
bool RunOnUiAndWait(const std::function<void()>& fn);

// Makes a wait in progress on the UI thread look at its condition again.
// Callable from any thread.
void WakeUiThread();

// On the UI thread: processes events, with user input held back, until
// `done()` is true or the steady-clock time `deadline` (Timer() seconds;
// negative: no deadline) has passed. Sleeps in the event dispatcher between
// events instead of spinning. Input held back is posted again, in order, to
// its receivers when the wait ends (an enclosing wait holds it once more).
// Input to a modal dialog opened during the wait goes through, so a popup
// raised inside the wait can still be answered. Returns true when `done()`
// ended the wait.
bool UiWait(double deadline, const std::function<bool()>& done);

// Marks, on the UI thread, a stretch in which events are processed from
// inside a callback or a run-time call (a wait, a serial read's slices,
// ProcessSystemEvents). Work that must not run in the middle of a callback
// (the quit asked for from outside) waits until none is open.
class EventTurnScope {
public:
    EventTurnScope();
    ~EventTurnScope();
    EventTurnScope(const EventTurnScope&) = delete;
    EventTurnScope& operator=(const EventTurnScope&) = delete;
};
// Number of EventTurnScopes open on the UI thread.
int NestedEventTurns();

// Held by RunUserInterface around its event loop.
class MainLoopScope {
public:
    MainLoopScope();
    ~MainLoopScope();
    MainLoopScope(const MainLoopScope&) = delete;
    MainLoopScope& operator=(const MainLoopScope&) = delete;
};
// On the UI thread: true when events are being dispatched straight from
// RunUserInterface's loop, not from a wait, a serial read, a popup or any
// other loop inside a callback.
bool AtMainLoopTop();

}  // namespace rtsvc
