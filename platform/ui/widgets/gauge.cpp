/*
 * Keeps the gauge's value and, in knob mode, turns mouse, wheel and key input into new values.
 * Setters store their argument and request a repaint without signalling. A drag runs from press
 * through moves to release, passing through valueAtPoint() and turnTo(); it emits valueChanging on
 * each change and valueCommitted once at the end. Wheel and key steps emit both at once. value_ is
 * held within the range or is NaN, while reading_ keeps the number as it was given.
 */
#include "platform/ui/widgets/gauge.h"
#include "platform/ui/widgets/gauge_dial.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace gaugedial;

QColor Mix(QColor a, QColor b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Keeps repeated key steps from collecting binary fractions (23.000000001).
double Tidy(double v)
{
    // Zero has no logarithm to take the scale from, and NaN or infinity cannot be rounded.
    if (v == 0.0 || !std::isfinite(v))
        return v;
    // Keeps about 12 significant digits. For 0.1 + 0.2 the logarithm rounds up to 0, the scale is
    // 1e12, and 0.30000000000000004 becomes 0.3.
    const double scale = std::pow(10.0, 12 - static_cast<int>(std::ceil(std::log10(std::fabs(v)))));
    return std::round(v * scale) / scale;
}

}  // namespace

QColor ColorRampLookup(const QList<QPair<double, QColor>>& entries, QColor hiColor, double value)
{
    if (entries.isEmpty())
        return hiColor;
    // NaN would fail every comparison below, so it is given the first entry's colour here.
    if (std::isnan(value) || value <= entries.first().first)
        return entries.first().second;
    if (value > entries.last().first)
        return hiColor;
    // The first pair whose upper end reaches the value is used: between entries at 0 and 10, a
    // value of 4 gives t = 0.4. Two entries at the same value make a hard edge, with the first
    // one's colour up to and including that value and blending from the second above it.
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const auto& lo = entries[i - 1];
        const auto& hi = entries[i];
        if (value <= hi.first) {
            const double span = hi.first - lo.first;
            const double t = span > 0.0 ? (value - lo.first) / span : 1.0;
            return Mix(lo.second, hi.second, t);
        }
    }
    return entries.last().second;
}

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent), hiColor_(QColor(0x3f, 0xa7, 0xd6))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize GaugeWidget::sizeHint() const { return {180, 180}; }
QSize GaugeWidget::minimumSizeHint() const { return {60, 60}; }

void GaugeWidget::setRange(double min, double max)
{
    // A bad bound leaves the old range in place. Together with the swap this keeps min_ <= max_,
    // which std::clamp requires.
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    if (min > max)
        std::swap(min, max);
    if (min == min_ && max == max_)
        return;
    min_ = min;
    max_ = max;
    // Only value_ is clamped, and widening the range later does not bring it back: 80 cut to 50 by
    // a range of 0 to 50 stays 50, while reading_ is still 80.
    value_ = clamp(value_);
    update();
}

void GaugeWidget::setValue(double value)
{
    // NaN never equals itself, so the equality test further down would repaint on every call.
    if (std::isnan(value)) {
        if (std::isnan(value_))
            return;
        value_ = reading_ = value;
        update();
        return;
    }
    const double v = clamp(value);
    // Both are compared because 120 and 130 on a scale ending at 100 put the needle in the same
    // place but read differently.
    if (v == value_ && value == reading_)
        return;
    value_ = v;
    reading_ = value;
    update();
}

void GaugeWidget::setPrecision(int decimals)
{
    const int d = std::clamp(decimals, 0, 15);
    if (d == precision_)
        return;
    precision_ = d;
    update();
}

void GaugeWidget::setIncrement(double step)
{
    if (std::isfinite(step) && step >= 0.0)
        increment_ = step;
}

void GaugeWidget::setColorRamp(const QList<QPair<double, QColor>>& entries, QColor hiColor)
{
    QList<QPair<double, QColor>> ramp = entries;
    // The sort must be stable: the order of entries with equal values decides which colour lies on
    // which side of the edge.
    std::stable_sort(ramp.begin(), ramp.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (ramp == ramp_ && hiColor == hiColor_)
        return;
    ramp_ = std::move(ramp);
    hiColor_ = hiColor;
    update();
}

QColor GaugeWidget::colorAt(double value) const { return ColorRampLookup(ramp_, hiColor_, value); }

void GaugeWidget::setLabel(const QString& label)
{
    if (label == label_)
        return;
    label_ = label;
    update();
}

void GaugeWidget::setTextColor(QColor color)
{
    if (color == textColor_)
        return;
    textColor_ = color;
    update();
}

QColor GaugeWidget::textColor() const
{
    if (textColor_.isValid())
        return textColor_;
    return IsLight(palette().color(QPalette::Window)) ? QColor(0x20, 0x22, 0x26)
                                                      : QColor(0xe8, 0xea, 0xec);
}

void GaugeWidget::setKnobMode(bool knob)
{
    knob_ = knob;
    setFocusPolicy(knob ? Qt::StrongFocus : Qt::NoFocus);
    // mouseMoveEvent() checks only dragging_, so a drag left open would go on turning a plain
    // gauge.
    if (!knob)
        dragging_ = false;
    update();
}

double GaugeWidget::clamp(double value) const { return std::clamp(value, min_, max_); }

double GaugeWidget::fractionOf(double value) const
{
    const double span = max_ - min_;
    // An empty range or NaN counts as the minimum, which also avoids dividing by zero.
    return span > 0.0 && !std::isnan(value) ? std::clamp((value - min_) / span, 0.0, 1.0) : 0.0;
}

double GaugeWidget::snapped(double value) const
{
    if (increment_ <= 0.0)
        return clamp(value);
    // Steps are counted from min_, not from zero: with a minimum of 5 and an increment of 2, 8.2
    // gives round(1.6) = 2 steps, so 9. The clamp then catches a last step that overshoots max_.
    const double steps = std::round((value - min_) / increment_);
    return clamp(Tidy(min_ + steps * increment_));
}

void GaugeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---- turning -------------------------------------------------------------------

double GaugeWidget::valueAtPoint(QPointF point, bool guardJump) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double dx = point.x() - c.x();
    // Screen y grows downward; flipping it makes angles run counter-clockwise, as kStartAngle
    // does.
    const double dy = c.y() - point.y();
    double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // The added 720 keeps the argument of fmod positive. Straight up is 90 degrees, so along = 225
    // - 90 = 135 and frac = 0.5.
    double along =
        std::fmod(kStartAngle - angle + 720.0, 360.0);  // degrees clockwise from the minimum
    double frac = 0.0;
    // The gap spans 270 to 360 degrees along, so its middle is at 315: before that the maximum is
    // nearer, after it the minimum.
    if (along <= kSweep)
        frac = along / kSweep;
    else
        frac = along < kSweep + (360.0 - kSweep) / 2.0 ? 1.0 : 0.0;  // in the gap: nearer end
    // Passing through the gap at the bottom must not fling the value from one
    // end to the other.
    if (guardJump && std::fabs(frac - dragFraction_) > 0.5)
        frac = dragFraction_;
    return min_ + frac * (max_ - min_);
}

