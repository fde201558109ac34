// Run-time life, the event loop and idle events, the callback table and the
// records behind the handles.
#include "platform/thread/uithread.h"
#include "platform/ui/uicore.h"
#include "platform/userint_testing.h"
#include "platform/util/display_check.h"
#include "platform/util/serial_hooks.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>

namespace rtui {

namespace {

struct RunTime {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QObject> inputFilter;
    std::unique_ptr<QTimer> idleTimer;
    std::vector<QEventLoop*> loops;
    int quitCode = 0;
    bool quitPending = false;
    MainCallbackPtr mainCallback = nullptr;
    void* mainCallbackData = nullptr;
    bool postIdle = false;
    bool inIdle = false;
    int idleRate = 50;
    bool cursorOverridden = false;
    std::map<int, Panel> panels;
    std::map<int, MenuBarRec> menuBars;
    std::string lastLoadError;
};
RunTime& rt()
{
    static RunTime r;
    return r;
}

// The smallest handle not in use.
template <typename Records>
int firstFreeHandle(const Records& records)
{
    int h = 1;
    while (records.count(h) != 0)
        ++h;
    return h;
}

std::mutex resourceMutex;
std::string resourceDir;

std::mutex callbackMutex;
std::map<std::string, CallbackEntry, std::less<>>& callbackTable()
{
    static std::map<std::string, CallbackEntry, std::less<>> table;
    return table;
}

// Text sent to the control with the key: the control's callback sees each key
// before the control does, and the callback's nonzero result swallows it. A
// control with input switched off gets no mouse or key input at all.
class InputFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        switch (ev->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut: break;
        default: return false;
        }
        if (!obj->isWidgetType())
            return false;
        QWidget* cw = static_cast<QWidget*>(obj);
        while (cw != nullptr && !cw->property("rxCtrl").isValid()) {
            if (cw->isWindow())
                return false;
            cw = cw->parentWidget();
        }
        if (cw == nullptr)
            return false;
        const int panel = cw->property("rxPanel").toInt();
        const int ctrl = cw->property("rxCtrl").toInt();
        int status = 0;
        Control* c = FindControl(panel, ctrl, status);
        if (c == nullptr)
            return false;
        if (!c->inputEnabled)
            return true;
        // Key events climb from the focus widget to its parents; the control
        // itself is the first stop, so each press reaches the callback once.
        if (ev->type() != QEvent::KeyPress || obj != cw || c->callback == nullptr)
            return false;
        const auto* key = static_cast<QKeyEvent*>(ev);
        const int code = KeyCodeFromEvent(*key);
        if (code == 0)
            return false;
        const int rowBefore = c->style == CTRL_LIST_BOX ? ListRowOf(*c) : 0;
        if (FireCtrl(panel, ctrl, EVENT_KEYPRESS, code, 0) != 0)
            return true;
        c = FindControl(panel, ctrl, status);
        if (c == nullptr)
            return true;
        // A callback that moved the list's current item has already done
        // what the key asks; letting the list move again would skip a line.
        return c->style == CTRL_LIST_BOX && ListRowOf(*c) != rowBefore;
    }
};

void onIdle()
{
    RunTime& r = rt();
    if (r.mainCallback == nullptr || !r.postIdle || r.inIdle)
        return;
    r.inIdle = true;
    r.mainCallback(0, 0, EVENT_IDLE, r.mainCallbackData, 0, 0);
    r.inIdle = false;
}

void applyIdleTimer()
{
    RunTime& r = rt();
    if (!r.idleTimer)
        return;
    if (r.mainCallback != nullptr && r.postIdle) {
        r.idleTimer->start(r.idleRate);
    } else {
        r.idleTimer->stop();
    }
}

}  // namespace

std::map<int, Panel>& Panels() { return rt().panels; }
std::map<int, MenuBarRec>& MenuBars() { return rt().menuBars; }
std::string& LastLoadError() { return rt().lastLoadError; }

Panel* FindPanel(int handle)
{
    auto it = rt().panels.find(handle);
    return it == rt().panels.end() ? nullptr : &it->second;
}

Control* FindControl(int panel, int control, int& status)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) {
        status = UIE_BAD_PANEL;
        return nullptr;
    }
    auto it = p->controls.find(control);
    if (it == p->controls.end()) {
        status = UIE_BAD_CONTROL;
        return nullptr;
    }
    status = 0;
    return &it->second;
}

