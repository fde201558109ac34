/*
 * Saves a plot as a PNG in its screen colours or as a PDF in dark ink on white, with an optional
 * title row on top. Both work on the live plot: small guard objects change it in their
 * constructors and undo the change in their destructors, so the save has to run while they exist.
 * SavePlotPicture picks the guards by kind, saves, lets them go and then redraws the screen.
 */
#include "platform/ui/widgets/plot_picture.h"

#include <qcustomplot.h>

#include <QFont>

#include <array>
#include <vector>

namespace rtui {
namespace {

// Dark enough on white paper and on a black-and-white printer told apart by
// weight: process value blue, set value red, others dark.
const std::array<QColor, 4> kPaperTraces = {QColor(0x1F, 0x4E, 0xA8), QColor(0xB0, 0x20, 0x20),
                                            QColor(0x20, 0x70, 0x30), QColor(0x50, 0x50, 0x50)};

// One axis with the look it had before. The pointer is borrowed, so the axis must outlive the
// PaperLook that holds it.
struct AxisLook {
    QCPAxis* axis;
    QPen base, tick, subTick, grid, subGrid;
    QColor tickLabels, label;
};

// What the PDF changes, to put back afterwards.
class PaperLook {
public:
    // Records the whole look first and changes it only afterwards; mixing the two would record
    // paper colours as the old ones. The screen background is the one part handed in by the caller
    // and not read from the plot.
    PaperLook(QCustomPlot* plot, const QBrush& screenBackground)
        : plot_(plot), background_(screenBackground)
    {
        for (QCPAxisRect* rect : plot->axisRects()) {
            rectBackgrounds_.push_back(rect->backgroundBrush());
            for (QCPAxis* axis : rect->axes())
                axes_.push_back({axis, axis->basePen(), axis->tickPen(), axis->subTickPen(),
                                 axis->grid()->pen(), axis->grid()->subGridPen(),
                                 axis->tickLabelColor(), axis->labelColor()});
        }
        for (int i = 0; i < plot->graphCount(); ++i)
            tracePens_.push_back(plot->graph(i)->pen());
        legendBrush_ = plot->legend->brush();
        legendText_ = plot->legend->textColor();
        legendBorder_ = plot->legend->borderPen();

        const QColor ink(0x20, 0x20, 0x20);
        plot->setBackground(Qt::white);
        for (QCPAxisRect* rect : plot->axisRects())
            rect->setBackground(Qt::white);
        for (const AxisLook& a : axes_) {
            a.axis->setBasePen(QPen(ink, 1));
            a.axis->setTickPen(QPen(ink, 1));
            a.axis->setSubTickPen(QPen(ink, 1));
            a.axis->setTickLabelColor(ink);
            a.axis->setLabelColor(ink);
            // Width 0 makes a cosmetic pen, whose line does not thicken with the painter's scale.
            a.axis->grid()->setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 0, Qt::DotLine));
            a.axis->grid()->setSubGridPen(QPen(QColor(0xE4, 0xE4, 0xE4), 0, Qt::DotLine));
        }
        // The colours repeat after four graphs: graph 4 gets 4 % 4 = 0, the blue of graph 0.
        for (int i = 0; i < plot->graphCount(); ++i)
            plot->graph(i)->setPen(
                QPen(kPaperTraces[static_cast<size_t>(i) % kPaperTraces.size()], 1.5));
        plot->legend->setBrush(Qt::white);
        plot->legend->setTextColor(ink);
        plot->legend->setBorderPen(QPen(ink, 0));
    }
    // Backgrounds and trace pens go back by position, so axis rects and graphs must keep their
    // order while this object lives. A title row does not disturb that, being no axis rect. The
    // size checks leave alone whatever was added since.
    ~PaperLook()
    {
        plot_->setBackground(background_);
        size_t r = 0;
        for (QCPAxisRect* rect : plot_->axisRects())
            if (r < rectBackgrounds_.size())
                rect->setBackground(rectBackgrounds_[r++]);
        for (const AxisLook& a : axes_) {
            a.axis->setBasePen(a.base);
            a.axis->setTickPen(a.tick);
            a.axis->setSubTickPen(a.subTick);
            a.axis->setTickLabelColor(a.tickLabels);
            a.axis->setLabelColor(a.label);
            a.axis->grid()->setPen(a.grid);
            a.axis->grid()->setSubGridPen(a.subGrid);
        }
        for (int i = 0; i < plot_->graphCount() && static_cast<size_t>(i) < tracePens_.size(); ++i)
            plot_->graph(i)->setPen(tracePens_[static_cast<size_t>(i)]);
        plot_->legend->setBrush(legendBrush_);
        plot_->legend->setTextColor(legendText_);
        plot_->legend->setBorderPen(legendBorder_);
    }
    // A copy would put the old look back a second time, at its own end.
    PaperLook(const PaperLook&) = delete;
    PaperLook& operator=(const PaperLook&) = delete;

private:
    QCustomPlot* plot_;
    QBrush background_;
    std::vector<QBrush> rectBackgrounds_;
    std::vector<AxisLook> axes_;
    std::vector<QPen> tracePens_;
    QBrush legendBrush_;
    QColor legendText_;
    QPen legendBorder_;
};

// A title row above the plot for as long as it lives.
class TitleRow {
public:
    TitleRow(QCustomPlot* plot, const QString& title, const QColor& colour) : plot_(plot)
    {
        // Without a title element_ stays null, the layout is untouched and the destructor has
        // nothing to undo.
        if (title.isEmpty())
            return;
        // Moves the existing rows down by one, which frees cell (0, 0) for the title.
        plot->plotLayout()->insertRow(0);
        QFont font = plot->font();
        font.setBold(true);
        // pointSizeF() is -1 for a font sized in pixels; such a font gets 10 points, while a 9
        // point one grows to 10.
        font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() + 1 : 10);
        element_ = new QCPTextElement(plot, title, font);  // owned by the layout
        element_->setTextColor(colour);
        plot->plotLayout()->addElement(0, 0, element_);
    }
    ~TitleRow()
    {
        if (element_ == nullptr)
            return;
        // remove() also deletes the element. It leaves an empty row, which simplify() takes out so
        // that the plot moves back up; simplify() drops other empty rows and columns of the layout
        // as well.
        plot_->plotLayout()->remove(element_);
        plot_->plotLayout()->simplify();
    }
    TitleRow(const TitleRow&) = delete;
    TitleRow& operator=(const TitleRow&) = delete;

private:
    QCustomPlot* plot_;
    QCPTextElement* element_ = nullptr;
};

}  // namespace

bool SavePlotPicture(QCustomPlot* plot, const QString& path, PlotPicture kind,
                     const QString& title, const QBrush& screenBackground)
{
    bool written = false;
    // Each branch is a scope of its own, so the guards have undone their changes before the replot
    // below. Without that the screen would be redrawn with the title or the paper colours.
    if (kind == PlotPicture::Png) {
        const TitleRow row(plot, title, plot->xAxis->tickLabelColor());
        written = plot->savePng(path, plot->width(), plot->height());
    } else {
        const PaperLook paper(plot, screenBackground);
        // Built after paper and so destroyed before it: the title row is gone by the time the old
        // look returns.
        const TitleRow row(plot, title, QColor(0x20, 0x20, 0x20));
        written = plot->savePdf(path, plot->width(), plot->height());
    }
    // The save drew the title and the paper colours into the plot's own buffer.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    // The result of the save itself; the plot is restored and redrawn whether or not it succeeded.
    return written;
}

}  // namespace rtui
