// The run-time services' old names for platform/thread/uithread.h, kept so
// that code written against them still builds. New code uses uithread
// directly.
#pragma once

#include "platform/thread/uithread.h"

#include <functional>
#include <utility>

namespace rtsvc {

inline bool OnUiThread() { return uithread::OnUiThread(); }
inline bool PostToUi(std::function<void()> fn) { return uithread::Post(std::move(fn)); }
inline bool RunOnUiAndWait(const std::function<void()>& fn) { return uithread::RunAndWait(fn); }
inline void WakeUiThread() { uithread::Wake(); }
inline bool UiWait(double deadline, const std::function<bool()>& done)
{
    return uithread::WaitFor(deadline, done);
}
using uithread::AtMainLoopTop;
using uithread::EventTurnScope;
using uithread::MainLoopScope;
using uithread::NestedEventTurns;

}  // namespace rtsvc
