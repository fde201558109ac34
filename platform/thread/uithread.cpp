#include "platform/thread/uithread.h"

#include "platform/utility.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rtthread {

namespace {

// Calls travel in our own queue, guarded by standard locks, and the UI thread
// is woken through an eventfd that its event loop watches. Nothing is
// allocated on one thread and freed on the other inside Qt, and the hand-over
// of every call and answer is ordered by primitives ThreadSanitizer can see
// (Debian's Qt is not instrumented, so its own queue would look racy).
struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
};

struct Task {
    std::function<void()> fn;
    std::shared_ptr<Waiter> waiter;
};

std::atomic<QCoreApplication*> target{nullptr};
// Made once and kept for the life of the process, so a late writer never
// meets a closed or reused descriptor.
std::atomic<int> wakeFd{-1};
std::unique_ptr<QSocketNotifier> wakeNotifier;
std::mutex queueMutex;
std::deque<Task> queue;

void Finish(const std::shared_ptr<Waiter>& w, bool ran)
{
    if (!w)
        return;
    std::lock_guard lock(w->mutex);
    w->finished = true;
    w->ran = ran;
    w->cv.notify_all();
}

// Runs on the UI thread, from the event loop's notifier only (the main loop,
// a popup's loop or a WaitFor), never from inside another run-time call. One
// task at a time, taken under the lock and run outside it: a task may open a
// popup whose event loop drains the rest.
void Drain()
{
    for (;;) {
        Task task;
        {
            std::lock_guard lock(queueMutex);
            if (queue.empty())
                return;
            task = std::move(queue.front());
            queue.pop_front();
        }
        task.fn();
        Finish(task.waiter, true);
    }
}

bool Enqueue(Task task)
{
    if (target.load() == nullptr)
        return false;
    {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(task));
    }
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the fd readable.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd.load(), &one, sizeof one);
    return true;
}

bool IsOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod: return true;
    default: return false;
    }
}

// Holds back operator input that reaches the application while a wait runs.
// ExcludeUserInputEvents only keeps the window system's queue closed; events
// posted to a widget (synthetic clicks and keys, or input re-posted by an
// inner wait) would still be delivered, so they are caught here as well.
class InputHold final : public QObject {
public:
    InputHold() : modalAtStart_(QApplication::activeModalWidget())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~InputHold() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        for (auto& [receiver, event] : held_) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
    }

    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!IsOperatorInput(event->type()))
            return false;
        // A popup opened inside the wait runs its own modal loop; the
        // operator must be able to close it or the wait never ends.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != modalAtStart_)
            return false;
        event->accept();
        // The shortcut probe is synthesised again when the held key press is
        // delivered; accepting it keeps a shortcut from firing now.
        if (event->type() == QEvent::ShortcutOverride)
            return true;
        held_.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    QPointer<QWidget> modalAtStart_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

// Looks at done until it holds (true) or the deadline passes (false; a
// negative deadline never does), pausing between two looks. Never for longer
// than a slice, so a condition that changes without a wake-up is still seen
// soon.
template <typename Pause>
bool Poll(double deadline, const std::function<bool()>& done, double sliceSeconds, Pause pause)
{
    for (;;) {
        if (done && done())
            return true;
        const double now = Timer();
        if (deadline >= 0 && now >= deadline)
            return false;
        pause(deadline >= 0 ? std::min(sliceSeconds, deadline - now) : sliceSeconds);
    }
}

bool WaitOnUiThread(double deadline, const std::function<bool()>& done, int sliceMs)
{
    const EventTurnScope turning;
    InputHold hold;
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    return Poll(deadline, done, sliceMs / 1000.0, [&](double seconds) {
        tick.start(static_cast<int>(
            std::clamp(std::ceil(seconds * 1000.0), 1.0, static_cast<double>(sliceMs))));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    });
}

// Only the UI thread opens and reads these.
int nestedTurns = 0;
// The loop level (QThread::loopLevel) of each running RunUserInterface loop.
std::vector<int> mainLoopLevels;

}  // namespace

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool Attached() { return target.load() != nullptr; }

