/*
 * Draws item-view rows whose text changes colour partway along. paint() has the style draw the row
 * with its text emptied, then draws the label run by run, each in a colour adjusted to the row's
 * background. sizeHint() measures the same label with the codes taken out, so the size asked for
 * matches what is drawn. Both rely on SplitColorCodes(), and CodeAt() alone decides what counts as
 * a code.
 */
#include "platform/ui/widgets/colorlist.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kEsc(27);
constexpr int kCodeLength = 9;  // ESC, 'f', 'g', six hex digits

int HexDigit(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Colour of a well-formed code starting at pos, or an invalid colour.
QColor CodeAt(const QString& s, qsizetype pos)
{
    // The length test comes first so the indexing after it stays inside the string: in a label of
    // 12 characters a code may start at 3 (3 + 9 = 12) but not at 4.
    if (pos + kCodeLength > s.size() || s[pos] != kEsc || s[pos + 1] != u'f' || s[pos + 2] != u'g')
        return {};
    int rgb = 0;
    for (qsizetype i = pos + 3; i < pos + kCodeLength; ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0)
            return {};
        rgb = rgb * 16 + d;
    }
    // Six digits leave the top byte zero; fromRgb() ignores alpha, so the colour is still opaque.
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

double Luminance(QColor c)
{
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double Contrast(QColor a, QColor b)
{
    double la = Luminance(a);
    double lb = Luminance(b);
    // The lighter colour goes on top, so argument order does not matter and the ratio is at least
    // 1; black and white give 1.05 / 0.05 = 21.
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// t is not clamped here, so callers must keep it within 0 to 1. Alpha is dropped and the result is
// opaque.
QColor Mix(QColor a, QColor b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

QList<QPair<QString, QColor>> SplitColorCodes(const QString& label, QColor defaultColor)
{
    QList<QPair<QString, QColor>> out;
    QColor current = defaultColor;
    QString run;
    qsizetype i = 0;
    while (i < label.size()) {
        if (label[i] == kEsc) {
            const QColor code = CodeAt(label, i);
            // A malformed code falls through and its ESC is added as ordinary text, which also
            // moves i on. With two codes in a row the run between them is empty, so only the later
            // colour shows.
            if (code.isValid()) {
                if (!run.isEmpty())
                    out.append({run, current});
                run.clear();
                current = code;
                i += kCodeLength;
                continue;
            }
        }
        run.append(label[i]);
        ++i;
    }
    if (!run.isEmpty())
        out.append({run, current});
    return out;
}

QString StripColorCodes(const QString& label)
{
    if (!label.contains(kEsc))
        return label;
    QString out;
    out.reserve(label.size());
    // Only the text of each run is used, so an invalid default colour does no harm.
    for (const auto& seg : SplitColorCodes(label, QColor()))
        out += seg.first;
    return out;
}

QColor ReadableOn(QColor fg, QColor bg, double minRatio)
{
    if (!fg.isValid() || !bg.isValid() || Contrast(fg, bg) >= minRatio)
        return fg;
    // Black and white contrast equally with a background of luminance about 0.18, roughly 4.6 to 1
    // each, so this picks the end that can give more contrast.
    const QColor target = Luminance(bg) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 1; step <= 10; ++step) {
        const QColor c = Mix(fg, target, step / 10.0);
        if (Contrast(c, bg) >= minRatio)
            return c;
    }
    // Step 10 has already tried the target itself, so this is reached only when even pure black or
    // white misses minRatio.
    return target;
}

void ColorListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString label = opt.text;
    // The style must not draw the raw label, codes included; the runs are drawn further down.
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();

    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    // Read now, because the flag is cleared before the style draws.
    const bool selected = opt.state & QStyle::State_Selected;
    QColor background = opt.backgroundBrush.style() != Qt::NoBrush
                            ? opt.backgroundBrush.color()
                            : opt.palette.color(group, QPalette::Base);
    // The selection is a tinted bar with an edge rather than a solid fill, so
    // the lines' own colours (chosen for the list's background) stay readable
    // on it; the style draws the rest (focus frame, icon).
    opt.state &= ~QStyle::State_Selected;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    if (selected) {
        const QColor highlight = opt.palette.color(group, QPalette::Highlight);
        // Stored back into background so that ReadableOn() below measures contrast against the
        // tint and not the plain row.
        background = Mix(background, highlight, 0.45);
        painter->save();
        painter->setPen(QPen(highlight, 1));
        painter->setBrush(background);
        // The half-pixel inset keeps the one-pixel edge within the row's rectangle.
        painter->drawRect(QRectF(opt.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
    const QColor defaultColor = opt.palette.color(group, QPalette::Text);
    const double minRatio = 3.0;

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    const QFontMetrics fm(opt.font);
    painter->save();
    painter->setFont(opt.font);
    painter->setClipRect(textRect);
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    int x = textRect.left() + textMargin;
    // Centres the line by font height: in a 20 pixel rectangle with height 16 and ascent 12, the
    // baseline lies 2 + 12 = 14 below the top.
    const int baseline = textRect.top() + (textRect.height() - fm.height()) / 2 + fm.ascent();
    for (const auto& seg : SplitColorCodes(label, defaultColor)) {
        if (x > textRect.right())
            break;
        // A disabled row ignores the codes' colours and uses the disabled text colour throughout.
        const QColor ink = opt.state & QStyle::State_Enabled
                               ? ReadableOn(seg.second, background, minRatio)
                               : opt.palette.color(group, QPalette::Text);
        painter->setPen(ink);
        painter->drawText(QPoint(x, baseline), seg.first);
        x += fm.horizontalAdvance(seg.first);
    }
    painter->restore();
}

QSize ColorListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Left in, each code would be measured as nine more characters and widen the row.
    opt.text = StripColorCodes(opt.text);
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), w);
}
