// Inside of the user-interface run-time: the records behind panel, control
// and menu-bar handles, and the helpers the run-time's files share. Every
// function here runs on the UI thread only (the public functions check that
// they are called there).
#pragma once

#include "platform/thread/uithread.h"
#include "platform/userint.h"

#include <QColor>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QAction;
class QJsonArray;
class QMenu;
class QKeyEvent;

namespace rtui {

// The data types a control's value is held in (the panel files' "dataType").
// Integer types wrap to their width when set.
enum {
    VAL_UNSIGNED_CHAR = 1,
    VAL_UNSIGNED_SHORT_INTEGER,
    VAL_INTEGER,
    VAL_FLOAT,
    VAL_DOUBLE,
    VAL_STRING,
};

// The window (top-level) or framed child widget that holds a panel; the close
// box, resizes and an Escape that no control took come back to the run-time
// through the hooks (onEscape answers whether it used the key).
class PanelFrame : public QFrame {
public:
    explicit PanelFrame(QWidget* parent) : QFrame(parent) {}
    std::function<void()> onClose;
    std::function<void()> onResize;
    std::function<bool()> onEscape;
    bool allowClose = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

using AttrValue = std::variant<int, double, std::string>;
using CtrlValue = std::variant<double, std::string>;
struct Control;
struct ControlSpec;

// out from the alternative T that a getter left in v; UIE_BAD_VALUE_TYPE when
// v holds another.
template <typename T, typename... Ts>
int TakeAlternative(const std::variant<Ts...>& v, T& out)
{
    const T* held = std::get_if<T>(&v);
    if (held == nullptr)
        return UIE_BAD_VALUE_TYPE;
    out = *held;
    return 0;
}

// What one kind of control does with its widget and its value. Which
// attributes a kind has, and what setting or reading one does, is the table
// in ctrl_attrs.cpp.
class ControlKind {
public:
    virtual ~ControlKind() = default;
    // The widget, made on area from the panel file's keys; nullptr for a
    // kind that shows nothing (timers).
    virtual QWidget* create(Control& c, const ControlSpec& s, QWidget* area) = 0;
    virtual int defaultDataType() const { return VAL_INTEGER; }
    virtual bool holdsText() const { return true; }
    // Whether the caption goes in a label above the widget.
    virtual bool captionAbove() const { return false; }
    // Ties the widget's signals to the control's events.
    virtual void connect(Control& /*c*/, int /*panel*/) {}
    // The value the panel file gives, once the widget stands.
    virtual void initValue(Control& c, const ControlSpec& s);
    virtual int setValue(Control& /*c*/, const CtrlValue& /*v*/) { return UIE_BAD_VALUE_TYPE; }
    virtual int getValue(const Control& /*c*/, CtrlValue& /*v*/) const
    {
        return UIE_BAD_VALUE_TYPE;
    }
    // The kind's colours; the font and the caption are done by the caller.
    virtual void applyLook(Control& c);
    virtual void stop(Control& /*c*/) {}
    // Puts the widget at its place on the screen (r: the design rectangle
    // scaled); a kind whose widget takes its size from its text only moves.
    virtual void place(Control& c, const QRect& r);
    // The size in panel-file units (what GetCtrlAttribute answers).
    virtual QSize designSize(const Control& c) const;
};

struct Control {
    int id = 0;
    // Where the panel file (or the program) put it, in panel-file units. The
    // widget's geometry is this rectangle scaled; the design is never read
    // back from the widget, so repeated resizes do not drift.
    QRect design;
    // The panel's scale (see Panel), copied here so a kind can place itself.
    double scaleX = 1.0;
    double scaleY = 1.0;
    double fontScale = 1.0;
    int style = 0;
    int dataType = VAL_DOUBLE;
    std::unique_ptr<ControlKind> kind;
    CtrlCallbackPtr callback = nullptr;
    QPointer<QWidget> widget;  // null for timers
    QPointer<QLabel> label;    // caption drawn above the control, if any
    int mode = VAL_HOT;
    int labelColor = -1;
    int textColor = -1;
    int textBgColor = -1;
    int buttonColor = -1;
    int backColor = -1;
    QString labelText;
    QString fontName;
    int pointSize = 0;
    bool bold = false;
    bool inputEnabled = true;
    bool dimmed = false;
    bool visible = true;
    // picture rings turned into animations
    bool animated = false;
    double animDelay = 0.1;
    bool animOneShot = false;
};

struct Panel {
    int handle = 0;
    int parent = 0;
    std::string constant;
    QPointer<PanelFrame> frame;
    QPointer<QWidget> area;  // controls and child panels live here
    QPointer<QMenuBar> menuBar;
    // A popup's: the window that was active when it went up, which takes
    // the keyboard back when it goes.
    QPointer<QWidget> returnTo;
    int menuBarHandle = 0;
    std::map<int, Control> controls;
    std::vector<int> children;
    CtrlCallbackPtr callback = nullptr;
    int closeControl = 0;
    int frameStyle = VAL_OUTLINED_FRAME;
    bool sizable = true;
    bool canMinimize = true;
    bool canMaximize = true;
    bool titleBar = true;
    int zoom = VAL_NO_ZOOM;
    int backColor = -1;
    // The size of the panel's area in panel-file units (its design size).
    // A panel that does not scale its contents follows its window; one that
    // does keeps these and scales everything in it (scaling.cpp).
    int width = 300;
    int height = 200;
    // A child panel's place in its parent, in the parent's panel-file units.
    int top = 0;
    int left = 0;
    bool scaleContents = false;
    // Screen pixels per panel-file unit across and down, and the factor of
    // its fonts (the smaller of the two, so text never outgrows its control).
    double scaleX = 1.0;
    double scaleY = 1.0;
    // A top-level panel centred (VAL_AUTO_CENTER) is centred again on the
    // window it is opened from each time it is shown.
    bool centreOnShow = false;
    bool shownOnce = false;
};

struct MenuItem {
    int id = 0;
    std::string constant;
    QPointer<QAction> action;
    MenuCallbackPtr callback = nullptr;
};

struct MenuBarRec {
    int handle = 0;
    int panel = 0;
    std::map<int, MenuItem> items;
};

// Every public UI function runs its body through this: on the UI thread it
// runs at once and nothing queued by another thread runs inside it. A call
// from another thread is a programming error (see rtthread::UiThreadOnly).
// (The caller's name comes from the compiler's builtin: clang 14's library,
// which the fuzzers build with, has no std::source_location.)
template <typename F>
int UiCall(F&& fn, const char* caller = __builtin_FUNCTION())
{
    if (!rtthread::UiThreadOnly(caller))
        return UIE_NOT_INITIALIZED;
    return std::forward<F>(fn)();
}

// ---- registry (runtime.cpp) --------------------------------------------------
std::map<int, Panel>& Panels();
std::map<int, MenuBarRec>& MenuBars();
Panel* FindPanel(int handle);
// The control, or nullptr with status set to UIE_BAD_PANEL / UIE_BAD_CONTROL.
Control* FindControl(int panel, int control, int& status);

// UiCall of fn(panel record); UIE_BAD_PANEL when there is no such panel.
template <typename F>
int WithPanel(int panel, F&& fn, const char* caller = __builtin_FUNCTION())
{
    return UiCall(
        [&]() -> int {
            Panel* p = FindPanel(panel);
            return p == nullptr ? UIE_BAD_PANEL : fn(*p);
        },
        caller);
}

// UiCall of fn(control record); FindControl's status when it is not there.
template <typename F>
int WithControl(int panel, int control, F&& fn, const char* caller = __builtin_FUNCTION())
{
    return UiCall(
        [&]() -> int {
            int status = 0;
            Control* c = FindControl(panel, control, status);
            return c == nullptr ? status : fn(*c);
        },
        caller);
}

// The same, fn(control, widget) on a control whose widget is a W;
// UIE_BAD_CONTROL for one with another widget or none.
template <typename W, typename F>
int WithWidget(int panel, int control, F&& fn, const char* caller = __builtin_FUNCTION())
{
    return WithControl(
        panel, control,
        [&](Control& c) -> int {
            W* w = qobject_cast<W*>(c.widget.data());
            return w == nullptr ? UIE_BAD_CONTROL : fn(c, *w);
        },
        caller);
}

int NewPanelHandle();
// Last panel-file problem.
std::string& LastLoadError();
int NewMenuBarHandle();
// Sends an event to a control's callback; returns the callback's result
// (0 when it has none). The records may be gone when it returns.
int FireCtrl(int panel, int control, int event, int eventData1, int eventData2);
int FirePanel(int panel, int event);
bool RunningOnUI();  // false when the run-time is not up

// ---- text, colours and keys (text_keys.cpp) ---------------------------------------
// Texts from the program are UTF-8; list labels are kept byte for byte.
QString FromUtf8(std::string_view s);
std::string ToUtf8(const QString& s);
QColor ToQColor(int rgb);
int FromQColor(const QColor& c);
// "#RRGGBB" -> RGB int, -1 when empty or malformed.
int ParseColor(const QString& text);
QFont FontFor(const QString& name, int pointSize, bool bold);
int KeyCodeFromEvent(const QKeyEvent& event);
QKeySequence SequenceFromKeyCode(int code);
int KeyCodeFromSequence(const QKeySequence& seq);
// A key event that would produce the code (for FakeCtrlEvent).
void SendKeyCode(QWidget* target, int code);

// ---- panels (panels.cpp) ----------------------------------------------------------
int CreatePanel(int parent, const QString& title, int top, int left, int height, int width);
int DiscardPanelNow(int handle);
void PlacePanelArea(Panel& p);
// top/left may be VAL_AUTO_CENTER (within the parent panel or the screen).
void MovePanel(Panel& p, int top, int left);
void ApplyFrameStyle(Panel& p);
void ApplyPanelSize(Panel& p);
void ApplyWindowFlags(Panel& p);
void ApplyBackColor(Panel& p);
int FrameWidthOf(const Panel& p);
int MenuHeightOf(const Panel& p);

// ---- scaling and screens (scaling.cpp) -------------------------------------------
// Whether the panel's contents scale: its own attribute for a top-level
// panel; a child panel scales with its parent.
bool ScalesContents(const Panel& p);
// The design rectangle in screen pixels of the panel's area, at its scale;
// edges are rounded, so neighbours stay neighbours.
QRect ScaledRect(double sx, double sy, const QRect& design);
// Takes the scale from the area's size (top-level) or the parent (child) and
// lays out every control and child panel from its design.
void ScalePanelContents(Panel& p);
// Places one control (its widget, caption and font) at the control's scale.
void PlaceControl(Control& c);
// Before a top-level panel is shown: centred on the window it is opened from
// when it asks to be, shrunk (proportions kept) when its window would not
// fit that window's screen, and moved fully onto it.
void FitOnScreen(Panel& p);
// Moves a shown window back onto its screen once its decorations are known.
void RefitWhenDecorated(int handle);
// The font at s times its size.
QFont ScaledFont(const QFont& f, double s);

// ---- menus (menus.cpp) -----------------------------------------------------------
// The panel's menu bar from the panel file's "menuBar" array.
int BuildMenuBar(Panel& p, const QJsonArray& items, const QString& file, std::string& err);

// ---- controls (controls.cpp) ----------------------------------------------------
// Creates a control of the kind named in a panel file (or by NewCtrl).
// Returns 0 or a UIE_* code with err filled.
int CreateControl(Panel& p, const ControlSpec& spec, std::string& err);
void ApplyControlLook(Control& c);
void PlaceLabel(Control& c);
// The current row of a list box; -1 for other kinds.
int ListRowOf(const Control& c);
void StopControl(Control& c);

// Everything the panel file can say about a control.
struct ControlSpec {
    int id = 0;
    int style = 0;
    std::string constant;
    int top = 0, left = 0, width = -1, height = -1;
    QString label;
    CtrlCallbackPtr callback = nullptr;
    int dataType = 0;
    bool hasValue = false;
    double number = 0.0;
    QString text;
    bool hasMin = false, hasMax = false;
    double minValue = 0.0, maxValue = 0.0;
    double increment = 1.0;
    bool coerceRange = true;
    int precision = -1;
    int mode = VAL_HOT;
    bool dimmed = false;
    bool visible = true;
    int labelColor = -1, textColor = -1, backColor = -1, buttonColor = -1;
    QString font;
    int pointSize = 0;
    bool bold = false;
    QString align;
    QKeySequence shortcut;
    struct Item {
        QString label;
        double value = 0.0;
    };
    std::vector<Item> items;
    int maxLength = -1;
    double interval = 1.0;
    bool enabled = true;
    std::vector<ColorMapEntry> colorRamp;
    int hiColor = -1;
    int onColor = -1, offColor = -1;
    std::vector<std::pair<QString, int>> traces;
    int pointsPerScreen = -1, xDivisions = -1, yDivisions = -1;
    QString xName, yName;
    bool hasYRange = false;
    double yMin = 0.0, yMax = 100.0;
    int plotColor = -1, gridColor = -1;
    QStringList pictures;
};

}  // namespace rtui
