// The scale's angles and the face's shade, shared by the gauge's painting
// and its turning.
#pragma once

#include <QColor>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gaugedial {

// The scale runs clockwise over 270 degrees, from the lower left (minimum)
// to the lower right (maximum); the open quarter at the bottom holds the readout.
constexpr double kStartAngle = 225.0;  // degrees, counter-clockwise from 3 o'clock
constexpr double kSweep = 270.0;

inline bool IsLight(QColor c) { return qGray(c.rgb()) >= 128; }

// The point at angleDeg (counter-clockwise from 3 o'clock) on a circle.
inline QPointF OnCircle(QPointF centre, double radius, double angleDeg)
{
    const double a = angleDeg * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

// The dial's circles in a widget of this size: the bezel's radius r, the
// face's rf, and the radius where the ticks start.
struct Geometry {
    double side, r, rf, bandOuter, bandInner, tickOuter;
    QPointF centre;
};
inline Geometry GeometryFor(double width, double height)
{
    Geometry g{};
    g.side = std::min(width, height);
    g.centre = QPointF(width / 2.0, height / 2.0);
    g.r = g.side / 2.0 - 1.5;
    g.rf = g.r * 0.93;
    g.bandOuter = g.rf * 0.95;
    g.bandInner = g.rf * 0.84;
    g.tickOuter = g.bandInner - g.rf * 0.015;
    return g;
}

}  // namespace gaugedial
