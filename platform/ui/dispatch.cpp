#include "platform/ui/dispatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace rxui {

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

void finish(const std::shared_ptr<Waiter>& w, bool ran)
{
    if (!w)
        return;
    std::lock_guard lock(w->mutex);
    w->finished = true;
    w->ran = ran;
    w->cv.notify_all();
}

// Runs on the UI thread. One task at a time, taken under the lock and run
// outside it: a task may open a popup whose event loop drains the rest.
void drain()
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
        finish(task.waiter, true);
    }
}

bool enqueue(Task task)
{
    QCoreApplication* app = target.load();
    if (app == nullptr)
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

}  // namespace

void RunPendingCalls()
{
    if (OnUIThread())
        drain();
}

void AttachDispatcher()
{
    if (wakeFd.load() < 0)
        wakeFd.store(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    wakeNotifier = std::make_unique<QSocketNotifier>(wakeFd.load(), QSocketNotifier::Read);
    QObject::connect(wakeNotifier.get(), &QSocketNotifier::activated, [] {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd.load(), &count, sizeof count);
        drain();
    });
    target.store(QCoreApplication::instance());
}

void DetachDispatcher()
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
        finish(t.waiter, false);
}

bool DispatchReady() { return target.load() != nullptr; }

bool OnUIThread()
{
    QCoreApplication* app = target.load();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// A call made on the UI thread first runs what other threads posted before
// it, so that every change reaches the screen in the order it was made (a
// worker's list line posted before an erase must not land after it).
bool PostToUI(std::function<void()> fn)
{
    if (OnUIThread()) {
        drain();
        fn();
        return true;
    }
    return enqueue(Task{std::move(fn), nullptr});
}

bool RunOnUIAndWait(const std::function<void()>& fn)
{
    if (OnUIThread()) {
        drain();
        fn();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    // The task refers to fn on this thread's stack: this thread waits below
    // until the task has run or has been dropped.
    if (!enqueue(Task{[&fn] { fn(); }, waiter}))
        return false;
    std::unique_lock lock(waiter->mutex);
    waiter->cv.wait(lock, [&] { return waiter->finished; });
    return waiter->ran;
}

}  // namespace rxui
