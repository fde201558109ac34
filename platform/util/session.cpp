// Ends asked for from outside, the display going away, the instance lock.
//
// Signals: the handler only writes the signal's number into a pipe (the
// self-pipe: write() is async-signal-safe); a socket notifier on the UI
// thread reads it and asks for the quit. The quit waits until the event loop
// is at its top, so it never runs inside a callback that is in the middle of
// an exchange or a popup; until then the serial waits are cancelled and
// popups answered, which is what unwinds such a callback.
//
// The session manager's "die" arrives as a Quit event sent to the
// application object (Qt's xcb session management); Qt would answer it by
// closing the top-level windows one by one and give up at the first that
// refuses, which every panel does. It is taken as the same request.
//
// The display going away: Qt's xcb plugin warns and calls exit(1) from
// inside its event processing. The warning passes through our message
// handler while everything is still alive; the handler sees the X
// connection in error and runs the save there.
#include "platform/session.h"

#include "platform/serial/cancel.h"
#include "platform/thread/uithread.h"
#include "platform/userint.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int RETRY_MS = 20;

int signalPipe[2] = {-1, -1};
std::atomic<int> signalsSeen{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

QuitRequestPtr quitFunction = nullptr;
bool quitRequested = false;
bool quitCalled = false;

extern "C" void OnQuitSignal(int sig)
{
    const int savedErrno = errno;
    if (signalsSeen.fetch_add(1) > 0) {
        // The quit is already under way and someone insists: end now, the
        // way the signal ends a program that does not catch it. The handler
        // runs with SA_NODEFER, so the raised signal is delivered at once.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }
    const unsigned char byte = static_cast<unsigned char>(sig);
    (void)!::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void Say(const std::string& text)
{
    const std::string line = text + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Answers a dialog that is waiting in its own event loop, as its close box
// would.
void Answer(QDialog* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        Say("popup answered at quit: " + box->windowTitle().toStdString() + ": " +
            box->text().toStdString());
    QTimer::singleShot(0, dialog, [d = QPointer<QDialog>(dialog)] {
        if (d)
            d->reject();
    });
}

void AnswerOpenPopups()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal())
            Answer(dialog);
    }
}

void TryQuit()
{
    if (quitCalled)
        return;
    if (!rtthread::AtMainLoopTop()) {
        QTimer::singleShot(RETRY_MS, [] { TryQuit(); });
        return;
    }
    quitCalled = true;
    if (quitFunction != nullptr)
        quitFunction();
}

void RequestQuit()
{
    if (quitRequested)
        return;
    quitRequested = true;
    rtsvc::CancelAllComWaits();
    AnswerOpenPopups();
    // Never from inside the notifier's own call: the loop turns once first.
    QTimer::singleShot(0, [] { TryQuit(); });
}

// On the application object: the session manager's Quit, and popups shown
// after the request.
class SessionFilter final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            RequestQuit();
            return true;
        }
        if (event->type() == QEvent::Show && quitRequested) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog != nullptr && dialog->isModal())
                Answer(dialog);
        }
        return false;
    }
};

// ---- the display going away ---------------------------------------------------
std::atomic<SessionEndSavePtr> sessionEndSave{nullptr};
QtMessageHandler previousHandler = nullptr;
xcb_connection_t* xConnection = nullptr;
bool handlerInstalled = false;

int PopupToStandardError(std::string_view title, std::string_view message,
                         std::string* /*response*/)
{
    Say("popup at session end: " + std::string(title) + ": " + std::string(message));
    return VAL_GENERIC_POPUP_BTN1;
}

void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (previousHandler != nullptr)
        previousHandler(type, context, text);
    // Qt says why before it ends the process; by then the connection is in
    // error for good.
    if (xConnection == nullptr || xcb_connection_has_error(xConnection) == 0 ||
        !rtthread::OnUiThread())
        return;
    const SessionEndSavePtr save = sessionEndSave.exchange(nullptr);
    if (save == nullptr)
        return;
    SetPopupHook(PopupToStandardError);
    save();
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

int InstallQuitRequest(QuitRequestPtr quit)
{
    quitFunction = quit;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return -1;
    if (signalPipe[0] >= 0)
        return 0;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return -1;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        RequestQuit();
    });
    app->installEventFilter(new SessionFilter);

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NODEFER;
    int rc = 0;
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
        if (::sigaction(sig, &action, nullptr) != 0)
            rc = -1;
    // A write to an X server that has just gone must fail with EPIPE, so
    // that Qt reports the broken connection and the save above runs; the
    // signal's default would end the process first, with nothing saved.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGPIPE, &ignore, nullptr) != 0)
        rc = -1;
    return rc;
}

void SetSessionEndSave(SessionEndSavePtr save)
{
    sessionEndSave = save;
    if (save == nullptr || handlerInstalled)
        return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        xConnection = x11->connection();
    if (xConnection == nullptr)
        return;  // not on X: Qt does not end the program this way
    handlerInstalled = true;
    previousHandler = qInstallMessageHandler(WatchMessages);
}

int LockInstanceFile(std::string_view path, long& otherPid)
{
    otherPid = 0;
    // Kept open for the life of the process: closing it would let go of
    // the lock.
    static int held = -1;
    if (held >= 0)
        return 0;
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        if (busy) {
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            if (n > 0) {
                long pid = 0;
                const auto [end, ec] = std::from_chars(text, text + n, pid);
                if (ec == std::errc() && end != text)
                    otherPid = pid;
            }
        }
        ::close(fd);
        return busy ? 1 : -1;
    }
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    held = fd;
    return 0;
}
