// The whole program, with a line protocol on stdin/stdout so that bench/run
// can time its start-up and drive a monitoring run from outside:
//   out: "shown <monotonic s> <window title>" when a window is first exposed,
//        "hidden <monotonic s> <window title>" when a shown window goes away,
//        "state <monitorState>", "points <n>" and "exit" as commands finish;
//   in:  "go" (press GO), "fast <n>" (tick the main timer every millisecond
//        until n points of the run are plotted, then at its own pace again),
//        "state", "heap" (the allocator's figures), "idle-rate <ms>" (to
//        tell the banner's share of idle CPU from the rest), "quit" (press Quit).
// Popups are answered at once. Nothing here is part of the shipped program.
#include "app/launchexe.h"
#include "app/state.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "ui/launchexe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace {

double Monotonic()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int AnswerPopup(std::string_view, std::string_view, std::string*) { return VAL_GENERIC_POPUP_BTN1; }

class WindowWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window == nullptr)
            return false;
        if (event->type() == QEvent::Expose && window->isExposed() &&
            shown_.insert(window).second) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%.6f", Monotonic());
            Say(std::string("shown ") + stamp + " " + window->title().toStdString());
        } else if (event->type() == QEvent::Hide && shown_.erase(window) > 0) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%.6f", Monotonic());
            Say(std::string("hidden ") + stamp + " " + window->title().toStdString());
        }
        return false;
    }

private:
    std::set<QWindow*> shown_;
};

std::string pending;
int fastTarget = 0;
double ownInterval = 0.5;
QTimer* fastWatch = nullptr;

void Command(const std::string& line)
{
    if (line == "go") {
        FakeCtrlEvent(mainPanel, MAIN_GO, EVENT_COMMIT, 0, 0);
        Say("state " + std::to_string(programState.monitorState.load()));
    } else if (line == "state") {
        Say("state " + std::to_string(programState.monitorState.load()));
    } else if (line.rfind("fast ", 0) == 0) {
        fastTarget = std::stoi(line.substr(5));
        GetCtrlAttribute(mainPanel, MAIN_TIMER, ATTR_INTERVAL, ownInterval);
        SetCtrlAttribute(mainPanel, MAIN_TIMER, ATTR_INTERVAL, 0.001);
        fastWatch->start(5);
    } else if (line.rfind("idle-rate ", 0) == 0) {
        SetIdleEventRate(std::stoi(line.substr(10)));
        Say("ok");
    } else if (line == "heap") {
        const struct mallinfo2 mi = mallinfo2();
        Say("heap " + std::to_string(mi.uordblks) + " in use, " + std::to_string(mi.fordblks) +
            " free, " + std::to_string(mi.hblkhd) + " mapped");
    } else if (line == "quit") {
        FakeCtrlEvent(mainPanel, MAIN_QUIT, EVENT_COMMIT, 0, 0);
    }
}

void ReadStdin()
{
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        // The measuring script went away: quit as the operator would.
        if (mainPanel > 0)
            FakeCtrlEvent(mainPanel, MAIN_QUIT, EVENT_COMMIT, 0, 0);
        return;
    }
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        Command(line);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (InitRunTime(argc, argv) == 0)
        return 2;
    SetPopupHook(AnswerPopup);
    WindowWatcher watcher;
    QCoreApplication::instance()->installEventFilter(&watcher);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] { ReadStdin(); });

    QTimer watch;
    fastWatch = &watch;
    QObject::connect(&watch, &QTimer::timeout, [] {
        const int points = programState.elapsedTicks;
        if (points < fastTarget && programState.monitorState.load() == 2)
            return;
        fastWatch->stop();
        SetCtrlAttribute(mainPanel, MAIN_TIMER, ATTR_INTERVAL, ownInterval);
        Say("points " + std::to_string(points));
    });

    const int status = LaunchMain(argc, argv);
    Say("exit " + std::to_string(status));
    return status;
}
