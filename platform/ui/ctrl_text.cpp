// Text messages and string boxes (the password box is a string box turned
// into one, see toolbox_ui.cpp).
#include "platform/ui/control_kinds.h"
#include "platform/ui/widgets/textmessage.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalBlocker>

namespace rtui {

namespace {

class TextMessageKind : public ControlKind {
public:
    int defaultDataType() const override { return VAL_STRING; }

    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        text = new TextMessage(s.label, area);
        if (s.align == QStringLiteral("center"))
            text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (s.align == QStringLiteral("right"))
            text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else
            text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Without a width from the file the message is as wide as its text,
        // and follows it when the text changes.
        sizeToText = s.width < 0;
        return text;
    }

    int setValue(Control& c, const CtrlValue& v) override
    {
        const std::string* t = std::get_if<std::string>(&v);
        if (t == nullptr)
            return UIE_BAD_VALUE_TYPE;
        setText(c, FromUtf8(*t));
        return 0;
    }
    int getValue(const Control& /*c*/, CtrlValue& v) const override
    {
        v = ToUtf8(text->text());
        return 0;
    }

    void applyLook(Control& c) override
    {
        text->stopSliding();
        SetPaletteColor(text, QPalette::WindowText, c.textColor);
        if (c.textBgColor >= 0) {
            SetPaletteColor(text, QPalette::Window, c.textBgColor);
            text->setAutoFillBackground(true);
        }
        fitToText();
    }

    void place(Control& /*c*/, const QRect& r) override
    {
        text->stopSliding();
        if (!sizeToText) {
            if (text->geometry() != r)
                text->setGeometry(r);
        } else if (text->pos() != r.topLeft()) {
            text->move(r.topLeft());
        }
    }

    // A message as wide as its text is measured in the panel file's font:
    // the size it has at the design size, whatever the scale.
    QSize designSize(const Control& c) const override
    {
        if (!sizeToText)
            return c.design.size();
        const QFontMetrics fm(FontFor(c.fontName, c.pointSize, c.bold));
        return {fm.horizontalAdvance(text->text()) + 2, fm.height()};
    }

    QPointer<TextMessage> text;

private:
    void setText(Control& c, const QString& t)
    {
        text->stopSliding();
        text->setText(t);
        c.labelText = t;
        fitToText();
    }
    void fitToText()
    {
        if (!sizeToText)
            return;
        const QFontMetrics fm(text->font());
        text->resize(fm.horizontalAdvance(text->text()) + 2, fm.height());
    }

    bool sizeToText = false;
};

// A line of text the operator types (the maintenance console's frame, the
// program editor's name), also the field the password control is made from
// (toolbox_ui.cpp).
class StringBoxKind : public ControlKind {
public:
    int defaultDataType() const override { return VAL_STRING; }
    bool captionAbove() const override { return true; }

    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        edit = new QLineEdit(area);
        if (s.maxLength > 0)
            edit->setMaxLength(s.maxLength);
        return edit;
    }

    void connect(Control& c, int panel) override
    {
        QObject::connect(edit, &QLineEdit::textEdited, edit, Firing(c, panel, EVENT_VAL_CHANGED));
        QObject::connect(edit, &QLineEdit::returnPressed, edit, Firing(c, panel, EVENT_COMMIT));
    }

    int setValue(Control& /*c*/, const CtrlValue& v) override
    {
        const std::string* t = std::get_if<std::string>(&v);
        if (t == nullptr)
            return UIE_BAD_VALUE_TYPE;
        const QSignalBlocker block(edit);
        edit->setText(FromUtf8(*t));
        return 0;
    }
    int getValue(const Control& /*c*/, CtrlValue& v) const override
    {
        v = ToUtf8(edit->text());
        return 0;
    }

private:
    QPointer<QLineEdit> edit;
};

}  // namespace

std::unique_ptr<ControlKind> MakeTextMessage() { return std::make_unique<TextMessageKind>(); }
std::unique_ptr<ControlKind> MakeStringBox() { return std::make_unique<StringBoxKind>(); }

// A sideways move may slide the message (see TextMessage); anything else is
// done on the message standing at its own place.
// The place is kept in panel-file units and shown at the panel's scale.
int SetTextLeft(Control& c, const AttrValue& v)
{
    c.design.moveLeft(AttrInt(v));
    KindOf<TextMessageKind>(c).text->moveLeftTo(ScaledRect(c.scaleX, c.scaleY, c.design).left());
    return 0;
}

int SetTextTop(Control& c, const AttrValue& v)
{
    TextMessage& text = *KindOf<TextMessageKind>(c).text;
    text.stopSliding();
    c.design.moveTop(AttrInt(v));
    const int top = ScaledRect(c.scaleX, c.scaleY, c.design).top();
    if (text.y() != top)
        text.move(text.x(), top);
    return 0;
}

int SetTextVisible(Control& c, const AttrValue& v)
{
    KindOf<TextMessageKind>(c).text->stopSliding();
    return SetVisible(c, v);
}

AttrValue GetTextLeft(const Control& c) { return c.design.left(); }
AttrValue GetTextTop(const Control& c) { return c.design.top(); }
AttrValue GetTextWidth(const Control& c) { return c.kind->designSize(c).width(); }
AttrValue GetTextHeight(const Control& c) { return c.kind->designSize(c).height(); }

}  // namespace rtui
