// Controls: creating them from a panel file or by NewCtrl, their look,
// typed values handed on to the control's kind, focus, input and the event
// hook for tests. Their attributes are in ctrl_attrs.cpp.
#include "platform/ui/control_kinds.h"
#include "platform/userint_testing.h"

#include <QApplication>

#include <algorithm>
#include <cstdint>

namespace rtui {

void ControlKind::initValue(Control& c, const ControlSpec& s)
{
    // Without a value in the spec, the control keeps whatever its kind's create gave it.
    if (!s.hasValue)
        return;
    // A string control takes its text even when that is empty. A control of another type gets text
    // only when the spec has some, and its number otherwise.
    const bool textValue = c.dataType == VAL_STRING || !s.text.isEmpty();
    setValue(c, textValue ? CtrlValue(ToUtf8(s.text)) : CtrlValue(s.number));
}

void ControlKind::place(Control& c, const QRect& r)
{
    if (c.widget->geometry() != r)
        c.widget->setGeometry(r);
}

QSize ControlKind::designSize(const Control& c) const { return c.design.size(); }

void ControlKind::applyLook(Control& c)
{
    // A negative colour means "not set", and SetPaletteColor leaves the palette alone then. For
    // the background a text background colour wins over backColor; with both negative the widget
    // keeps its style's own.
    SetPaletteColor(c.widget, QPalette::Text, c.textColor);
    SetPaletteColor(c.widget, QPalette::Base, c.textBgColor >= 0 ? c.textBgColor : c.backColor);
}

void SetPaletteColor(QWidget* w, QPalette::ColorRole role, int rgb)
{
    if (w == nullptr || rgb < 0)
        return;
    // The palette is copied, changed in one role and set back, so colours given earlier to other
    // roles stay.
    QPalette pal = w->palette();
    pal.setColor(role, ToQColor(rgb));
    w->setPalette(pal);
}

void TagControl(QWidget* w, int panel, int id)
{
    w->setProperty("rxPanel", panel);
    w->setProperty("rxCtrl", id);
}

namespace {

std::unique_ptr<ControlKind> makeKind(int style)
{
    switch (style) {
    case CTRL_COMMAND_BUTTON: return MakeCommandButton();
    case CTRL_NUMERIC: return MakeNumeric();
    case CTRL_GAUGE:
    case CTRL_KNOB: return MakeGauge();
    case CTRL_LED: return MakeLed();
    case CTRL_TEXT_MSG: return MakeTextMessage();
    case CTRL_STRING: return MakeStringBox();
    case CTRL_RING: return MakeRing();
    case CTRL_CHECK_BOX: return MakeCheckBox();
    case CTRL_LIST_BOX: return MakeListBox();
    case CTRL_STRIP_CHART: return MakeStripChart();
    case CTRL_TIMER: return MakeTimer();
    case CTRL_PICTURE_RING: return MakePictureRing();
    case CTRL_DECORATION: return MakeDecoration();
    // CreateControl turns the null into UIE_BAD_FILE. A password has no case here, since it starts
    // as a string box and is converted.
    default: return nullptr;
    }
}

// Touches the control directly, so callers go through UiCall. When the control is not found, the
// status FindControl wrote is the result.
int setValueImpl(int panel, int control, const CtrlValue& v)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    return c == nullptr ? status : c->kind->setValue(*c, v);
}

int getValueImpl(int panel, int control, CtrlValue& v)
{
    int status = 0;
    const Control* c = FindControl(panel, control, status);
    return c == nullptr ? status : c->kind->getValue(*c, v);
}

}  // namespace

void PlaceLabel(Control& c)
{
    if (!c.label || !c.widget)
        return;
    const QRect body = c.widget->geometry();
    const QSize hint = c.label->sizeHint();
    // The caption ends two pixels above the body: with the body's top at 100 and a hint 16 high,
    // it starts at 82. It takes the wider of body and hint, so a caption longer than its control
    // is not cut off.
    c.label->setGeometry(body.left(), body.top() - hint.height() - 2,
                         std::max(body.width(), hint.width()), hint.height());
    // The label is a child of the panel's area, not of the widget, so it does not follow the
    // widget when that is hidden or dimmed. Whoever changes either state must call PlaceLabel
    // again.
    c.label->setVisible(c.visible && !c.labelText.isEmpty());
    c.label->setEnabled(!c.dimmed);
}

