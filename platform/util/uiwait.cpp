#include "platform/util/uiwait.h"

#include "platform/ui/dispatch.h"

#include "platform/utility.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace rtsvc {

namespace {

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
    case QEvent::InputMethod:
        return true;
    default:
        return false;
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

}  // namespace

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}


// Calls to the UI thread share the UI run-time's one ordered queue (woken
// through an eventfd, which ThreadSanitizer can follow, unlike Qt's queued
// calls in an uninstrumented Qt).
bool PostToUi(std::function<void()> fn)
{
    return rxui::PostToUI(std::move(fn));
}

bool RunOnUiAndWait(const std::function<void()>& fn)
{
    return rxui::RunOnUIAndWait(fn);
}

void WakeUiThread()
{
    // Any queued call wakes a dispatcher sleeping in WaitForMoreEvents, so
    // the waiting loop looks again.
    if (!OnUiThread())
        rxui::PostToUI([] {});
}

namespace {
// Only the UI thread opens and reads these.
int nestedTurns = 0;
// The loop level (QThread::loopLevel) of each running RunUserInterface loop.
std::vector<int> mainLoopLevels;
}  // namespace

MainLoopScope::MainLoopScope()
{
    // The loop is entered right after this: one level deeper than now.
    mainLoopLevels.push_back(QThread::currentThread()->loopLevel() + 1);
}

MainLoopScope::~MainLoopScope()
{
    mainLoopLevels.pop_back();
}

bool AtMainLoopTop()
{
    return !mainLoopLevels.empty() && nestedTurns == 0 &&
           QThread::currentThread()->loopLevel() == mainLoopLevels.back();
}

EventTurnScope::EventTurnScope()
{
    ++nestedTurns;
}

EventTurnScope::~EventTurnScope()
{
    --nestedTurns;
}

int NestedEventTurns()
{
    return nestedTurns;
}

bool UiWait(double deadline, const std::function<bool()>& done)
{
    const EventTurnScope turning;
    InputHold hold;
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    for (;;) {
        if (done && done())
            return true;
        const double now = Timer();
        if (deadline >= 0 && now >= deadline)
            return false;
        // Never sleep longer than 50 ms at a time, so a condition that
        // changes without a wake-up is still seen soon.
        int ms = 50;
        if (deadline >= 0)
            ms = static_cast<int>(std::clamp(std::ceil((deadline - now) * 1000.0), 1.0, 50.0));
        tick.start(ms);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace rtsvc
