#include "platform/ui/widgets/textmessage.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

TextMessage::TextMessage(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

// Draws the text into picture_ when anything it depends on has changed.
// Returns false where QLabel's own drawing is kept: several lines, wrapping.
bool TextMessage::renderText()
{
    const QString shown = text();
    if (wordWrap() || shown.contains(QLatin1Char('\n')) || shown.isEmpty())
        return false;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor color = palette().color(group, foregroundRole());
    const bool opaque = autoFillBackground();
    const QColor back = palette().color(group, backgroundRole());
    const qreal ratio = devicePixelRatioF();
    if (!picture_.isNull() && pictureText_ == shown && pictureFont_ == font() &&
        pictureColor_ == color && pictureOpaque_ == opaque && (!opaque || pictureBack_ == back) &&
        picture_.devicePixelRatio() == ratio)
        return true;

    // Glyphs may reach a little beyond the advance on either side; the
    // picture keeps room for that, and is placed by the advance alone, as a
    // label places its text.
    const QFontMetricsF metrics(font());
    advance_ = metrics.horizontalAdvance(shown);
    const QSizeF size(std::ceil(advance_) + 2.0 * pad, std::ceil(metrics.height()));
    picture_ = QPixmap((size * ratio).toSize());
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(opaque ? back : QColor(Qt::transparent));
    QPainter painter(&picture_);
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(QRectF(QPointF(pad, 0), QSizeF(advance_, size.height())),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.end();
    pictureText_ = shown;
    pictureFont_ = font();
    pictureColor_ = color;
    pictureBack_ = back;
    pictureOpaque_ = opaque;
    return true;
}

void TextMessage::paintEvent(QPaintEvent* event)
{
    if (!renderText()) {
        picture_ = QPixmap();
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QSizeF size = picture_.deviceIndependentSize();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignHCenter)
        x += (area.width() - advance_) / 2.0;
    else if (align & Qt::AlignRight)
        x += area.width() - advance_;
    x -= pad;
    qreal y = area.top();
    if (align & Qt::AlignVCenter)
        y += (area.height() - size.height()) / 2.0;
    else if (align & Qt::AlignBottom)
        y += area.height() - size.height();
    painter.setClipRect(area);
    painter.drawPixmap(QPointF(std::round(x), std::round(y)), picture_);
}
