// Painting of the gauge and the knob.
#include "platform/ui/widgets/gauge.h"
#include "platform/ui/widgets/gauge_dial.h"
#include "platform/ui/widgets/gauge_scale.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using namespace gaugedial;

namespace {

QColor Greyed(QColor c)
{
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

}  // namespace

void GaugeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const bool enabled = isEnabled();
    if (!enabled)
        p.setOpacity(0.5);
    auto tone = [enabled](QColor c) { return enabled ? c : Greyed(c); };

    // The same circles the scale's numbers are laid out on (gauge_scale.h).
    const Geometry dial = GeometryFor(width(), height());
    const double side = dial.side;
    const QPointF c = dial.centre;
    const double r = dial.r;
    if (r < 8.0)
        return;

    const QColor text = tone(textColor());
    const bool darkFace = IsLight(text);
    const QColor face = darkFace ? QColor(0x23, 0x27, 0x2d) : QColor(0xf6, 0xf6, 0xf3);
    const QColor faceEdge = darkFace ? QColor(0x15, 0x18, 0x1c) : QColor(0xdc, 0xdd, 0xda);

    const double rf = dial.rf;
    const double bandOuter = dial.bandOuter;
    const double bandInner = dial.bandInner;
    const double bandMid = (bandOuter + bandInner) / 2.0;
    const double bandWidth = bandOuter - bandInner;
    const QRectF bandRect(c.x() - bandMid, c.y() - bandMid, 2 * bandMid, 2 * bandMid);
    const double tickOuter = dial.tickOuter;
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
        // Ticks and numbers; the numbers' step fits the dial (gauge_scale.h).
        const gaugescale::Scale scale =
            gaugescale::LayOut(min_, max_, c, rf, tickOuter, side, font(), locale());
        const double major = scale.major;
        const double minor = major / scale.minorPerMajor;
        q.setFont(scale.font);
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
                q.setPen(QPen(text,
                              isMajor ? std::max(1.2, side * 0.011) : std::max(0.8, side * 0.005),
                              Qt::SolidLine, Qt::FlatCap));
                q.drawLine(OnCircle(c, tickOuter, ang), OnCircle(c, tickOuter - len, ang));
            }
            for (const gaugescale::Label& label : scale.labels)
                q.drawText(label.box.adjusted(-2, 0, 2, 0), Qt::AlignCenter, label.text);
        }
    };
    // Colour band of the ramp along the scale; the part up to the value full,
    // the rest faint, so the band reads as a bar graph too.
    const bool hasValue = !std::isnan(value_);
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
    // A gauge reads the number it was given, also beyond its scale.
    const QString readout =
        hasValue ? locale().toString(knob_ ? value_ : reading_, 'f', precision_) : QString();
    const QFontMetricsF rfm(readFont);
    const double rw = rfm.horizontalAdvance(readout) + side * 0.06;
    const double rh = rfm.height() + side * 0.015;
    const QRectF readRect(c.x() - rw / 2.0, c.y() + rf * (knob_ ? 0.56 : 0.50), rw, rh);
    auto drawReadout = [&] {
        if (!hasValue)
            return;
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
        const QRectF tr =
            knob_ ? QRectF(c.x() - rf * 0.5, readRect.bottom() + rf * 0.02, rf, rf * 0.16)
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
        FaceKey key{size(),          dpr,    min_, max_, text.rgba(), font().key(),
                    locale().name(), label_, knob_};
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
        // Needle: a tapered pointer with a short tail, over a hub; without
        // a value the hub alone.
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
        if (hasValue) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 70));
            p.drawPath(needle.translated(side * 0.008, side * 0.012));
            p.setPen(QPen(tone(QColor(0x8a, 0x1c, 0x10)), 0.8));
            p.setBrush(tone(QColor(0xe8, 0x45, 0x2c)));
            p.drawPath(needle);
        }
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
        // Without a value the cap points nowhere.
        if (hasValue) {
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
        }
        if (hasFocus()) {
            QColor ring = palette().color(QPalette::Highlight);
            ring.setAlpha(200);
            p.setPen(QPen(ring, 1.5, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, kr + 3.0, kr + 3.0);
        }
    }
}
