// Run-time life, the event loop, the callback table, handles, popups and the
// text/colour/key conversions shared by panels and controls.
#include "platform/ui/dispatch.h"
#include "platform/ui/uicore.h"
#include "platform/util/display_check.h"
#include "platform/util/uiwait.h"
#include "platform/userint_testing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <mutex>

namespace rxui {

void PanelFrame::closeEvent(QCloseEvent* event)
{
    // The run-time decides what the close box means (a commit of the panel's
    // close control, the panel callback, or hiding); Qt never closes a panel.
    if (allowClose) {
        event->accept();
        return;
    }
    event->ignore();
    if (onClose)
        onClose();
}

void PanelFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (onResize)
        onResize();
}

void PanelFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape && onEscape()) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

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

std::mutex resourceMutex;
std::string resourceDir;

std::mutex callbackMutex;
std::map<std::string, CallbackEntry, std::less<>>& callbackTable()
{
    static std::map<std::string, CallbackEntry, std::less<>> table;
    return table;
}

std::atomic<PopupHook> popupHook{nullptr};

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
        case QEvent::Shortcut:
            break;
        default:
            return false;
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
        const int rowBefore = c->style == CTRL_LIST_BOX ? ListRow(*c) : 0;
        if (FireCtrl(panel, ctrl, EVENT_KEYPRESS, code, 0) != 0)
            return true;
        c = FindControl(panel, ctrl, status);
        if (c == nullptr)
            return true;
        // A callback that moved the list's current item has already done
        // what the key asks; letting the list move again would skip a line.
        return c->style == CTRL_LIST_BOX && ListRow(*c) != rowBefore;
    }

    static int ListRow(const Control& c);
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

int ListRowOf(const Control& c);
int InputFilter::ListRow(const Control& c) { return ListRowOf(c); }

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

int NewPanelHandle()
{
    int h = 1;
    while (rt().panels.count(h) != 0)
        ++h;
    return h;
}

int NewMenuBarHandle()
{
    int h = 1;
    while (rt().menuBars.count(h) != 0)
        ++h;
    return h;
}

int FireCtrl(int panel, int control, int event, int eventData1, int eventData2)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr || c->callback == nullptr)
        return 0;
    CtrlCallbackPtr cb = c->callback;
    void* data = c->callbackData;
    return cb(panel, control, event, data, eventData1, eventData2);
}

int FirePanel(int panel, int event)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr || p->callback == nullptr)
        return 0;
    CtrlCallbackPtr cb = p->callback;
    return cb(panel, 0, event, p->callbackData, 0, 0);
}

bool RunningOnUI() { return OnUIThread() && rt().app != nullptr; }

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string ToUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

QColor ToQColor(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
int FromQColor(const QColor& c) { return MakeColor(c.red(), c.green(), c.blue()); }

int ParseColor(const QString& text)
{
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return -1;
    bool ok = false;
    const int v = text.mid(1).toInt(&ok, 16);
    return ok ? v : -1;
}

QFont FontFor(const QString& name, int pointSize, bool bold)
{
    // Panel files name fonts of the original look ("NIAppMetaFont"); a name
    // this machine does not know means the application's own font.
    QFont f = QApplication::font();
    if (!name.isEmpty() && QFontDatabase::hasFamily(name))
        f.setFamily(name);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    if (bold)
        f.setBold(true);
    return f;
}

namespace {
struct VKey {
    int code;
    Qt::Key key;
};
constexpr VKey vkeys[] = {
    {VAL_UP_ARROW_VKEY, Qt::Key_Up},       {VAL_DOWN_ARROW_VKEY, Qt::Key_Down},
    {VAL_LEFT_ARROW_VKEY, Qt::Key_Left},   {VAL_RIGHT_ARROW_VKEY, Qt::Key_Right},
    {VAL_ENTER_VKEY, Qt::Key_Return},      {VAL_ENTER_VKEY, Qt::Key_Enter},
    {VAL_ESC_VKEY, Qt::Key_Escape},        {VAL_TAB_VKEY, Qt::Key_Tab},
    {VAL_F1_VKEY, Qt::Key_F1},
};

int modifierBits(Qt::KeyboardModifiers m, bool withShift)
{
    int bits = 0;
    if (m & Qt::ControlModifier)
        bits |= VAL_MENUKEY_MODIFIER;
    if (withShift && (m & Qt::ShiftModifier))
        bits |= VAL_SHIFT_MODIFIER;
    if (m & Qt::AltModifier)
        bits |= VAL_UNDERLINE_MODIFIER;
    return bits;
}

Qt::KeyboardModifiers qtModifiers(int code)
{
    Qt::KeyboardModifiers m;
    if (code & VAL_MENUKEY_MODIFIER)
        m |= Qt::ControlModifier;
    if (code & VAL_SHIFT_MODIFIER)
        m |= Qt::ShiftModifier;
    if (code & VAL_UNDERLINE_MODIFIER)
        m |= Qt::AltModifier;
    return m;
}

Qt::Key qtKey(int code)
{
    const int vkey = code & VAL_VKEY_MASK;
    if (vkey != 0) {
        for (const VKey& v : vkeys)
            if (v.code == vkey)
                return v.key;
        if (vkey > VAL_F1_VKEY && vkey <= VAL_F1_VKEY + 11 * 0x100)
            return static_cast<Qt::Key>(Qt::Key_F1 + (vkey - VAL_F1_VKEY) / 0x100);
        return Qt::Key_unknown;
    }
    int ch = code & 0xFF;
    if (ch >= 'a' && ch <= 'z')
        ch = ch - 'a' + 'A';
    return static_cast<Qt::Key>(ch);
}
}  // namespace

int KeyCodeFromEvent(const QKeyEvent& event)
{
    const int key = event.key();
    for (const VKey& v : vkeys)
        if (v.key == key)
            return v.code | modifierBits(event.modifiers(), true);
    if (key >= Qt::Key_F2 && key <= Qt::Key_F12)
        return (VAL_F1_VKEY + (key - Qt::Key_F1) * 0x100) | modifierBits(event.modifiers(), true);
    if (key >= 0x20 && key < 0x7F) {
        int ch = key;
        const QString text = event.text();
        // The character typed (a, A, !) when there is one; with Ctrl held the
        // text is a control character, so the key's own letter is used.
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F)
            ch = text[0].unicode();
        return ch | modifierBits(event.modifiers(), false);
    }
    if (key == Qt::Key_Backspace)
        return 8 | modifierBits(event.modifiers(), true);
    if (key == Qt::Key_Delete)
        return 0x7F | modifierBits(event.modifiers(), true);
    return 0;
}

