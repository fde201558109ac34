// Text messages, and the string and password boxes.
#include "platform/ui/control_kinds.h"
#include "platform/ui/widgets/textmessage.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalBlocker>

namespace rtui {

namespace {

const std::string* textOf(const CtrlValue& v) { return std::get_if<std::string>(&v); }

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
        const std::string* t = textOf(v);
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

    int setAttr(Control& c, int attribute, const AttrValue& v) override
    {
        // A sideways move may slide the message (see TextMessage); anything
        // else is done on the message standing at its own place.
        if (attribute == ATTR_LEFT) {
            text->moveLeftTo(AttrInt(v));
            return 0;
        }
        text->stopSliding();
        switch (attribute) {
        case ATTR_LABEL_TEXT: setText(c, FromUtf8(std::get<std::string>(v))); return 0;
        case ATTR_WIDTH:
        case ATTR_HEIGHT:
            // A size given by the program holds from then on.
            sizeToText = false;
            return kShared;
        default: return kShared;
        }
    }
    int getAttr(const Control& /*c*/, int attribute, AttrValue& v) const override
    {
        const QRect placed = text->placement();
        switch (attribute) {
        case ATTR_LABEL_TEXT: v = ToUtf8(text->text()); return 0;
        case ATTR_LEFT: v = placed.x(); return 0;
        case ATTR_TOP: v = placed.y(); return 0;
        case ATTR_WIDTH: v = placed.width(); return 0;
        case ATTR_HEIGHT: v = placed.height(); return 0;
        default: return kShared;
        }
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

    QPointer<TextMessage> text;
    bool sizeToText = false;
};

class StringBoxKind : public ControlKind {
public:
    int defaultDataType() const override { return VAL_STRING; }
    bool captionAbove() const override { return true; }

    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        edit = new QLineEdit(area);
        if (s.style == CTRL_PASSWORD)
            edit->setEchoMode(QLineEdit::Password);
        if (s.maxLength > 0)
            edit->setMaxLength(s.maxLength);
        if (s.mode == VAL_INDICATOR)
            edit->setReadOnly(true);
        return edit;
    }

    void connect(Control& c, int panel) override
    {
        const int id = c.id;
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [panel, id] { FireCtrl(panel, id, EVENT_VAL_CHANGED, 0, 0); });
        QObject::connect(edit, &QLineEdit::returnPressed, edit,
                         [panel, id] { FireCtrl(panel, id, EVENT_COMMIT, 0, 0); });
    }

    int setValue(Control& /*c*/, const CtrlValue& v) override
    {
        const std::string* t = textOf(v);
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

}  // namespace rtui