void ApplyControlLook(Control& c)
{
    if (!c.widget)
        return;
    // The font goes on before the kind's applyLook, so what the kind sets there has the last word.
    c.widget->setFont(ScaledFont(FontFor(c.fontName, c.pointSize, c.bold), c.fontScale));
    c.kind->applyLook(c);
    if (c.label) {
        // The caption uses the application's font, not the control's own. PlaceLabel comes last
        // because it measures the label with its new font and text.
        c.label->setFont(ScaledFont(QApplication::font(), c.fontScale));
        c.label->setText(c.labelText);
        SetPaletteColor(c.label, QPalette::WindowText, c.labelColor);
        PlaceLabel(c);
    }
}

void StopControl(Control& c) { c.kind->stop(c); }

int CreateControl(Panel& p, const ControlSpec& s, std::string& err)
{
    std::unique_ptr<ControlKind> kind = makeKind(s.style);
    if (!kind) {
        err = "control kind " + std::to_string(s.style) + " is not known";
        return UIE_BAD_FILE;
    }
    const int dataType = s.dataType > 0 ? s.dataType : kind->defaultDataType();
    // This check and the one above come before the panel's map is touched, so a refused control
    // leaves no half-made record in p.controls.
    if (dataType == VAL_STRING && !kind->holdsText()) {
        err = "numeric control " + s.constant + " cannot hold text";
        return UIE_BAD_FILE;
    }
    Control& c = p.controls[s.id];
    c.id = s.id;
    c.style = s.style;
    c.dataType = dataType;
    c.kind = std::move(kind);
    c.callback = s.callback;
    c.mode = s.mode;
    c.labelColor = s.labelColor;
    c.textColor = s.textColor;
    c.backColor = s.backColor;
    c.buttonColor = s.buttonColor;
    c.fontName = s.font;
    c.pointSize = s.pointSize;
    c.bold = s.bold;
    c.dimmed = s.dimmed;
    c.visible = s.visible;
    c.labelText = s.label;
    const int panel = p.handle;

    QWidget* w = c.kind->create(c, s, p.area.data());
    c.widget = w;
    // A kind without a widget, such as a timer, has no place, look or starting value to set. It is
    // only connected, and that counts as success.
    if (w == nullptr) {
        c.kind->connect(c, panel);
        return 0;
    }
    TagControl(w, panel, s.id);
    const QSize hint = w->sizeHint();
    // The design rectangle stays unscaled, and only place gets the scaled one. A negative width or
    // height in the spec means the widget's own size hint.
    c.design = QRect(s.left, s.top, s.width >= 0 ? s.width : hint.width(),
                     s.height >= 0 ? s.height : hint.height());
    c.scaleX = p.scaleX;
    c.scaleY = p.scaleY;
    // The smaller scale keeps text inside its control when the panel is stretched unevenly: 1.5
    // across and 1.2 down give 1.2.
    c.fontScale = std::min(p.scaleX, p.scaleY);
    c.kind->place(c, ScaledRect(c.scaleX, c.scaleY, c.design));
    if (c.kind->captionAbove()) {
        c.label = new QLabel(p.area.data());
        // Plain text, so a caption holding something like <b> is shown as written and not read as
        // markup.
        c.label->setTextFormat(Qt::PlainText);
    }
    ApplyControlLook(c);
    // Connected before initValue, so the kind's handlers are already in place when the starting
    // value arrives.
    c.kind->connect(c, panel);
    c.kind->initValue(c, s);
    w->setEnabled(!c.dimmed);
    w->setVisible(c.visible);
    PlaceLabel(c);
    return 0;
}

}  // namespace rtui