QKeySequence SequenceFromKeyCode(int code)
{
    if (code == 0)
        return {};
    const Qt::Key key = qtKey(code);
    if (key == Qt::Key_unknown)
        return {};
    return QKeySequence(QKeyCombination(qtModifiers(code), key));
}

int KeyCodeFromSequence(const QKeySequence& seq)
{
    if (seq.isEmpty())
        return 0;
    const QKeyCombination kc = seq[0];
    const int key = kc.key();
    for (const VKey& v : vkeys)
        if (v.key == key)
            return v.code | modifierBits(kc.keyboardModifiers(), true);
    if (key >= Qt::Key_F2 && key <= Qt::Key_F12)
        return (VAL_F1_VKEY + (key - Qt::Key_F1) * 0x100) | modifierBits(kc.keyboardModifiers(), true);
    if (key >= 0x20 && key < 0x7F)
        return key | modifierBits(kc.keyboardModifiers(), true);
    return 0;
}

void SendKeyCode(QWidget* target, int code)
{
    const Qt::Key key = qtKey(code);
    const Qt::KeyboardModifiers mods = qtModifiers(code);
    QString text;
    if ((code & VAL_VKEY_MASK) == 0 && (code & 0xFF) >= 0x20 && (code & 0xFF) < 0x7F
        && !(mods & Qt::ControlModifier))
        text = QString(QChar(code & 0xFF));
    else if ((code & VAL_VKEY_MASK) == VAL_ENTER_VKEY)
        text = QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// ---- generic popup ------------------------------------------------------------
namespace {

class GenericPopup : public QDialog {
public:
    int escapeButton = 0;

protected:
    void reject() override { done(escapeButton); }
};

int showGenericPopup(const QString& title, const QString& message, const QString* buttons,
                     std::string* response, int maxLength, int buttonAlignment, int activeCtrl,
                     int enterButton, int escapeButton)
{
    GenericPopup dlg;
    dlg.setWindowTitle(title);
    dlg.setModal(true);
    dlg.escapeButton = escapeButton >= 1 && escapeButton <= 3 && !buttons[escapeButton - 1].isEmpty()
                           ? escapeButton
                           : 0;
    auto* outer = new QVBoxLayout(&dlg);
    auto* text = new QLabel(message, &dlg);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    outer->addWidget(text);
    QLineEdit* edit = nullptr;
    if (response != nullptr) {
        edit = new QLineEdit(&dlg);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        outer->addWidget(edit);
    }
    auto* row = new QHBoxLayout();
    if (buttonAlignment != 1)
        row->addStretch();
    QPushButton* shown[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        if (buttons[i].isEmpty())
            continue;
        auto* b = new QPushButton(buttons[i], &dlg);
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, &dlg, [&dlg, i] { dlg.done(i + 1); });
        row->addWidget(b);
        shown[i] = b;
    }
    if (buttonAlignment != 2)
        row->addStretch();
    outer->addLayout(row);
    if (enterButton >= 1 && enterButton <= 3 && shown[enterButton - 1] != nullptr)
        shown[enterButton - 1]->setDefault(true);
    if (activeCtrl == VAL_GENERIC_POPUP_INPUT_STRING && edit != nullptr)
        edit->setFocus();
    else if (activeCtrl >= 1 && activeCtrl <= 3 && shown[activeCtrl - 1] != nullptr)
        shown[activeCtrl - 1]->setFocus();
    const int rc = dlg.exec();
    if (response != nullptr && edit != nullptr)
        *response = ToUtf8(edit->text());
    return rc;
}

}  // namespace

}  // namespace rxui

