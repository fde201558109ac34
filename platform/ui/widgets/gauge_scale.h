// Where the numbers of a gauge's or knob's scale go: the step of the
// labelled ticks, chosen from the range and the dial's size so that no two
// numbers touch, and each number's box. Shared by the painting and the
// tests, which measure the boxes. UI thread only (fonts).
#pragma once

#include <QFont>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace gaugescale {

struct Label {
    double value = 0.0;
    QString text;
    QRectF box;  // the number's own extent, where it is drawn
};

struct Scale {
    double major = 1.0;  // between numbered ticks
    int minorPerMajor = 5;
    int decimals = 0;
    QFont font;
    std::vector<Label> labels;
};

// centre and tickOuter as the dial is drawn (tickOuter: radius where the
// ticks start), rf the face's radius, side the dial's smaller extent.
Scale LayOut(double min, double max, QPointF centre, double rf, double tickOuter, double side,
             const QFont& baseFont, const QLocale& locale);
// The same for a widget of this size, with the dial's own geometry.
Scale LayOutForSize(double min, double max, double width, double height, const QFont& baseFont,
                    const QLocale& locale);

}  // namespace gaugescale
