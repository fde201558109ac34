/*
 * Paints a round lamp from one flag and two colours, as three stacked ellipses: bezel, body and
 * gloss. The setters and a change of the enabled state only store what is new and call update(),
 * so the drawing happens later, when Qt delivers the paint event. paintEvent works out its radii
 * from the widget's current size, so no geometry is kept between paints.
 */
#include "platform/ui/widgets/led.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

LedWidget::LedWidget(QWidget* parent)
    : QWidget(parent), on_color_(0x2e, 0xe6, 0x4b), off_color_(0x17, 0x3d, 0x1d)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LedWidget::setOn(bool on)
{
    // Setting the state the lamp already has costs no repaint, so callers may repeat it freely.
    if (on == on_)
        return;
    on_ = on;
    update();
}

void LedWidget::setColors(QColor on, QColor off)
{
    // An invalid colour keeps the old one, so passing QColor() for one argument changes the other
    // alone.
    if (on.isValid())
        on_color_ = on;
    if (off.isValid())
        off_color_ = off;
    update();
}

void LedWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void LedWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);

    const double side = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    // The half pixel leaves room for the outline, which reaches 0.4 outside the circle. A 20 by 20
    // lamp gets r = 9.5; a side under 5 gives r below 2 and draws nothing.
    const double r = side / 2.0 - 0.5;
    if (r < 2.0)
        return;

    // Bezel ring: a chrome edge lit from the upper left.
    QLinearGradient bezel(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
    bezel.setColorAt(0.0, QColor(0xf0, 0xf0, 0xf0));
    bezel.setColorAt(0.5, QColor(0x80, 0x84, 0x88));
    bezel.setColorAt(1.0, QColor(0x2a, 0x2c, 0x30));
    p.setPen(QPen(QColor(0, 0, 0, 150), 0.8));
    p.setBrush(bezel);
    p.drawEllipse(c, r, r);

    const double lr = r * 0.78;
    const QColor base = on_ ? on_color_ : off_color_;

    // Lit: a glow that is brightest in the middle; dark: a deep, slightly
    // lighter dome so an off lamp still reads as a lamp.
    QRadialGradient body(c.x(), c.y() + lr * 0.15, lr * 1.05);
    if (on_) {
        body.setColorAt(0.0, base.lighter(150));
        body.setColorAt(0.55, base);
        body.setColorAt(1.0, base.darker(170));
    } else {
        body.setColorAt(0.0, base.lighter(125));
        body.setColorAt(1.0, base.darker(200));
    }
    p.setPen(QPen(QColor(0, 0, 0, 170), 0.8));
    p.setBrush(body);
    p.drawEllipse(c, lr, lr);

    // Specular highlight near the top: the glossy dome.
    const QRectF gloss(c.x() - lr * 0.62, c.y() - lr * 0.86, lr * 1.24, lr * 0.9);
    QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
    shine.setColorAt(0.0, QColor(255, 255, 255, on_ ? 200 : 120));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(gloss);
}