int NewPanelHandle() { return firstFreeHandle(rt().panels); }
int NewMenuBarHandle() { return firstFreeHandle(rt().menuBars); }

int FireCtrl(int panel, int control, int event, int eventData1, int eventData2)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr || c->callback == nullptr)
        return 0;
    // Panel files bind no callback data.
    CtrlCallbackPtr cb = c->callback;
    return cb(panel, control, event, nullptr, eventData1, eventData2);
}

int FirePanel(int panel, int event)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr || p->callback == nullptr)
        return 0;
    CtrlCallbackPtr cb = p->callback;
    return cb(panel, 0, event, nullptr, 0, 0);
}

bool RunningOnUI() { return rtthread::OnAttachedUiThread() && rt().app != nullptr; }

}  // namespace rtui

using namespace rtui;

// ---- callbacks -----------------------------------------------------------------
void RegisterCallbacks(std::span<const CallbackEntry> table)
{
    std::lock_guard lock(callbackMutex);
    for (const CallbackEntry& e : table)
        if (e.name != nullptr)
            callbackTable()[e.name] = e;
}

const CallbackEntry* FindCallback(std::string_view name)
{
    std::lock_guard lock(callbackMutex);
    auto it = callbackTable().find(name);
    return it == callbackTable().end() ? nullptr : &it->second;
}

const char* GetUILErrorString(int status)
{
    switch (status) {
    case UIE_NO_ERROR: return "No error";
    case UIE_NOT_INITIALIZED: return "The user interface is not initialized";
    case UIE_BAD_PANEL: return "The panel handle is not valid";
    case UIE_BAD_CONTROL: return "The control id is not valid";
    case UIE_BAD_ATTRIBUTE: return "The attribute does not apply to this object";
    case UIE_BAD_VALUE_TYPE: return "The value does not fit the type of this object";
    case UIE_FILE_NOT_FOUND: return "The panel file was not found";
    case UIE_BAD_FILE: return "The panel file is damaged";
    case UIE_PANEL_NOT_FOUND: return "The panel is not in the panel file";
    case UIE_UNKNOWN_CALLBACK: return "The panel file names an unknown callback";
    case UIE_INDEX_OUT_OF_RANGE: return "The index is out of range";
    case UIE_BAD_MENU: return "The menu bar or menu item is not valid";
    case UIE_WRITE_FAILED: return "The file could not be written";
    default: return "Unknown user interface error";
    }
}

std::string GetLastPanelLoadError()
{
    if (!rtthread::UiThreadOnly(__func__))
        return {};
    return LastLoadError();
}

// ---- run-time life -------------------------------------------------------------
int InitRunTime(int argc, char** argv)
{
    RunTime& r = rt();
    if (r.app)
        return 1;
    if (QCoreApplication::instance() != nullptr)
        return 0;
    // Without a display Qt would abort with its own fatal message.
    if (!rtsvc::WindowSystemReachable(argc, argv))
        return 0;
    // QApplication keeps a reference to argc for its whole life.
    static int argcKept = 0;
    argcKept = argc;
    {
        const rtsvc::WindowSystemStartGuard guard;
        r.app = std::make_unique<QApplication>(argcKept, argv);
    }
    r.app->setQuitOnLastWindowClosed(false);
    // The style keeps pictures of rings, numeric boxes and buttons in the
    // pixmap cache under names that include the widget's palette, and every
    // panel built anew has palettes of its own. Qt 6.4 drops the name of an
    // evicted or cleared picture only when the same name is asked for again,
    // which then never happens: each opening of a dialog left about 6 KB
    // behind for good, besides up to 10 MB of pictures nobody would draw
    // again. Drawing those few small pictures each time costs next to
    // nothing.
    QPixmapCache::setCacheLimit(0);
    // The raster engine splits every fill of more than about a hundred rows
    // (an antialiased dial, a tall gradient) into pieces for the global
    // thread pool and waits for them. With a thread per core, each repaint
    // of a gauge woke several pooled threads for fills of a few hundred
    // microseconds. Nothing else in the program uses that pool; a single
    // thread takes the pieces one after another and is the one woken.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    rtthread::Attach();
    rtsvc::InstallSerialHooks();
    r.inputFilter = std::make_unique<InputFilter>();
    r.app->installEventFilter(r.inputFilter.get());
    r.idleTimer = std::make_unique<QTimer>();
    QObject::connect(r.idleTimer.get(), &QTimer::timeout, [] { onIdle(); });

    // The build tree keeps ui/ and assets/ in share/ beside the executables'
    // folders; an installed program finds them in its data folder below its
    // own prefix (so a moved install still works), else where it was meant
    // to be installed.
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString buildShare = QDir::cleanPath(exeDir + QStringLiteral("/../share"));
    const QString installedShare = buildShare + QStringLiteral("/rx7300-programmer");
    std::string dir;
    if (QFileInfo(buildShare + QStringLiteral("/ui")).isDir())
        dir = ToUtf8(buildShare);
    else if (QFileInfo(installedShare + QStringLiteral("/ui")).isDir())
        dir = ToUtf8(installedShare);
    else
        dir = RX_DATA_DIR;
    {
        std::lock_guard lock(resourceMutex);
        if (resourceDir.empty())
            resourceDir = dir;
    }
    return 1;
}