void GaugeWidget::turnTo(double value)
{
    const double v = snapped(value);
    // Moves within one step end here without a signal. A NaN value_ compares unequal, so a drag
    // can give the gauge its first value.
    if (v == value_)
        return;
    value_ = reading_ = v;
    update();
    emit valueChanging(value_);
}

void GaugeWidget::mousePressEvent(QMouseEvent* event)
{
    if (!knob_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // Needed when the press is too near the centre to give an angle; the first move's jump guard
    // then compares with the current value.
    dragFraction_ = fractionOf(value_);
    // A press on the scale grabs the knob there, as a hand would.
    const QPointF d = event->position() - QPointF(width() / 2.0, height() / 2.0);
    if (d.x() * d.x() + d.y() * d.y() >= 16.0) {
        // The guard is off, so a press may jump to anywhere on the scale.
        const double v = valueAtPoint(event->position(), false);
        dragFraction_ = fractionOf(v);
        turnTo(v);
    }
    event->accept();
}

void GaugeWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF c(width() / 2.0, height() / 2.0);
    const QPointF d = event->position() - c;
    // Too close to the centre the angle jitters; wait for a clearer direction.
    if (d.x() * d.x() + d.y() * d.y() < 16.0)
        return;
    const double v = valueAtPoint(event->position(), true);
    // Taken before snapping, so the guard follows the pointer and not the rounded value. A move
    // the guard rejects leaves it unchanged.
    dragFraction_ = fractionOf(v);
    turnTo(v);
    event->accept();
}

void GaugeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    event->accept();
    // Emitted for every finished drag, even if the value did not change.
    emit valueCommitted(value_);
}

void GaugeWidget::stepBy(double steps)
{
    // Without a value there is nowhere to step from; an end or a point on
    // the scale gives one.
    if (std::isnan(value_))
        return;
    // With no increment set, a step is a hundredth of the range: 0.5 on a scale of 0 to 50.
    const double step = increment_ > 0.0 ? increment_ : (max_ - min_) / 100.0;
    // Steps start from the current value and are not aligned to the minimum: 7.3 plus 1 is 8.3. At
    // an end of the scale the clamp leaves the value as it was, and nothing is emitted.
    const double v = clamp(Tidy(value_ + steps * step));
    if (v == value_)
        return;
    value_ = reading_ = v;
    update();
    emit valueChanging(value_);
    emit valueCommitted(value_);
}

void GaugeWidget::wheelEvent(QWheelEvent* event)
{
    if (!knob_) {
        QWidget::wheelEvent(event);
        return;
    }
    // One notch is 120 units, but smooth devices send less, so the rest is carried over: three
    // deltas of 50 make one step and leave 30. Division truncates toward zero, so turning back
    // works the same way.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0)
        stepBy(notches);
    event->accept();
}

void GaugeWidget::keyPressEvent(QKeyEvent* event)
{
    if (!knob_) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: stepBy(1); break;
    case Qt::Key_Down:
    case Qt::Key_Left: stepBy(-1); break;
    case Qt::Key_PageUp: stepBy(10); break;
    case Qt::Key_PageDown: stepBy(-10); break;
    case Qt::Key_Home:
        // Also true when value_ is NaN, so Home gives an empty gauge a value where stepBy() would
        // do nothing.
        if (value_ != min_) {
            value_ = reading_ = min_;
            update();
            emit valueChanging(value_);
            emit valueCommitted(value_);
        }
        break;
    // Goes to max_ exactly, even if it is not a whole number of increments from the minimum.
    case Qt::Key_End:
        if (value_ != max_) {
            value_ = reading_ = max_;
            update();
            emit valueChanging(value_);
            emit valueCommitted(value_);
        }
        break;
    // Returns before accept(), leaving it to the base class whether the key passes on to the
    // parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}
