// The scale's angles and the face's shade, shared by the gauge's painting
// and its turning.
#pragma once

#include <QColor>

namespace gaugedial {

// The scale runs clockwise over 270 degrees, from the lower left (minimum)
// to the lower right (maximum); the open quarter at the bottom holds the readout.
constexpr double kStartAngle = 225.0;  // degrees, counter-clockwise from 3 o'clock
constexpr double kSweep = 270.0;

inline bool IsLight(QColor c) { return qGray(c.rgb()) >= 128; }

}  // namespace gaugedial
