#include "platform/ui/dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace rxui {

namespace {
// The application object while the run-time is up; read from any thread.
std::atomic<QCoreApplication*> target{nullptr};
}  // namespace

void AttachDispatcher() { target.store(QCoreApplication::instance()); }
void DetachDispatcher() { target.store(nullptr); }

bool DispatchReady() { return target.load() != nullptr; }

bool OnUIThread()
{
    QCoreApplication* app = target.load();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool PostToUI(std::function<void()> fn)
{
    QCoreApplication* app = target.load();
    if (app == nullptr)
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool RunOnUIAndWait(const std::function<void()>& fn)
{
    QCoreApplication* app = target.load();
    if (app == nullptr)
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    // A blocking queued call travels in the same queue as the posted ones,
    // so it sees every change this thread posted before it.
    return QMetaObject::invokeMethod(app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

}  // namespace rxui
