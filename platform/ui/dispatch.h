// The UI run-time's old names for platform/thread/uithread.h, kept so that
// code written against them still builds. New code uses uithread directly.
#pragma once

#include "platform/thread/uithread.h"

#include <functional>
#include <utility>

namespace rxui {

inline bool OnUIThread() { return uithread::OnAttachedUiThread(); }
inline bool DispatchReady() { return uithread::Attached(); }
inline bool PostToUI(std::function<void()> fn) { return uithread::Post(std::move(fn)); }
inline bool RunOnUIAndWait(const std::function<void()>& fn) { return uithread::RunAndWait(fn); }
template <typename R, typename F>
R CallOnUI(F&& fn, R fallback)
{
    return uithread::Call<R>(std::forward<F>(fn), std::move(fallback));
}
inline void RunPendingCalls() { uithread::RunPending(); }
inline void AttachDispatcher() { uithread::Attach(); }
inline void DetachDispatcher() { uithread::Detach(); }

}  // namespace rxui
