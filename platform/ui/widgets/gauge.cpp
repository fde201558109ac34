#include "platform/ui/widgets/gauge.h"

#include <QConicalGradient>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The scale runs clockwise over 270 degrees, from the lower left (minimum)
// to the lower right (maximum); the open quarter at the bottom holds the readout.
constexpr double kStartAngle = 225.0;  // degrees, counter-clockwise from 3 o'clock
constexpr double kSweep = 270.0;

QColor Mix(QColor a, QColor b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor Greyed(QColor c)
{
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

bool IsLight(QColor c) { return qGray(c.rgb()) >= 128; }

QPointF OnCircle(QPointF centre, double radius, double angleDeg)
{
    const double a = angleDeg * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

// A "nice" major step (1, 2, 2.5 or 5 times a power of ten) giving about
// six to ten divisions, and how many minor divisions go into it.
void ScaleSteps(double span, double& major, int& minorPerMajor)
{
    major = 1.0;
    minorPerMajor = 5;
    if (!(span > 0.0) || !std::isfinite(span))
        return;
    const double raw = span / 8.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    if (norm < 1.5) {
        major = 1.0 * mag;
        minorPerMajor = 5;
    } else if (norm < 2.25) {
        major = 2.0 * mag;
        minorPerMajor = 4;
    } else if (norm < 3.5) {
        major = 2.5 * mag;
        minorPerMajor = 5;
    } else if (norm < 7.5) {
        major = 5.0 * mag;
        minorPerMajor = 5;
    } else {
        major = 10.0 * mag;
        minorPerMajor = 5;
    }
}

int DecimalsFor(double step)
{
    int d = 0;
    while (d < 6 &&
           std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6)
        ++d;
    return d;
}

// Keeps repeated key steps from collecting binary fractions (23.000000001).
double Tidy(double v)
{
    if (v == 0.0 || !std::isfinite(v))
        return v;
    const double scale = std::pow(10.0, 12 - static_cast<int>(std::ceil(std::log10(std::fabs(v)))));
    return std::round(v * scale) / scale;
}

}  // namespace

QColor ColorRampLookup(const QList<QPair<double, QColor>>& entries, QColor hiColor, double value)
{
    if (entries.isEmpty())
        return hiColor;
    if (std::isnan(value) || value <= entries.first().first)
        return entries.first().second;
    if (value > entries.last().first)
        return hiColor;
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
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    if (min > max)
        std::swap(min, max);
    if (min == min_ && max == max_)
        return;
    min_ = min;
    max_ = max;
    value_ = clamp(value_);
    update();
}

void GaugeWidget::setValue(double value)
{
    if (std::isnan(value))
        return;
    const double v = clamp(value);
    if (v == value_)
        return;
    value_ = v;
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
    if (!knob)
        dragging_ = false;
    update();
}

double GaugeWidget::clamp(double value) const { return std::clamp(value, min_, max_); }

double GaugeWidget::fractionOf(double value) const
{
    const double span = max_ - min_;
    return span > 0.0 ? std::clamp((value - min_) / span, 0.0, 1.0) : 0.0;
}

double GaugeWidget::snapped(double value) const
{
    if (increment_ <= 0.0)
        return clamp(value);
    const double steps = std::round((value - min_) / increment_);
    return clamp(Tidy(min_ + steps * increment_));
}

void GaugeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---- painting ----------------------------------------------------------------

void GaugeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const bool enabled = isEnabled();
    if (!enabled)
        p.setOpacity(0.5);
    auto tone = [enabled](QColor c) { return enabled ? c : Greyed(c); };

    const double side = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = side / 2.0 - 1.5;
    if (r < 8.0)
        return;

    const QColor text = tone(textColor());
    const bool darkFace = IsLight(text);
    const QColor face = darkFace ? QColor(0x23, 0x27, 0x2d) : QColor(0xf6, 0xf6, 0xf3);
    const QColor faceEdge = darkFace ? QColor(0x15, 0x18, 0x1c) : QColor(0xdc, 0xdd, 0xda);

    const double rf = r * 0.93;
    const double bandOuter = rf * 0.95;
    const double bandInner = rf * 0.84;
    const double bandMid = (bandOuter + bandInner) / 2.0;
    const double bandWidth = bandOuter - bandInner;
    const QRectF bandRect(c.x() - bandMid, c.y() - bandMid, 2 * bandMid, 2 * bandMid);
    const double tickOuter = bandInner - rf * 0.015;
    auto drawDial = [&](QPainter& q) {
        // Bezel: a lit upper left rim over a shaded lower right one.
        QLinearGradient bezel(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
        bezel.setColorAt(0.0, darkFace ? QColor(0x6b, 0x72, 0x7c) : QColor(0xff, 0xff, 0xff));
        bezel.setColorAt(1.0, darkFace ? QColor(0x0b, 0x0c, 0x0e) : QColor(0x8d, 0x91, 0x96));
        q.setPen(QPen(darkFace ? QColor(0, 0, 0, 160) : QColor(0x70, 0x74, 0x78), 1.0));
        q.setBrush(bezel);
        q.drawEllipse(c, r, r);

        QRadialGradient faceGrad(c.x() - rf * 0.3, c.y() - rf * 0.35, rf * 1.4);
        faceGrad.setColorAt(0.0, face.lighter(darkFace ? 125 : 101));
        faceGrad.setColorAt(1.0, faceEdge);
        q.setPen(Qt::NoPen);
        q.setBrush(faceGrad);
        q.drawEllipse(c, rf, rf);
    };
    auto drawScale = [&](QPainter& q) {
        // Ticks and numbers.
        double major = 1.0;
        int minorPer = 5;
        ScaleSteps(max_ - min_, major, minorPer);
        const double minor = major / minorPer;
        const int labelDecimals = DecimalsFor(major);
        QFont scaleFont = font();
        scaleFont.setPixelSize(std::max(7, static_cast<int>(side * 0.068)));
        q.setFont(scaleFont);
        const QFontMetricsF fm(scaleFont);
        if (max_ > min_) {
            const double first = std::ceil((min_ - 1e-9 * major) / minor) * minor;
            for (int k = 0;; ++k) {
                const double v = first + k * minor;
                if (v > max_ + 1e-9 * major || k > 2000)
                    break;
                const double ratio = v / major;
                const bool isMajor = std::fabs(ratio - std::round(ratio)) < 1e-6;
                const double ang = kStartAngle - fractionOf(v) * kSweep;
                const double len = isMajor ? rf * 0.11 : rf * 0.055;
                q.setPen(QPen(text, isMajor ? std::max(1.2, side * 0.011) : std::max(0.8, side * 0.005),
                              Qt::SolidLine, Qt::FlatCap));
                q.drawLine(OnCircle(c, tickOuter, ang), OnCircle(c, tickOuter - len, ang));
                if (isMajor) {
                    const QString s =
                        locale().toString(std::fabs(v) < 1e-9 * major ? 0.0 : v, 'f', labelDecimals);
                    const double tw = fm.horizontalAdvance(s);
                    const double th = fm.height();
                    // Keep the number's box clear of the ticks whatever its angle.
                    const double a = ang * std::numbers::pi / 180.0;
                    const double reach =
                        std::fabs(std::cos(a)) * tw / 2.0 + std::fabs(std::sin(a)) * th / 2.0;
                    const QPointF at = OnCircle(c, tickOuter - rf * 0.14 - reach, ang);
                    q.drawText(QRectF(at.x() - tw / 2.0 - 2, at.y() - th / 2.0, tw + 4, th),
                               Qt::AlignCenter, s);
                }
            }
        }
    };
    // Colour band of the ramp along the scale; the part up to the value full,
    // the rest faint, so the band reads as a bar graph too.
    const double valueFrac = fractionOf(value_);
    // One conical gradient carries the ramp around the arc (position 0 at
    // the maximum's end, going counter-clockwise to the minimum at 0.75).
    QConicalGradient ramp(c, kStartAngle - kSweep);
    const int samples = 96;
    const double span = max_ - min_;
    for (int i = 0; i <= samples; ++i) {
        const double f = static_cast<double>(i) / samples;
        ramp.setColorAt((1.0 - f) * kSweep / 360.0, tone(colorAt(min_ + f * span)));
    }
    // A sharp step where the ramp ends and hiColor begins.
    if (!ramp_.isEmpty() && span > 0.0 && ramp_.last().first > min_ && ramp_.last().first < max_) {
        const double f = (ramp_.last().first - min_) / span;
        const double pos = (1.0 - f) * kSweep / 360.0;
        ramp.setColorAt(std::max(0.0, pos - 1e-4), tone(hiColor_));
        ramp.setColorAt(pos, tone(colorAt(ramp_.last().first)));
    }
    ramp.setColorAt(kSweep / 360.0 + 1e-4, tone(colorAt(min_)));
    auto bandArc = [&](double f0, double f1, double opacity) {
        if (f1 <= f0)
            return;
        const double saved = p.opacity();
        p.setOpacity(saved * opacity);
        p.setPen(QPen(QBrush(ramp), bandWidth, Qt::SolidLine, Qt::FlatCap));
        const double a0 = kStartAngle - f0 * kSweep;
        p.drawArc(bandRect, static_cast<int>(std::lround(a0 * 16)),
                  static_cast<int>(std::lround(-(f1 - f0) * kSweep * 16)));
        p.setOpacity(saved);
    };
    auto drawBand = [&] {
        p.setBrush(Qt::NoBrush);
        bandArc(0.0, valueFrac, 1.0);
        bandArc(valueFrac, 1.0, 0.28);
    };

    const double valueAngle = kStartAngle - valueFrac * kSweep;
    const QColor valueColor = tone(colorAt(value_));

    // Readout in the open quarter at the bottom.
    QFont readFont = font();
    readFont.setPixelSize(std::max(8, static_cast<int>(side * 0.10)));
    readFont.setBold(true);
    const QString readout = locale().toString(value_, 'f', precision_);
    const QFontMetricsF rfm(readFont);
    const double rw = rfm.horizontalAdvance(readout) + side * 0.06;
    const double rh = rfm.height() + side * 0.015;
    const QRectF readRect(c.x() - rw / 2.0, c.y() + rf * (knob_ ? 0.56 : 0.50), rw, rh);
    auto drawReadout = [&] {
        p.setPen(QPen(darkFace ? QColor(0, 0, 0, 200) : QColor(0xa0, 0xa3, 0xa6), 1.0));
        p.setBrush(darkFace ? QColor(0x0e, 0x10, 0x13) : QColor(0xff, 0xff, 0xff));
        p.drawRoundedRect(readRect, rh * 0.2, rh * 0.2);
        p.setFont(readFont);
        p.setPen(text);
        p.drawText(readRect, Qt::AlignCenter, readout);
        // A stripe of the value's colour under the digits ties the readout to the band.
        p.setPen(Qt::NoPen);
        p.setBrush(valueColor);
        p.drawRect(QRectF(readRect.left() + 2, readRect.bottom() - 3, readRect.width() - 4, 2));
    };
    auto drawTitle = [&](QPainter& q) {
        if (label_.isEmpty())
            return;
        QFont titleFont = font();
        titleFont.setPixelSize(std::max(7, static_cast<int>(side * 0.062)));
        q.setFont(titleFont);
        q.setPen(text);
        // A gauge's title sits between the hub and the readout, where no
        // scale number goes; a knob's under the readout.
        const QRectF tr = knob_ ? QRectF(c.x() - rf * 0.5, readRect.bottom() + rf * 0.02, rf, rf * 0.16)
                                : QRectF(c.x() - rf * 0.5, c.y() + rf * 0.24, rf, rf * 0.22);
        q.drawText(tr, Qt::AlignCenter,
                   QFontMetricsF(titleFont).elidedText(label_, Qt::ElideRight, tr.width()));
    };

    if (enabled) {
        // Bezel, face, scale and title change only with the range, size,
        // font, locale, colours or title; a reading moves the band, the
        // readout and the needle. None of the cached parts overlaps those,
        // so drawing them first gives the same picture.
        const qreal dpr = devicePixelRatioF();
        FaceKey key{size(), dpr, min_, max_, text.rgba(), font().key(), locale().name(), label_, knob_};
        if (face_.isNull() || !(key == faceKey_)) {
            face_ = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            face_.setDevicePixelRatio(dpr);
            face_.fill(Qt::transparent);
            QPainter q(&face_);
            q.setRenderHint(QPainter::Antialiasing);
            q.setRenderHint(QPainter::TextAntialiasing);
            drawDial(q);
            drawScale(q);
            drawTitle(q);
            faceKey_ = std::move(key);
        }
        p.drawImage(QPointF(0, 0), face_);
        drawBand();
        drawReadout();
    } else {
        // Half opacity shows each part over the ones below, as always.
        drawDial(p);
        drawBand();
        drawScale(p);
        drawReadout();
        drawTitle(p);
    }

    if (!knob_) {
        // Needle: a tapered pointer with a short tail, over a hub.
        const double len = tickOuter - rf * 0.02;
        const double tail = rf * 0.16;
        const double halfW = std::max(1.5, rf * 0.035);
        QPainterPath needle;
        needle.moveTo(OnCircle(c, len, valueAngle));
        needle.lineTo(OnCircle(c, halfW, valueAngle + 90.0));
        needle.lineTo(OnCircle(c, tail, valueAngle + 180.0 + 8.0));
        needle.lineTo(OnCircle(c, tail, valueAngle + 180.0 - 8.0));
        needle.lineTo(OnCircle(c, halfW, valueAngle - 90.0));
        needle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawPath(needle.translated(side * 0.008, side * 0.012));
        p.setPen(QPen(tone(QColor(0x8a, 0x1c, 0x10)), 0.8));
        p.setBrush(tone(QColor(0xe8, 0x45, 0x2c)));
        p.drawPath(needle);
        QRadialGradient hub(c.x() - rf * 0.03, c.y() - rf * 0.03, rf * 0.09);
        hub.setColorAt(0.0, QColor(0x9a, 0xa0, 0xa8));
        hub.setColorAt(1.0, QColor(0x2a, 0x2d, 0x32));
        p.setPen(QPen(QColor(0, 0, 0, 150), 0.8));
        p.setBrush(hub);
        p.drawEllipse(c, rf * 0.075, rf * 0.075);
    } else {
        // Knob: a turned metal cap with a shadow, a grip ring and a pointer
        // mark in the value's colour.
        const double kr = rf * 0.40;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(c + QPointF(rf * 0.02, rf * 0.035), kr * 1.02, kr * 1.02);
        QConicalGradient metal(c, 45);
        metal.setColorAt(0.00, QColor(0xd8, 0xdc, 0xe0));
        metal.setColorAt(0.25, QColor(0x6c, 0x72, 0x7a));
        metal.setColorAt(0.50, QColor(0xc4, 0xc9, 0xce));
        metal.setColorAt(0.75, QColor(0x5a, 0x60, 0x68));
        metal.setColorAt(1.00, QColor(0xd8, 0xdc, 0xe0));
        p.setPen(QPen(QColor(0x20, 0x22, 0x26), 1.0));
        p.setBrush(metal);
        p.drawEllipse(c, kr, kr);
        QRadialGradient cap(c.x() - kr * 0.3, c.y() - kr * 0.35, kr * 1.1);
        cap.setColorAt(0.0, QColor(0x7c, 0x83, 0x8c));
        cap.setColorAt(1.0, QColor(0x2c, 0x30, 0x36));
        p.setPen(QPen(QColor(0, 0, 0, 120), 0.8));
        p.setBrush(cap);
        p.drawEllipse(c, kr * 0.80, kr * 0.80);
        p.setPen(QPen(valueColor, std::max(2.0, kr * 0.10), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(OnCircle(c, kr * 0.30, valueAngle), OnCircle(c, kr * 0.72, valueAngle));
        // Marker on the band where the knob points.
        QPainterPath mark;
        mark.moveTo(OnCircle(c, bandInner - rf * 0.01, valueAngle));
        mark.lineTo(OnCircle(c, bandInner - rf * 0.10, valueAngle + 4.5));
        mark.lineTo(OnCircle(c, bandInner - rf * 0.10, valueAngle - 4.5));
        mark.closeSubpath();
        p.setPen(QPen(darkFace ? QColor(0, 0, 0) : QColor(0x30, 0x30, 0x30), 0.8));
        p.setBrush(darkFace ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x20, 0x22, 0x26));
        p.drawPath(mark);
        if (hasFocus()) {
            QColor ring = palette().color(QPalette::Highlight);
            ring.setAlpha(200);
            p.setPen(QPen(ring, 1.5, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, kr + 3.0, kr + 3.0);
        }
    }
}

// ---- turning -------------------------------------------------------------------

double GaugeWidget::valueAtPoint(QPointF point, bool guardJump) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double dx = point.x() - c.x();
    const double dy = c.y() - point.y();
    double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    double along =
        std::fmod(kStartAngle - angle + 720.0, 360.0);  // degrees clockwise from the minimum
    double frac = 0.0;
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
    if (v == value_)
        return;
    value_ = v;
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
    dragFraction_ = fractionOf(value_);
    // A press on the scale grabs the knob there, as a hand would.
    const QPointF d = event->position() - QPointF(width() / 2.0, height() / 2.0);
    if (d.x() * d.x() + d.y() * d.y() >= 16.0) {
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
    emit valueCommitted(value_);
}

void GaugeWidget::stepBy(double steps)
{
    const double step = increment_ > 0.0 ? increment_ : (max_ - min_) / 100.0;
    const double v = clamp(Tidy(value_ + steps * step));
    if (v == value_)
        return;
    value_ = v;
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
        if (value_ != min_) {
            value_ = min_;
            update();
            emit valueChanging(value_);
            emit valueCommitted(value_);
        }
        break;
    case Qt::Key_End:
        if (value_ != max_) {
            value_ = max_;
            update();
            emit valueChanging(value_);
            emit valueCommitted(value_);
        }
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}
