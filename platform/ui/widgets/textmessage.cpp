#include "platform/ui/widgets/textmessage.h"

#include <QBackingStore>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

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

QRect TextMessage::textArea() const
{
    const QRect box =
        sliding_
            ? QRect(placed_.topLeft() - pos(), placed_.size()).marginsRemoved(contentsMargins())
            : contentsRect();
    return box.adjusted(margin(), margin(), -margin(), -margin());
}

QRect TextMessage::pictureRect(const QRect& area) const
{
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
    return QRect(QPoint(static_cast<int>(std::round(x)), static_cast<int>(std::round(y))),
                 size.toSize());
}

void TextMessage::drawText(QPainter& painter, const QRect& area)
{
    painter.setClipRect(area, Qt::IntersectClip);
    painter.drawPixmap(pictureRect(area).topLeft(), picture_);
}

void TextMessage::paintEvent(QPaintEvent* event)
{
    if (!renderText()) {
        picture_ = QPixmap();
        QLabel::paintEvent(event);
        return;
    }
    // Part of the strip was to be drawn anew while its pixels were being
    // scrolled in the backing store: the scroll may have carried stale
    // pixels just beside that part, so the whole strip follows.
    if ((storeScrolled_ || windowAhead_) && !(QRegion(rect()) - event->region()).isEmpty())
        update();
    else
        windowAhead_ = false;
    storeScrolled_ = false;
    QPainter painter(this);
    drawFrame(&painter);
    drawText(painter, textArea());
}

bool TextMessage::canSlide() const
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr || isWindow() || !isVisible() || frameWidth() != 0 || wordWrap() ||
        graphicsEffect() != nullptr)
        return false;
    const QString shown = text();
    if (shown.isEmpty() || shown.contains(QLatin1Char('\n')))
        return false;
    // A plain widget draws nothing but its background.
    if (!autoFillBackground() || !parent->autoFillBackground() ||
        parent->metaObject() != &QWidget::staticMetaObject)
        return false;
    for (const QObject* child : parent->children())
        if (child != this && child->isWidgetType() &&
            !static_cast<const QWidget*>(child)->isWindow())
            return false;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QBrush& mine = palette().brush(group, backgroundRole());
        if (mine.style() != Qt::SolidPattern || !mine.isOpaque() ||
            mine != parent->palette().brush(group, parent->backgroundRole()))
            return false;
    }
    return true;
}

void TextMessage::moveLeftTo(int left)
{
    if (!sliding_) {
        if (left == x())
            return;
        if (!canSlide()) {
            move(left, y());
            return;
        }
        placed_ = geometry();
        placed_.moveLeft(left);
        sliding_ = true;
        parentWidget()->installEventFilter(this);
        // The strip is drawn anew once, with the text where it now stands.
        setGeometry(0, placed_.top(), parentWidget()->width(), placed_.height());
        slideArea_ = textArea();
        update();
        return;
    }
    // A change of text, look or size stops the slide before it is made, and
    // the parent's changes stop it through eventFilter(); what is left to
    // look at on each move is whether the strip is still shown.
    if (!isVisible()) {
        stopSliding();
        move(left, y());
        return;
    }
    const int dx = left - placed_.left();
    if (dx == 0)
        return;
    // The text area moves with the text: its margins are part of the look.
    const QRect before = slideArea_;
    placed_.moveLeft(left);
    slideArea_.translate(dx, 0);
    if (blitStep(before, slideArea_))
        return;
    // Neither the backing store nor Qt's scroll holds the pixels the window
    // shows: only painting the strip anew brings the two together again.
    if (windowAhead_) {
        update();
        return;
    }
    if (!scrollStore(dx, before))
        scroll(dx, 0);
}

void TextMessage::stopSliding()
{
    if (!sliding_)
        return;
    sliding_ = false;
    storeScrolled_ = false;
    windowAhead_ = false;
    pictureChecked_ = false;
    if (QWidget* parent = parentWidget())
        parent->removeEventFilter(this);
    setGeometry(placed_);
}

bool TextMessage::pictureEdgesPlain(const QRect& area) const
{
    const QRect inside = area.translated(-pictureRect(area).topLeft()) & picture_.rect();
    const QImage image = picture_.toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb back = pictureBack_.rgb();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && row[x] != back)
                return false;
    }
    return true;
}

QRect TextMessage::uncoveredStrip() const
{
    const QWidget* win = window();
    QRect shown(mapTo(win, QPoint()), size());
    for (const QWidget* w = this; w != win; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const QPoint parentOrigin = parent->mapTo(win, QPoint());
        shown &= QRect(parentOrigin, parent->size());
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size();
             ++i) {
            if (!siblings.at(i)->isWidgetType())
                continue;
            const auto* sibling = static_cast<const QWidget*>(siblings.at(i));
            if (!sibling->isWindow() && sibling->isVisible() &&
                shown.intersects(sibling->geometry().translated(parentOrigin)))
                return {};
        }
    }
    return shown;
}

