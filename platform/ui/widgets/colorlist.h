// List items whose labels carry inline colour codes: ESC "fg" RRGGBB draws
// the text after it in that colour (the history list's coloured kind
// prefixes). UI thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStyledItemDelegate>

// Splits a label into runs of text and their colours. Text before the first
// code has defaultColor; the codes themselves are dropped; an ESC not followed
// by "fg" and six hex digits stays in the text as it is. Empty runs are left out.
QList<QPair<QString, QColor>> SplitColorCodes(const QString& label, QColor defaultColor);

// The label without its colour codes (what the operator reads).
QString StripColorCodes(const QString& label);

// fg itself when it stands out from bg by a contrast ratio of at least
// minRatio; otherwise fg moved toward black or white (whichever bg is
// farther from) just far enough, so its hue still shows.
QColor ReadableOn(QColor fg, QColor bg, double minRatio);

class ColorListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
