// Command buttons, check boxes, LEDs and decorations.
#include "platform/ui/control_kinds.h"
#include "platform/ui/widgets/led.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace rtui {

namespace {

// Puts push buttons, check boxes, LEDs and raised frames behind the common ControlKind interface.
// For each kind, create builds the Qt widget under the panel's area and keeps a pointer that its
// other methods use, so create has to come first. User clicks on buttons and check boxes leave
// through Firing as commit events, while check box and LED values cross as 1.0 or 0.0. The text
// and shortcut functions at the end reach a button through KindOf and compare both the stored
// state and the widget before they change anything.
class CommandButtonKind : public ControlKind {
public:
    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        button = new QPushButton(s.label, area);
        // Qt makes push buttons inside a QDialog auto-default, which lets Enter click them; this
        // turns that off.
        button->setAutoDefault(false);
        if (!s.shortcut.isEmpty()) {
            button->setShortcut(s.shortcut);
            // The key code is kept beside the widget's own sequence because SetButtonText has to
            // restore it and GetButtonShortcut reports it. It stays 0 when the spec names no key.
            shortcut = KeyCodeFromSequence(s.shortcut);
        }
        return button;
    }

    void connect(Control& c, int panel) override
    {
        QObject::connect(button, &QPushButton::clicked, button, Firing(c, panel, EVENT_COMMIT));
    }

    void applyLook(Control& c) override
    {
        // A style sheet, because platform styles may ignore palette colours
        // on buttons and the GO button's colours are part of its meaning.
        QString css;
        // A negative colour means "not set". The pressed shade divides the brightness by 1.2, so a
        // grey of 240 becomes 200 while the button is held down.
        if (c.buttonColor >= 0)
            css += QStringLiteral("QPushButton{background-color:%1;border:1px solid "
                                  "#5a5a5a;border-radius:3px;padding:2px;}"
                                  "QPushButton:pressed{background-color:%2;}")
                       .arg(ToQColor(c.buttonColor).name(),
                            ToQColor(c.buttonColor).darker(120).name());
        if (c.labelColor >= 0)
            css += QStringLiteral("QPushButton{color:%1;}").arg(ToQColor(c.labelColor).name());
        // Without this rule a disabled button would keep the colours set above and look as if it
        // could be pressed. With neither colour set the sheet is empty, which returns the button
        // to the platform's style.
        if (c.buttonColor >= 0 || c.labelColor >= 0)
            css += QStringLiteral("QPushButton:disabled{color:#8a8a8a;}");
        button->setStyleSheet(css);
    }

    QPointer<QPushButton> button;
    // 0 means the button has no key of its own; a mnemonic in its label is not recorded here.
    int shortcut = 0;
};

class CheckBoxKind : public ControlKind {
public:
    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        box = new QCheckBox(s.label, area);
        return box;
    }

    void connect(Control& c, int panel) override
    {
        // clicked, unlike toggled, is not emitted by setChecked, so only the user's action
        // commits.
        QObject::connect(box, &QCheckBox::clicked, box, Firing(c, panel, EVENT_COMMIT));
    }

    int setValue(Control& c, const CtrlValue& v) override
    {
        const double* num = std::get_if<double>(&v);
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        const QSignalBlocker block(box);
        // The number is coerced before the test. On an integer control 0.4 rounds to 0 and clears
        // the box, while on a floating-point control it checks it.
        box->setChecked(Coerce(c.dataType, *num) != 0.0);
        return 0;
    }
    int getValue(const Control& /*c*/, CtrlValue& v) const override
    {
        v = box->isChecked() ? 1.0 : 0.0;
        return 0;
    }

    void applyLook(Control& c) override
    {
        SetPaletteColor(box, QPalette::WindowText, c.labelColor);
    }

private:
    QPointer<QCheckBox> box;
};

class LedKind : public ControlKind {
public:
    bool captionAbove() const override { return true; }

    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        led = new LedWidget(area);
        // setColors takes both colours at once, so one the spec leaves negative is filled in with
        // the widget's current colour.
        if (s.onColor >= 0 || s.offColor >= 0)
            led->setColors(s.onColor >= 0 ? ToQColor(s.onColor) : led->onColor(),
                           s.offColor >= 0 ? ToQColor(s.offColor) : led->offColor());
        return led;
    }

    int setValue(Control& c, const CtrlValue& v) override
    {
        const double* num = std::get_if<double>(&v);
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        led->setOn(Coerce(c.dataType, *num) != 0.0);
        return 0;
    }
    int getValue(const Control& /*c*/, CtrlValue& v) const override
    {
        v = led->isOn() ? 1.0 : 0.0;
        return 0;
    }

private:
    QPointer<LedWidget> led;
};

// A raised box drawn on the panel; it has no value.
class DecorationKind : public ControlKind {
public:
    QWidget* create(Control& /*c*/, const ControlSpec& /*s*/, QWidget* area) override
    {
        frame = new QFrame(area);
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        return frame;
    }

    void applyLook(Control& c) override
    {
        if (c.backColor >= 0) {
            // A child widget does not paint its palette's Window colour by default, so the colour
            // would not show without auto-fill.
            SetPaletteColor(frame, QPalette::Window, c.backColor);
            frame->setAutoFillBackground(true);
        }
    }

private:
    QPointer<QFrame> frame;
};

}  // namespace

std::unique_ptr<ControlKind> MakeCommandButton() { return std::make_unique<CommandButtonKind>(); }
std::unique_ptr<ControlKind> MakeCheckBox() { return std::make_unique<CheckBoxKind>(); }
std::unique_ptr<ControlKind> MakeLed() { return std::make_unique<LedKind>(); }
std::unique_ptr<ControlKind> MakeDecoration() { return std::make_unique<DecorationKind>(); }

// A caption or key that is already the button's is left alone:
// setting it again re-grabs the shortcut or restyles the button, for nothing
// that shows.
int SetButtonText(Control& c, const AttrValue& v)
{
    CommandButtonKind& k = KindOf<CommandButtonKind>(c);
    const QString text = FromUtf8(std::get<std::string>(v));
    if (text == c.labelText && text == k.button->text())
        return 0;
    c.labelText = text;
    // setText would drop the shortcut taken from an "&" mnemonic; the
    // control's own shortcut key is kept.
    k.button->setText(text);
    // This has to follow setText, which replaces the shortcut. With a code of 0, the mnemonic of
    // the new text stands.
    if (k.shortcut != 0)
        k.button->setShortcut(SequenceFromKeyCode(k.shortcut));
    return 0;
}

AttrValue GetButtonText(const Control& c)
{
    return ToUtf8(KindOf<const CommandButtonKind>(c).button->text());
}

int SetButtonShortcut(Control& c, const AttrValue& v)
{
    CommandButtonKind& k = KindOf<CommandButtonKind>(c);
    const QKeySequence key = SequenceFromKeyCode(AttrInt(v));
    // The widget is compared as well as the stored code, because a label's mnemonic can change the
    // widget's shortcut while the code stays the same.
    if (AttrInt(v) == k.shortcut && key == k.button->shortcut())
        return 0;
    k.shortcut = AttrInt(v);
    k.button->setShortcut(key);
    return 0;
}

AttrValue GetButtonShortcut(const Control& c)
{
    return KindOf<const CommandButtonKind>(c).shortcut;
}

}  // namespace rtui