using namespace rtui;
// ---- values ------------------------------------------------------------------
namespace {

int setNum(int panel, int control, double v)
{
    // Every int fits a double exactly, so both numeric overloads share this path and the kinds see
    // only a double or a string.
    return UiCall([=] { return setValueImpl(panel, control, CtrlValue(v)); });
}

template <typename T>
int getNum(int panel, int control, T& out)
{
    return UiCall([&]() -> int {
        CtrlValue v;
        // On an error, or when the control holds text, out keeps the caller's old value.
        const int rc = getValueImpl(panel, control, v);
        if (rc < 0)
            return rc;
        const double* d = std::get_if<double>(&v);
        if (d == nullptr)
            return UIE_BAD_VALUE_TYPE;
        // Integers go through 32 bits first, because casting a double straight to a type too
        // narrow for it is undefined in C++. The narrowing then keeps the low bits: 300 read into
        // an unsigned char gives 44.
        if constexpr (std::is_floating_point_v<T>) {
            out = static_cast<T>(*d);
        } else {
            // Read into a field of another width the way C would store it.
            out = static_cast<T>(static_cast<int32_t>(Coerce(VAL_INTEGER, *d)));
        }
        return 0;
    });
}

}  // namespace

int SetCtrlVal(int panel, int control, int value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, double value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, std::string_view value)
{
    return UiCall([&] { return setValueImpl(panel, control, CtrlValue(std::string(value))); });
}

int GetCtrlVal(int panel, int control, int& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, unsigned char& value)
{
    return getNum(panel, control, value);
}
int GetCtrlVal(int panel, int control, unsigned short& value)
{
    return getNum(panel, control, value);
}
int GetCtrlVal(int panel, int control, float& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, double& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, std::string& value)
{
    return UiCall([&]() -> int {
        CtrlValue v;
        const int rc = getValueImpl(panel, control, v);
        return rc < 0 ? rc : TakeAlternative(v, value);
    });
}

// ---- creating controls, focus, input ---------------------------------------------
int NewCtrl(int panel, int style, std::string_view label, int top, int left)
{
    return WithPanel(panel, [&](Panel& p) -> int {
        if (style < CTRL_COMMAND_BUTTON || style > CTRL_DECORATION)
            return UIE_BAD_ATTRIBUTE;
        ControlSpec s;
        // The map is ordered by id, so the last key is the highest: ids 1, 2 and 7 give 8. Gaps
        // are not filled.
        s.id = p.controls.empty() ? 1 : p.controls.rbegin()->first + 1;
        s.style = style;
        s.top = top;
        s.left = left;
        s.label = FromUtf8(label);
        std::string err;
        const int rc = CreateControl(p, s, err);
        // Success returns the new id, which callers need for every later call. The text in err
        // goes no further; only the negative status does.
        return rc < 0 ? rc : s.id;
    });
}

int SetActiveCtrl(int panel, int control)
{
    return WithWidget<QWidget>(panel, control, [](Control&, QWidget& w) -> int {
        w.setFocus(Qt::OtherFocusReason);
        return 0;
    });
}

int SetInputMode(int panel, int control, int mode)
{
    // Input is switched off without dimming: the dialog keeps its look while
    // a change is applied, and no click reaches a control in the meantime.
    return WithPanel(panel, [&](Panel& p) -> int {
        // Input is switched for the whole panel only; a single control's id is refused before any
        // flag changes.
        if (control != VAL_ALL_OBJECTS)
            return UIE_BAD_CONTROL;
        for (auto& [id, c] : p.controls)
            c.inputEnabled = mode != 0;
        return 0;
    });
}

int FakeCtrlEvent(int panel, int control, int event, int eventData1, int eventData2)
{
    return WithControl(panel, control, [=](Control& c) -> int {
        // The key code is in eventData1, and eventData2 is not used on this path. A keypress for a
        // control without a widget goes straight to FireCtrl below.
        if (event == EVENT_KEYPRESS && c.widget) {
            // Through the widget, so the callback sees the key first and the
            // control then handles it unless the callback swallowed it.
            SendKeyCode(c.widget.data(), eventData1);
            return 0;
        }
        // Passes the ids, not c, and does not use c afterwards, since the callback may discard the
        // control.
        FireCtrl(panel, control, event, eventData1, eventData2);
        return 0;
    });
}
