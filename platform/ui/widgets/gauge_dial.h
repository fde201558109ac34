// Geometry and colours shared by the gauge's painting and its turning.
#pragma once

#include <QColor>
#include <QPointF>

#include <cmath>
#include <numbers>

namespace gaugedial {

// The scale runs clockwise over 270 degrees, from the lower left (minimum)
// to the lower right (maximum); the open quarter at the bottom holds the readout.
constexpr double kStartAngle = 225.0;  // degrees, counter-clockwise from 3 o'clock
constexpr double kSweep = 270.0;

inline QColor Greyed(QColor c)
{
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

inline bool IsLight(QColor c) { return qGray(c.rgb()) >= 128; }

inline QPointF OnCircle(QPointF centre, double radius, double angleDeg)
{
    const double a = angleDeg * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

// A "nice" major step (1, 2, 2.5 or 5 times a power of ten) giving about
// six to ten divisions, and how many minor divisions go into it.
inline void ScaleSteps(double span, double& major, int& minorPerMajor)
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

inline int DecimalsFor(double step)
{
    int d = 0;
    while (d < 6 &&
           std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6)
        ++d;
    return d;
}

}  // namespace gaugedial
