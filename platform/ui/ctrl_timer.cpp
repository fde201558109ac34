// The timer control: no widget, a tick to its callback every interval.
#include "platform/ui/control_kinds.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace rtui {

namespace {

class TimerKind : public ControlKind {
public:
    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        timer = new QTimer(area);
        interval = s.interval;
        enabled = s.enabled;
        return nullptr;
    }

    void connect(Control& c, int panel) override
    {
        const int id = c.id;
        QObject::connect(timer.data(), &QTimer::timeout, timer.data(),
                         [panel, id] { tick(panel, id); });
        restart();
    }

    void stop(Control& /*c*/) override
    {
        if (timer)
            timer->stop();
    }

    // Applies interval and enabled.
    void restart()
    {
        timer->setInterval(std::max(1, static_cast<int>(std::lround(interval * 1000.0))));
        if (enabled)
            timer->start();
        else
            timer->stop();
    }
    double interval = 1.0;
    bool enabled = true;

private:
    static void tick(int panel, int id)
    {
        int status = 0;
        auto* k = FindKind<TimerKind>(panel, id, status);
        // A tick that comes while the previous one is still in its callback
        // (a popup opened from it turns the event loop) is dropped, not nested.
        if (k == nullptr || k->inCallback)
            return;
        k->inCallback = true;
        FireCtrl(panel, id, EVENT_TIMER_TICK, 0, 0);
        k = FindKind<TimerKind>(panel, id, status);
        if (k != nullptr)
            k->inCallback = false;
    }

    QPointer<QTimer> timer;
    bool inCallback = false;
};

}  // namespace

std::unique_ptr<ControlKind> MakeTimer() { return std::make_unique<TimerKind>(); }

int SetTimerEnabled(Control& c, const AttrValue& v)
{
    TimerKind& k = KindOf<TimerKind>(c);
    k.enabled = AttrInt(v) != 0;
    k.restart();
    return 0;
}

int SetTimerInterval(Control& c, const AttrValue& v)
{
    if (AttrNumber(v) <= 0.0)
        return UIE_BAD_VALUE_TYPE;
    TimerKind& k = KindOf<TimerKind>(c);
    k.interval = AttrNumber(v);
    k.restart();
    return 0;
}

AttrValue GetTimerEnabled(const Control& c) { return KindOf<const TimerKind>(c).enabled ? 1 : 0; }

AttrValue GetTimerInterval(const Control& c) { return KindOf<const TimerKind>(c).interval; }

}  // namespace rtui
