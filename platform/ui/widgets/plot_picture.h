// A chart leaving the program as a picture: a PNG at its size on screen or
// a one-page vector PDF, with a title line above the plot, and in the PDF
// the colours of paper (white ground, dark text, grid and traces) so it
// prints. The chart on screen is left as it was. UI thread only.
#pragma once

#include <QBrush>
#include <QString>

class QCustomPlot;

namespace rtui {

enum class PlotPicture { Png, Pdf };
// False when the file cannot be written. screenBackground is the plot's
// own background on screen (the plot has no getter for it), put back after
// the PDF's white.
bool SavePlotPicture(QCustomPlot* plot, const QString& path, PlotPicture kind,
                     const QString& title, const QBrush& screenBackground);

}  // namespace rtui
