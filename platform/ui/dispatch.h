// The one road from any thread to the widgets. Widgets live on the UI thread;
// a call made on another thread is carried there as a queued call of the
// application object, so calls from one thread arrive in the order they were
// made, and a UI thread that is inside a modal popup or an event-processing
// wait still answers them.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace rxui {

// True on the thread that created the application object.
bool OnUIThread();
// False before InitRunTime and after CloseRunTime: nothing can be carried.
bool DispatchReady();

// Runs fn on the UI thread: at once when called there, otherwise posted and
// returns without waiting. Returns false when there is no UI thread.
bool PostToUI(std::function<void()> fn);

// Runs fn on the UI thread and waits for it. The caller's thread is blocked
// until the UI thread gets to it; never call it from the UI thread while the
// UI thread waits for the caller. Returns false when there is no UI thread.
bool RunOnUIAndWait(const std::function<void()>& fn);

// Typed form: the result of fn, or fallback when there is no UI thread.
template <typename R, typename F>
R CallOnUI(F&& fn, R fallback)
{
    std::optional<R> result;
    if (!RunOnUIAndWait([&] { result.emplace(fn()); }) || !result)
        return fallback;
    return std::move(*result);
}

// On the UI thread: runs what other threads posted and is still waiting,
// so that a call made now lands after them.
void RunPendingCalls();

// Called by InitRunTime / CloseRunTime.
void AttachDispatcher();
void DetachDispatcher();

}  // namespace rxui
