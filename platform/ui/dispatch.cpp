#include "platform/ui/dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace rxui {

namespace {

// Calls travel in our own queue, guarded by standard locks; Qt only carries
// a wake-up (a queued call that captures nothing) to the UI thread. So the
// hand-over of every call and of every answer is ordered by primitives that
// ThreadSanitizer can see, although Debian's Qt is not instrumented.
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
    QMetaObject::invokeMethod(app, [] { drain(); }, Qt::QueuedConnection);
    return true;
}

}  // namespace

void AttachDispatcher() { target.store(QCoreApplication::instance()); }

void DetachDispatcher()
{
    target.store(nullptr);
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

bool PostToUI(std::function<void()> fn)
{
    if (OnUIThread()) {
        fn();
        return true;
    }
    return enqueue(Task{std::move(fn), nullptr});
}

bool RunOnUIAndWait(const std::function<void()>& fn)
{
    if (OnUIThread()) {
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