using namespace rxui;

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
    return CallOnUI<std::string>([] { return LastLoadError(); }, std::string{});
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
    AttachDispatcher();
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
    DetachDispatcher();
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
    if (!r.app || !OnUIThread())
        return UIE_NOT_INITIALIZED;
    if (r.quitPending) {
        r.quitPending = false;
        return r.quitCode;
    }
    QEventLoop loop;
    r.loops.push_back(&loop);
    const rtsvc::MainLoopScope top;
    const int rc = loop.exec();
    r.loops.pop_back();
    r.quitPending = false;
    return rc;
}

int QuitUserInterface(int returnCode)
{
    if (!DispatchReady())
        return UIE_NOT_INITIALIZED;
    PostToUI([returnCode] {
        RunTime& r = rt();
        r.quitCode = returnCode;
        if (r.loops.empty())
            r.quitPending = true;
        else
            r.loops.back()->exit(returnCode);
    });
    return 0;
}

int ProcessSystemEvents()
{
    if (!RunningOnUI())
        return 0;
    const rtsvc::EventTurnScope turning;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

bool IsUIThread() { return OnUIThread(); }

int SetMouseCursor(int cursorStyle)
{
    if (!DispatchReady())
        return UIE_NOT_INITIALIZED;
    PostToUI([cursorStyle] {
        RunTime& r = rt();
        if (cursorStyle == VAL_HOUR_GLASS_CURSOR) {
            if (!r.cursorOverridden)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            r.cursorOverridden = true;
        } else if (r.cursorOverridden) {
            QApplication::restoreOverrideCursor();
            r.cursorOverridden = false;
        }
    });
    return 0;
}

int InstallMainCallback(MainCallbackPtr fn, void* callbackData, int postIdle)
{
    if (!DispatchReady())
        return UIE_NOT_INITIALIZED;
    PostToUI([fn, callbackData, postIdle] {
        RunTime& r = rt();
        r.mainCallback = fn;
        r.mainCallbackData = callbackData;
        r.postIdle = postIdle != 0;
        applyIdleTimer();
    });
    return 0;
}

int SetIdleEventRate(int milliseconds)
{
    if (!DispatchReady())
        return UIE_NOT_INITIALIZED;
    PostToUI([milliseconds] {
        rt().idleRate = milliseconds < 1 ? 1 : milliseconds;
        applyIdleTimer();
    });
    return 0;
}

// ---- popups ----------------------------------------------------------------------
void SetPopupHook(PopupHook hook) { popupHook.store(hook); }

int MessagePopup(std::string_view title, std::string_view message)
{
    std::string t(title), m(message);
    return CallOnUI<int>(
        [&] {
            if (PopupHook hook = popupHook.load()) {
                hook(t, m, nullptr);
                return 0;
            }
            QMessageBox box(QMessageBox::NoIcon, FromUtf8(t), FromUtf8(m), QMessageBox::Ok,
                            QApplication::activeWindow());
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return 0;
        },
        UIE_NOT_INITIALIZED);
}

int GenericMessagePopup(std::string_view title, std::string_view message,
                        std::string_view button1, std::string_view button2,
                        std::string_view button3, std::string* response,
                        int maxResponseLength, int buttonAlignment,
                        int activeCtrl, int enterButton, int escapeButton)
{
    std::string t(title), m(message);
    const QString buttons[3] = {FromUtf8(button1), FromUtf8(button2), FromUtf8(button3)};
    return CallOnUI<int>(
        [&] {
            int rc = 0;
            if (PopupHook hook = popupHook.load()) {
                rc = hook(t, m, response);
            } else {
                rc = showGenericPopup(FromUtf8(t), FromUtf8(m), buttons, response,
                                      maxResponseLength, buttonAlignment, activeCtrl,
                                      enterButton, escapeButton);
            }
            if (response != nullptr && maxResponseLength > 0
                && response->size() > static_cast<size_t>(maxResponseLength))
                response->resize(static_cast<size_t>(maxResponseLength));
            return rc;
        },
        UIE_NOT_INITIALIZED);
}

int GetTextDisplaySize(std::string_view text, std::string_view font, int& height, int& width)
{
    std::string t(text), f(font);
    return CallOnUI<int>(
        [&] {
            const QFontMetrics fm(FontFor(FromUtf8(f), 0, false));
            height = fm.height();
            width = fm.horizontalAdvance(FromUtf8(t));
            return 0;
        },
        UIE_NOT_INITIALIZED);
}