bool OnAttachedUiThread()
{
    QCoreApplication* app = target.load();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool UiThreadOnly(const char* function)
{
    if (!Attached())
        return false;
    if (OnAttachedUiThread())
        return true;
    std::fprintf(stderr,
                 "%s was called off the UI thread; the run-time's UI functions are for the UI "
                 "thread only (another thread posts to it)\n",
                 function);
#ifdef RX_UI_THREAD_CHECK
    std::abort();
#else
    return false;
#endif
}

void Post(std::function<void()> fn)
{
    if (!Attached() || OnAttachedUiThread()) {
        fn();
        return;
    }
    // Detach may come in between: then nobody else runs it either.
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    if (!Enqueue(Task{[shared] { (*shared)(); }, nullptr}))
        (*shared)();
}

bool PostToUiThread(std::function<void()> fn) { return Enqueue(Task{std::move(fn), nullptr}); }

void RunAndWait(const std::function<void()>& fn)
{
    if (!Attached() || OnAttachedUiThread()) {
        fn();
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    // The task refers to fn on this thread's stack: this thread waits below
    // until the task has run or has been dropped.
    if (Enqueue(Task{[&fn] { fn(); }, waiter})) {
        std::unique_lock lock(waiter->mutex);
        waiter->cv.wait(lock, [&] { return waiter->finished; });
        if (waiter->ran)
            return;
    }
    // The run-time closed before the UI thread took it: no other thread can
    // touch what fn touches any more.
    fn();
}

void Wake()
{
    // Any queued call wakes a dispatcher sleeping in WaitForMoreEvents, so
    // the waiting loop looks again.
    if (!OnAttachedUiThread())
        (void)PostToUiThread([] {});
}

bool WaitFor(double deadline, const std::function<bool()>& done, double pollSeconds)
{
    const int sliceMs = static_cast<int>(std::clamp(std::ceil(pollSeconds * 1000.0), 1.0, 50.0));
    if (OnUiThread())
        return WaitOnUiThread(deadline, done, sliceMs);
    return Poll(deadline, done, sliceMs / 1000.0, [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
}

void WaitUntil(double deadline)
{
    // Timer() starts near 0, so an end already passed can be negative, which
    // WaitFor would take for "no deadline": return before it.
    const double now = Timer();
    if (!(deadline > now))
        return;
    if (OnUiThread()) {
        WaitOnUiThread(deadline, nullptr, 50);
        return;
    }
    // An absurd interval (infinity) must not overflow the clock's ticks.
    const double seconds = std::min(deadline - now, 1.0e7);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

EventTurnScope::EventTurnScope() { ++nestedTurns; }

EventTurnScope::~EventTurnScope() { --nestedTurns; }

MainLoopScope::MainLoopScope()
{
    // The loop is entered right after this: one level deeper than now.
    mainLoopLevels.push_back(QThread::currentThread()->loopLevel() + 1);
}

MainLoopScope::~MainLoopScope() { mainLoopLevels.pop_back(); }

bool AtMainLoopTop()
{
    return !mainLoopLevels.empty() && nestedTurns == 0 &&
           QThread::currentThread()->loopLevel() == mainLoopLevels.back();
}

void Attach()
{
    if (wakeFd.load() < 0)
        wakeFd.store(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    wakeNotifier = std::make_unique<QSocketNotifier>(wakeFd.load(), QSocketNotifier::Read);
    QObject::connect(wakeNotifier.get(), &QSocketNotifier::activated, [] {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd.load(), &count, sizeof count);
        Drain();
    });
    target.store(QCoreApplication::instance());
}

void Detach()
{
    target.store(nullptr);
    wakeNotifier.reset();
    std::deque<Task> left;
    {
        std::lock_guard lock(queueMutex);
        left.swap(queue);
    }
    // Nobody will answer any more: a waiting caller gets "not done".
    for (Task& t : left)
        Finish(t.waiter, false);
}

}  // namespace rtthread
