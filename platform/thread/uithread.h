// The UI thread, how other threads reach it, and how it waits: the inside
// of the queue whose three verbs (Post, RunAndWait, WaitFor) platform/
// threadpool.h gives the program. docs/threads.md is the map.
//
// - The UI thread owns the application object, every widget, the panels'
//   records, the sound player and the help window. The run-time's UI
//   functions run there only; each checks it (UiThreadOnly).
// - Queued calls run on the UI thread in the order they were queued, from
//   its event loop: the main loop, a popup's loop or a WaitFor. Never from
//   inside another run-time call, so no history line, popup or reading
//   lands in the middle of a callback's own run-time calls.
// - The rule that keeps this deadlock-free: the UI thread never blocks on
//   anything a worker holds while that worker may wait for the UI thread.
//   It waits with WaitFor (events turning) instead: for the exchange lock,
//   for the worker's end, for a delay.
#pragma once

#include "platform/threadpool.h"

#include <functional>

namespace rtthread {

// True on the thread that owns the application object (false without one).
bool OnUiThread();
// True between Attach and Detach: calls can be carried to the UI thread.
bool Attached();
// OnUiThread() while calls are carried.
bool OnAttachedUiThread();
// The guard of the run-time's UI functions: true on the UI thread while the
// run-time is up, false without a run-time. From any other thread it names
// the function on standard error and, in builds with the UI-thread check
// (every test build), stops the program at once; without the check it
// returns false and the caller touches nothing.
bool UiThreadOnly(const char* function);

// Queues fn to the UI thread from any thread (also the UI thread itself:
// then it runs from the event loop later). False when no run-time is up,
// and fn is dropped.
bool PostToUiThread(std::function<void()> fn);
// Makes a WaitFor in progress on the UI thread look at its condition again.
// Any thread.
void Wake();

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
