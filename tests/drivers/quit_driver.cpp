// Runs the whole program and presses its Quit button after a delay given in
// milliseconds by RX7300_QUIT_AFTER_MS (negative: never); the tests check the
// exit code and what start-up and quit left behind. Popups are answered at
// once and written to standard error, and so are sound requests.
//
// More for the tests that drive it from outside:
//   RX7300_ANNOUNCE=1      print "READY" on standard output once the main
//       window is built (its history loaded), "RUNNING" once a monitoring
//       run is going.
//   RX7300_GO_WHEN_READY=1 press GO once the controller has been read.
//   RX7300_REAL_POPUPS=1   show popups as the program does (no answering).
//   Lines on standard input: "quit" presses Quit, "go" presses GO,
//   "sessiondie" sends the application object the Quit event that Qt's
//   session management sends when the session manager orders the end.
#include "app/launchexe.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "monitor/monitor.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Popups are answered at once and written to stderr for the test to read.
int AnswerPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    std::fprintf(stderr, "POPUP %.*s | %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(message.size()), message.data());
    return VAL_GENERIC_POPUP_BTN1;
}

void ReportSound(std::string_view file, unsigned flags)
{
    std::fprintf(stderr, "SOUND %.*s | %u\n", static_cast<int>(file.size()), file.data(), flags);
}

bool EnvFlag(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr && std::string(v) == "1";
}

void Say(const char* line)
{
    const std::string text = std::string(line) + "\n";
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

bool announce = false;
bool goWhenReady = false;
bool saidReady = false;
bool saidRunning = false;
bool pressedGo = false;

void Watch()
{
    const bool built = mainPanel > 0 && introPanel == 0 && histLoaded;
    if (built && announce && !saidReady) {
        saidReady = true;
        Say("READY");
    }
    if (built && goWhenReady && !pressedGo && programState.monitorState.load() == 1) {
        pressedGo = true;
        FakeCtrlEvent(mainPanel, MAIN_GO, EVENT_COMMIT, 0, 0);
    }
    if (announce && !saidRunning && programState.monitorState.load() == 2 && MonitorWorkerAlive()) {
        saidRunning = true;
        Say("RUNNING");
    }
}

std::string pendingInput;

void OnInput(QSocketNotifier* notifier)
{
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        notifier->setEnabled(false);
        return;
    }
    pendingInput.append(buf, static_cast<size_t>(n));
    size_t end = 0;
    while ((end = pendingInput.find('\n')) != std::string::npos) {
        const std::string line = pendingInput.substr(0, end);
        pendingInput.erase(0, end + 1);
        if (line == "quit" && mainPanel > 0)
            FakeCtrlEvent(mainPanel, MAIN_QUIT, EVENT_COMMIT, 0, 0);
        else if (line == "go" && mainPanel > 0)
            FakeCtrlEvent(mainPanel, MAIN_GO, EVENT_COMMIT, 0, 0);
        else if (line == "sessiondie") {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (InitRunTime(argc, argv) == 0)
        return 2;
    if (!EnvFlag("RX7300_REAL_POPUPS"))
        SetPopupHook(AnswerPopup);
    SetSoundPlayHookForTest(ReportSound);
    announce = EnvFlag("RX7300_ANNOUNCE");
    goWhenReady = EnvFlag("RX7300_GO_WHEN_READY");
    const char* after = std::getenv("RX7300_QUIT_AFTER_MS");
    const int ms = after != nullptr ? std::atoi(after) : 7000;
    // Owned by the application object, so they go before it does.
    QCoreApplication* app = QCoreApplication::instance();
    if (ms >= 0) {
        // On a loaded machine the intro may still run when the time is up:
        // the press then waits for the main window instead of being lost.
        auto* quitter = new QTimer(app);
        QObject::connect(quitter, &QTimer::timeout, [quitter] {
            if (mainPanel <= 0)
                return;
            quitter->stop();
            FakeCtrlEvent(mainPanel, MAIN_QUIT, EVENT_COMMIT, 0, 0);
        });
        quitter->setSingleShot(false);
        QTimer::singleShot(ms, quitter, [quitter] { quitter->start(100); });
    }
    if (announce || goWhenReady) {
        auto* watch = new QTimer(app);
        QObject::connect(watch, &QTimer::timeout, [] { Watch(); });
        watch->start(50);
    }
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, app);
    QObject::connect(input, &QSocketNotifier::activated, [input] { OnInput(input); });
    return LaunchMain(argc, argv);
}
