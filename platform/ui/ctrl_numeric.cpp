// The numeric entry and indicator.
#include "platform/ui/control_kinds.h"
#include "platform/ui/ctrl_number.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace rtui {

namespace {

// The box shows the number with the control's decimals only.
class NumericBox : public QDoubleSpinBox {
public:
    explicit NumericBox(QWidget* parent) : QDoubleSpinBox(parent)
    {
        setLocale(NumberLocale());
        setDecimals(12);
        setKeyboardTracking(false);
        setAccelerated(true);
    }
    int shownDecimals = 2;
    std::function<void()> onStep;
    // A NaN value shows no number at all (an indicator with nothing to say
    // yet), rather than whatever the box's range would make of it.
    bool blank = false;

    void showValue(double value)
    {
        blank = std::isnan(value);
        if (!blank)
            setValue(value);
        lineEdit()->setText(blank ? QString() : textFromValue(this->value()));
        shown_ = Shown{true, value, this->value(), lineEdit()->text()};
    }
    // Whether showValue(value) would leave the box as it stands: the same
    // number asked for, and neither the operator nor the box has changed
    // what it shows since (the operator's edits change the text or the
    // value; while the box has the focus the operator may be at it, and a
    // set also puts the cursor back at the end).
    bool shows(double value) const
    {
        return shown_.valid && SameNumber(shown_.number, value) && !hasFocus() &&
               this->value() == shown_.boxValue && lineEdit()->text() == shown_.text;
    }

    QString textFromValue(double value) const override
    {
        if (blank)
            return QString();
        return locale().toString(value, 'f', shownDecimals);
    }
    // A decimal comma typed out of habit is taken as the point. A number
    // beyond the range may be typed; committed, it becomes the nearest limit
    // (fixup) instead of losing the keystroke that crossed the limit.
    QValidator::State validate(QString& input, int& pos) const override
    {
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        const QValidator::State state = QDoubleSpinBox::validate(input, pos);
        bool isNumber = false;
        if (state == QValidator::Invalid)
            locale().toDouble(input, &isNumber);
        return isNumber ? QValidator::Intermediate : state;
    }
    void fixup(QString& input) const override
    {
        bool isNumber = false;
        const double v = locale().toDouble(
            QString(input).replace(QLatin1Char(','), QLatin1Char('.')), &isNumber);
        if (isNumber && std::isfinite(v))
            input = textFromValue(std::clamp(v, minimum(), maximum()));
        else
            QDoubleSpinBox::fixup(input);
    }
    double valueFromText(const QString& text) const override
    {
        return QDoubleSpinBox::valueFromText(
            QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    }
    void stepBy(int steps) override
    {
        QDoubleSpinBox::stepBy(steps);
        if (onStep)
            onStep();
    }

private:
    struct Shown {
        bool valid = false;
        double number = 0.0;
        double boxValue = 0.0;
        QString text;
    };
    Shown shown_;
};

class NumericKind : public NumberKind {
public:
    QWidget* create(Control& c, const ControlSpec& s, QWidget* area) override
    {
        takeRange(c, s, -1e12, 1e12);
        box = new NumericBox(area);
        if (s.mode == VAL_INDICATOR) {
            box->setReadOnly(true);
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            box->setFocusPolicy(Qt::NoFocus);
        }
        if (s.align == QStringLiteral("right"))
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (s.align == QStringLiteral("center"))
            box->setAlignment(Qt::AlignCenter);
        return box;
    }
    bool captionAbove() const override { return true; }

    void connect(Control& c, int panel) override
    {
        const int id = c.id;
        QObject::connect(box, &QDoubleSpinBox::valueChanged, box,
                         TakingFromWidget<NumericKind>(c, panel, EVENT_VAL_CHANGED));
        auto commit = [panel, id] {
            int st = 0;
            if (auto* k = FindKind<NumericKind>(panel, id, st)) {
                k->committed = k->number;
                FireCtrl(panel, id, EVENT_COMMIT, 0, 0);
            }
        };
        box->onStep = commit;
        NumericBox* b = box;
        QObject::connect(box, &QAbstractSpinBox::editingFinished, box, [panel, id, b, commit] {
            int st = 0;
            Control* ctl = nullptr;
            auto* k = FindKind<NumericKind>(panel, id, st, &ctl);
            if (k == nullptr || ctl->mode == VAL_INDICATOR)
                return;
            // Enter commits always; leaving the field commits only a change.
            if (b->hasFocus() || k->number != k->committed)
                commit();
        });
    }

protected:
    void showNumber() override
    {
        const QSignalBlocker block(box);
        box->showValue(number);
    }
    void applyRange(const Control& c) override
    {
        const QSignalBlocker block(box);
        if (coerceRange)
            box->setRange(minValue, maxValue);
        else
            box->setRange(-1e12, 1e12);
        box->setSingleStep(increment);
        box->shownDecimals = shownDecimals(c);
        box->showValue(number);
        box->update();
    }

    bool showsNumber() const override { return box && box->shows(number); }

private:
    QPointer<NumericBox> box;
};

}  // namespace

std::unique_ptr<ControlKind> MakeNumeric() { return std::make_unique<NumericKind>(); }

}  // namespace rtui