void CloseRunTime()
{
    RunTime& r = rt();
    if (!r.app)
        return;
    std::vector<int> tops;
    for (auto& [h, p] : r.panels)
        if (p.parent == 0)
            tops.push_back(h);
    for (int h : tops)
        DiscardPanelNow(h);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (r.cursorOverridden)
        QApplication::restoreOverrideCursor();
    r.cursorOverridden = false;
    r.idleTimer.reset();
    r.app->removeEventFilter(r.inputFilter.get());
    r.inputFilter.reset();
    rtthread::Detach();
    r.app.reset();
    r.mainCallback = nullptr;
    r.postIdle = false;
}

void SetResourceDir(std::string_view dir)
{
    std::lock_guard lock(resourceMutex);
    resourceDir = std::string(dir);
}

std::string ResourcePath(std::string_view relative)
{
    std::lock_guard lock(resourceMutex);
    if (resourceDir.empty())
        return std::string(relative);
    return resourceDir + "/" + std::string(relative);
}

int RunUserInterface()
{
    RunTime& r = rt();
    if (!r.app || !rtthread::OnAttachedUiThread())
        return UIE_NOT_INITIALIZED;
    if (r.quitPending) {
        r.quitPending = false;
        return r.quitCode;
    }
    QEventLoop loop;
    r.loops.push_back(&loop);
    const rtthread::MainLoopScope top;
    const int rc = loop.exec();
    r.loops.pop_back();
    r.quitPending = false;
    return rc;
}

int QuitUserInterface(int returnCode)
{
    if (!rtthread::UiThreadOnly(__func__))
        return UIE_NOT_INITIALIZED;
    RunTime& r = rt();
    r.quitCode = returnCode;
    if (r.loops.empty())
        r.quitPending = true;
    else
        r.loops.back()->exit(returnCode);
    return 0;
}

void FreeDiscardedPanelsForTest()
{
    if (RunningOnUI())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int ProcessSystemEvents()
{
    if (!RunningOnUI())
        return 0;
    const rtthread::EventTurnScope turning;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

bool IsUIThread() { return rtthread::OnAttachedUiThread(); }

int SetMouseCursor(int cursorStyle)
{
    if (!rtthread::UiThreadOnly(__func__))
        return UIE_NOT_INITIALIZED;
    RunTime& r = rt();
    if (cursorStyle == VAL_HOUR_GLASS_CURSOR) {
        if (!r.cursorOverridden)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        r.cursorOverridden = true;
    } else if (r.cursorOverridden) {
        QApplication::restoreOverrideCursor();
        r.cursorOverridden = false;
    }
    return 0;
}

int InstallMainCallback(MainCallbackPtr fn, void* callbackData, int postIdle)
{
    if (!rtthread::UiThreadOnly(__func__))
        return UIE_NOT_INITIALIZED;
    RunTime& r = rt();
    r.mainCallback = fn;
    r.mainCallbackData = callbackData;
    r.postIdle = postIdle != 0;
    applyIdleTimer();
    return 0;
}

int SetIdleEventRate(int milliseconds)
{
    if (!rtthread::UiThreadOnly(__func__))
        return UIE_NOT_INITIALIZED;
    rt().idleRate = milliseconds < 1 ? 1 : milliseconds;
    applyIdleTimer();
    return 0;
}