// Copies the text's picture to where the text now stands and clears what it
// leaves, straight into the window. The backing store keeps the strip as it
// was painted last, so an expose of the window has it painted anew before
// Qt shows the backing store there (see eventFilter).
QWindow* TextMessage::drawableWindow() const
{
    QWidget* win = window();
    QWindow* handle = win->windowHandle();
    if (handle == nullptr || !handle->isExposed() || !updatesEnabled() ||
        nativeParentWidget() != win || handle->devicePixelRatio() != 1.0)
        return nullptr;
    return handle;
}

bool TextMessage::blitStep(const QRect& areaBefore, const QRect& area)
{
    QWindow* handle = drawableWindow();
    if (handle == nullptr)
        return false;
    // The picture cannot change while the slide goes on (see moveLeftTo).
    if (!pictureChecked_) {
        if (!renderText())
            return false;
        pictureChecked_ = true;
        edgesPlain_ = pictureEdgesPlain(area);
    }
    if (!pictureOpaque_ || !blit_.usable(handle))
        return false;
    const QRect shown = uncoveredStrip();
    if (shown.isEmpty() || !blit_.upload(picture_, pictureBack_))
        return false;
    if (exposures_ != handle) {
        if (exposures_ != nullptr)
            exposures_->removeEventFilter(this);
        exposures_ = handle;
        handle->installEventFilter(this);
    }
    const QPoint origin = mapTo(window(), QPoint());
    const QRect picture = pictureRect(area).translated(origin);
    // Where the picture's edges beyond the text area hold nothing but the
    // background, it goes whole: it then also covers the column the text
    // leaves on a move of a pixel or two, and no fill has to follow.
    const QRect now = (edgesPlain_ ? picture : picture & area.translated(origin)) & shown;
    const QRect before = (pictureRect(areaBefore) & areaBefore).translated(origin) & shown;
    // What the text leaves: beside where it now stands on the same rows, or
    // all of where it stood (the copy then goes over part of it).
    std::array<QRect, 2> left{};
    if (now.isEmpty() || now.top() != before.top() || now.height() != before.height()) {
        left[0] = before;
    } else {
        left[0] = QRect(QPoint(before.left(), before.top()),
                        QPoint(std::min(before.right(), now.left() - 1), before.bottom()));
        left[1] = QRect(QPoint(std::max(before.left(), now.right() + 1), before.top()),
                        before.bottomRight());
    }
    blit_.draw(left, now.translated(-picture.topLeft()), now.topLeft());
    windowAhead_ = true;
    return true;
}

// Scrolls the strip's pixels in the window's backing store and shows them,
// drawing only the columns that come in, and those only when the text is in
// them before or after. False where Qt's own scroll has to do it: the
// window not on the screen, the strip partly under another widget, a scale
// other than 1, a jump wider than the strip.
bool TextMessage::scrollStore(int dx, const QRect& areaBefore)
{
    QWindow* handle = drawableWindow();
    QBackingStore* store = backingStore();
    if (handle == nullptr || store == nullptr || !renderText())
        return false;
    const QPaintDevice* device = store->paintDevice();
    if (device == nullptr || device->paintingActive())
        return false;

    const QPoint origin = mapTo(window(), QPoint());
    const QRect shown = uncoveredStrip();
    if (shown.width() <= std::abs(dx))
        return false;

    const QRect entering = dx < 0 ? QRect(shown.right() + 1 + dx, shown.top(), -dx, shown.height())
                                  : QRect(shown.left(), shown.top(), dx, shown.height());
    const QRect enteringHere = entering.translated(-origin);
    const QRect area = textArea();
    const bool draw = (pictureRect(areaBefore) & areaBefore).intersects(enteringHere) ||
                      (pictureRect(area) & area).intersects(enteringHere);
    if (!store->scroll(QRegion(shown), dx, 0))
        return false;
    QRegion flushed(shown);
    if (draw) {
        store->beginPaint(QRegion(entering));
        {
            QPainter painter(store->paintDevice());
            painter.setClipRect(entering);
            painter.translate(origin);
            painter.fillRect(enteringHere, palette().brush(backgroundRole()));
            drawText(painter, area);
        }
        store->endPaint();
    } else {
        flushed -= entering;
    }
    store->flush(flushed, handle);
    storeScrolled_ = true;
    return true;
}

void TextMessage::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange: stopSliding(); break;
    default: break;
    }
    QLabel::changeEvent(event);
}

bool TextMessage::eventFilter(QObject* watched, QEvent* event)
{
    // Dirty before the expose reaches Qt, which then paints the strip before
    // it shows the backing store.
    if (windowAhead_ && watched == exposures_ && event->type() == QEvent::Expose)
        update();
    if (sliding_ && watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::Resize: stopSliding(); break;
        default: break;
        }
    }
    return QLabel::eventFilter(watched, event);
}
