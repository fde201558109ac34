#include "platform/ui/widgets/stripchart.h"

#include "platform/ui/widgets/plot_picture.h"

#include <qcustomplot.h>

#include <QEvent>
#include <QFontMetrics>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

// Labels in the order the program inserted them (their indices are the
// program's), shared with the x-axis ticker that draws them.
struct StripChartAxisLabels {
    QList<QPair<double, QString>> items;
    bool dirty = true;
    int pointsPerScreen = 61;
    int xDivisions = 6;
};

namespace {

// Ticks at the label positions that fall in the visible window; when the
// axis is too narrow for all of them, every k-th label is kept (counted over
// the whole label set, so the choice does not flicker as the window scrolls).
// Without labels the ticks fall on the x divisions and show point numbers.
class LabelTicker : public QCPAxisTickerText {
public:
    LabelTicker(std::shared_ptr<StripChartAxisLabels> labels, QCPAxis* axis)
        : labels_(std::move(labels)), axis_(axis)
    {}

protected:
    double getTickStep(const QCPRange& range) override
    {
        refresh();
        if (mTicks.isEmpty())
            return divisionStep(range);
        return 1.0;
    }

    int getSubTickCount(double) override { return subTicks_; }

    QString getTickLabel(double tick, const QLocale& locale, QChar, int) override
    {
        if (mTicks.isEmpty())
            return locale.toString(std::llround(tick));
        auto it = mTicks.lowerBound(tick - 1e-6);
        if (it != mTicks.end() && std::fabs(it.key() - tick) < 1e-6)
            return it.value();
        return {};
    }

    QVector<double> createTickVector(double tickStep, const QCPRange& range) override
    {
        refresh();
        QVector<double> ticks;
        subTicks_ = 0;
        if (mTicks.isEmpty()) {
            if (tickStep <= 0.0)
                return ticks;
            const double first = std::floor(range.lower / tickStep) * tickStep;
            for (double t = first; t <= range.upper + tickStep && ticks.size() < 1000;
                 t += tickStep)
                ticks.append(t);
            return ticks;
        }

        // Labels in the window, plus one on each side so the grid reaches the edges.
        auto lo = mTicks.lowerBound(range.lower);
        auto hi = mTicks.upperBound(range.upper);
        if (lo != mTicks.begin())
            --lo;
        if (hi != mTicks.end())
            ++hi;
        std::vector<double> positions;
        int widest = 0;
        const QFontMetrics fm(axis_ ? axis_->tickLabelFont() : QFont());
        for (auto it = lo; it != hi; ++it) {
            positions.push_back(it.key());
            if (positions.size() <= 400)
                widest = std::max(widest, fm.horizontalAdvance(it.value()));
        }
        if (positions.empty())
            return ticks;

        int stride = 1;
        const double pixels = axis_ && axis_->axisRect() ? axis_->axisRect()->width() : 600.0;
        const int inWindow =
            static_cast<int>(std::count_if(positions.begin(), positions.end(), [&](double p) {
                return p >= range.lower && p <= range.upper;
            }));
        const double room = widest + 14.0;
        if (inWindow > 1 && room > 0.0) {
            const int fits = std::max(2, static_cast<int>(pixels / room));
            if (inWindow > fits)
                stride = (inWindow + fits - 1) / fits;
        }
        if (stride == 1) {
            ticks = QVector<double>(positions.begin(), positions.end());
        } else {
            qsizetype ordinal = std::distance(mTicks.begin(), lo);
            for (double p : positions) {
                if (ordinal % stride == 0)
                    ticks.append(p);
                ++ordinal;
            }
        }

        // Finer grid lines at the x divisions between thinned labels.
        if (ticks.size() >= 2) {
            const double labelGap = ticks[1] - ticks[0];
            const double div = divisionStep(range);
            if (div > 0.0 && labelGap > div * 1.5)
                subTicks_ = std::clamp(static_cast<int>(std::lround(labelGap / div)) - 1, 0, 9);
        }
        return ticks;
    }

private:
    double divisionStep(const QCPRange& range) const
    {
        const int divs = std::max(1, labels_->xDivisions);
        const double span =
            labels_->pointsPerScreen > 1 ? labels_->pointsPerScreen - 1 : range.size();
        return span > 0.0 ? span / divs : 1.0;
    }

    void refresh()
    {
        if (!labels_->dirty)
            return;
        mTicks.clear();
        // The first label inserted at a position is the one shown there.
        for (auto it = labels_->items.crbegin(); it != labels_->items.crend(); ++it)
            mTicks.insert(it->first, it->second);
        labels_->dirty = false;
    }

    std::shared_ptr<StripChartAxisLabels> labels_;
    QCPAxis* axis_;
    int subTicks_ = 0;
};

// Draws the plot straight into the window's backing store on each paint.
// QCustomPlot's own replot first draws every layer into a pixmap of the
// plot's size and copies that into the backing store on the next paint: one
// more full-size copy for every point plotted, and a second picture of the
// chart kept for as long as the program runs.
class DirectPlot final : public QCustomPlot {
public:
    DirectPlot() = default;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A replot asked for from outside (a test forcing the layout) leaves
        // its buffers behind; nothing here draws from them.
        mPaintBuffers.clear();
        QCPPainter painter(this);
        if (!painter.isActive())
            return;
        if (mBackgroundBrush.style() != Qt::NoBrush)
            painter.fillRect(mViewport, mBackgroundBrush);
        draw(&painter);
    }

    // QCustomPlot replots on a resize, which would make its buffers again.
    // The layout still follows at once: the x-axis ticker thins its labels
    // by the axis width the previous layout left.
    void resizeEvent(QResizeEvent*) override
    {
        setViewport(rect());
        updateLayout();
        update();
    }
};

// A name the axis already has costs no repaint.
void setAxisName(QCPAxis& axis, const QString& name)
{
    if (name == axis.label())
        return;
    axis.setLabel(name);
    axis.parentPlot()->update();
}

const QList<QColor> kDefaultTraceColours = {QColor(0xff, 0xd0, 0x2a), QColor(0x3f, 0xd0, 0xff),
                                            QColor(0xff, 0x5a, 0x4a), QColor(0x6a, 0xf0, 0x7a)};

}  // namespace

StripChartWidget::StripChartWidget(QWidget* parent)
    : QWidget(parent), labels_(std::make_shared<StripChartAxisLabels>()),
      plotBackground_(0x10, 0x16, 0x1c), grid_(0x3a, 0x46, 0x52)
{
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    auto plot = std::make_unique<DirectPlot>();
    plot_ = plot.get();
    layout->addWidget(plot.release());
    setLayout(layout.release());

    plot_->setAntialiasedElements(QCP::aeAll);
    plot_->setNotAntialiasedElements(QCP::aeGrid | QCP::aeSubGrid | QCP::aeAxes);
    plot_->setInteractions(QCP::iNone);
    plot_->setNoAntialiasingOnDrag(true);
    // Nothing is drawn on the overlay (no selection, no dragging); as its own
    // buffered layer it would cost a second chart-sized pixmap.
    if (QCPLayer* overlay = plot_->layer("overlay"))
        overlay->setMode(QCPLayer::lmLogical);

    QCPAxisRect* rect = plot_->axisRect();
    rect->setupFullAxesBox(false);
    for (QCPAxis* a : {plot_->xAxis2, plot_->yAxis2}) {
        a->setTicks(false);
        a->setTickLabels(false);
    }
    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new LabelTicker(labels_, plot_->xAxis)));
    plot_->xAxis->setSubTicks(false);
    plot_->xAxis->grid()->setSubGridVisible(true);
    auto yTicker = QSharedPointer<QCPAxisTicker>::create();
    yTicker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    yTicker->setTickCount(yDivisions_);
    plot_->yAxis->setTicker(yTicker);
    plot_->yAxis->grid()->setSubGridVisible(false);
    plot_->yAxis->setRange(0, 100);

    for (QCPAxis* a : {plot_->xAxis, plot_->yAxis}) {
        a->setPadding(2);
        a->setLabelPadding(3);
    }
    applyFonts();

    plot_->legend->setVisible(false);
    plot_->legend->setRowSpacing(0);
    plot_->legend->setIconSize(18, 8);
    rect->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    applyColors();
    updateXWindow();
}

StripChartWidget::~StripChartWidget() = default;

void StripChartWidget::setNumberLocale(const QLocale& locale)
{
    setLocale(locale);
    plot_->setLocale(locale);
    requestReplot();
}

void StripChartWidget::requestReplot() { plot_->update(); }

void StripChartWidget::setTraces(const QStringList& names, const QList<QColor>& colours)
{
    plot_->clearGraphs();
    traces_.clear();
    bool anyName = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCPGraph* g = plot_->addGraph(plot_->xAxis, plot_->yAxis);
        QColor c = i < colours.size() && colours[i].isValid()
                       ? colours[i]
                       : kDefaultTraceColours[i % kDefaultTraceColours.size()];
        // A one-pixel pen takes the raster engine's fast path: a full screen of
        // an hour (3601 points a trace) repaints in about 2 ms, against 20-40 ms
        // with a wider stroke.
        g->setPen(QPen(c, 1));
        g->setName(names[i]);
        g->setAdaptiveSampling(true);
        g->setLineStyle(QCPGraph::lsLine);
        // Append-only keys in order: let the container skip its sort checks.
        g->data()->setAutoSqueeze(true);
        if (names[i].isEmpty())
            g->removeFromLegend();
        else
            anyName = true;
        traces_.append(g);
    }
    plot_->legend->setVisible(anyName);
    numPoints_ = 0;
    updateXWindow();
    requestReplot();
}

void StripChartWidget::plot(std::span<const float> values)
{
    const double x = static_cast<double>(numPoints_);
    const int pps = labels_->pointsPerScreen;
    const qsizetype n = std::min<qsizetype>(traces_.size(), static_cast<qsizetype>(values.size()));
    for (qsizetype i = 0; i < n; ++i) {
        QCPGraph* g = traces_[i];
        g->addData(x, static_cast<double>(values[static_cast<size_t>(i)]));
        if (g->data()->size() > pps)
            g->data()->removeBefore(x - pps + 1);
    }
    ++numPoints_;
    updateXWindow();
    requestReplot();
}

void StripChartWidget::clear()
{
    for (QCPGraph* g : traces_)
        g->data()->clear();
    numPoints_ = 0;
    updateXWindow();
    requestReplot();
}

bool StripChartWidget::tracePoints(int index, QList<QPointF>& points) const
{
    if (index < 0 || index >= traces_.size())
        return false;
    points.clear();
    const QSharedPointer<QCPGraphDataContainer> held = traces_[index]->data();
    points.reserve(held->size());
    for (auto it = held->constBegin(); it != held->constEnd(); ++it)
        points.append(QPointF(it->key, it->value));
    return true;
}

// Both savers lay the plot out anew from its current points before drawing.
bool StripChartWidget::savePng(const QString& path, const QString& title) const
{
    return rtui::SavePlotPicture(plot_, path, rtui::PlotPicture::Png, title,
                                 palette().color(QPalette::Window));
}

bool StripChartWidget::savePdf(const QString& path, const QString& title) const
{
    return rtui::SavePlotPicture(plot_, path, rtui::PlotPicture::Pdf, title,
                                 palette().color(QPalette::Window));
}

int StripChartWidget::keptPoints() const
{
    int kept = 0;
    for (QCPGraph* g : traces_)
        kept = std::max(kept, g->data()->size());
    return kept;
}

void StripChartWidget::updateXWindow()
{
    const double span = labels_->pointsPerScreen - 1;
    const double newest = static_cast<double>(numPoints_ - 1);
    const double lower = newest > span ? newest - span : 0.0;
    plot_->xAxis->setRange(lower, lower + span);
    plot_->xAxis2->setRange(lower, lower + span);
}

void StripChartWidget::setPointsPerScreen(int points)
{
    const int pps = std::max(2, points);
    if (pps == labels_->pointsPerScreen)
        return;
    labels_->pointsPerScreen = pps;
    const double newest = static_cast<double>(numPoints_ - 1);
    for (QCPGraph* g : traces_)
        if (g->data()->size() > pps)
            g->data()->removeBefore(newest - pps + 1);
    updateXWindow();
    requestReplot();
}

int StripChartWidget::pointsPerScreen() const { return labels_->pointsPerScreen; }

void StripChartWidget::setXDivisions(int divisions)
{
    const int divs = std::max(1, divisions);
    if (divs == labels_->xDivisions)
        return;
    labels_->xDivisions = divs;
    requestReplot();
}

int StripChartWidget::xDivisions() const { return labels_->xDivisions; }

void StripChartWidget::setYDivisions(int divisions)
{
    const int divs = std::max(1, divisions);
    if (divs == yDivisions_)
        return;
    yDivisions_ = divs;
    plot_->yAxis->ticker()->setTickCount(yDivisions_);
    requestReplot();
}

void StripChartWidget::setXName(const QString& name) { setAxisName(*plot_->xAxis, name); }

QString StripChartWidget::xName() const { return plot_->xAxis->label(); }

void StripChartWidget::setYName(const QString& name) { setAxisName(*plot_->yAxis, name); }

QString StripChartWidget::yName() const { return plot_->yAxis->label(); }

void StripChartWidget::setYRange(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    if (min > max)
        std::swap(min, max);
    if (min == max) {
        // A zero-height axis cannot be drawn; show the value in a small band.
        min -= 0.5;
        max += 0.5;
    }
    if (plot_->yAxis->range() == QCPRange(min, max) && plot_->yAxis2->range() == QCPRange(min, max))
        return;
    plot_->yAxis->setRange(min, max);
    plot_->yAxis2->setRange(min, max);
    requestReplot();
}

void StripChartWidget::yRange(double& min, double& max) const
{
    min = plot_->yAxis->range().lower;
    max = plot_->yAxis->range().upper;
}

void StripChartWidget::xRange(double& min, double& max) const
{
    min = plot_->xAxis->range().lower;
    max = plot_->xAxis->range().upper;
}

void StripChartWidget::insertXLabel(int index, const QString& text, double pos)
{
    auto& items = labels_->items;
    if (index < 0 || index > items.size())
        items.append({pos, text});
    else
        items.insert(index, {pos, text});
    labels_->dirty = true;
    requestReplot();
}

void StripChartWidget::deleteXLabels(int index, int count)
{
    auto& items = labels_->items;
    if (index < 0) {
        if (count < 0)
            items.clear();
        else
            return;
    } else if (index < items.size()) {
        const qsizetype n =
            count < 0 ? items.size() - index : std::min<qsizetype>(count, items.size() - index);
        items.remove(index, n);
    }
    labels_->dirty = true;
    requestReplot();
}

int StripChartWidget::numXLabels() const { return static_cast<int>(labels_->items.size()); }

bool StripChartWidget::xLabel(int i, QString& text, double& pos) const
{
    if (i < 0 || i >= labels_->items.size())
        return false;
    pos = labels_->items[i].first;
    text = labels_->items[i].second;
    return true;
}

void StripChartWidget::setColors(QColor plotBackground, QColor grid, QColor axisText)
{
    if (plotBackground.isValid())
        plotBackground_ = plotBackground;
    if (grid.isValid())
        grid_ = grid;
    if (axisText.isValid())
        axisText_ = axisText;
    applyColors();
    requestReplot();
}

void StripChartWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
        requestReplot();
    }
    // A panel that scales its contents gives the chart a larger or smaller
    // font; the axes' texts follow it.
    if (event->type() == QEvent::FontChange && plot_ != nullptr) {
        applyFonts();
        requestReplot();
    }
    QWidget::changeEvent(event);
}

void StripChartWidget::applyFonts()
{
    QFont tickFont = font();
    const qreal least = std::min(7.0, tickFont.pointSizeF());
    tickFont.setPointSizeF(std::max(least, tickFont.pointSizeF() * 0.9));
    for (QCPAxis* a : {plot_->xAxis, plot_->yAxis}) {
        a->setTickLabelFont(tickFont);
        a->setLabelFont(font());
    }
    plot_->legend->setFont(tickFont);
}

void StripChartWidget::applyColors()
{
    const QColor outside = palette().color(QPalette::Window);
    const QColor text = axisText_.isValid() ? axisText_ : palette().color(QPalette::WindowText);
    plot_->setBackground(outside);
    // The plot fills its whole area with this colour before drawing itself,
    // so the panel behind it need not be painted first each time a point
    // is drawn.
    plot_->setAttribute(Qt::WA_OpaquePaintEvent, outside.alpha() == 255);
    plot_->axisRect()->setBackground(plotBackground_);

    QPen gridPen(grid_, 1, Qt::DotLine);
    QColor sub = grid_;
    sub.setAlphaF(0.45f);
    QPen subPen(sub, 1, Qt::DotLine);
    // The frame is drawn a notch stronger than the grid so the plot area reads as a box.
    const QColor frame =
        qGray(plotBackground_.rgb()) < 128 ? grid_.lighter(150) : grid_.darker(150);
    for (QCPAxis* a : {plot_->xAxis, plot_->yAxis, plot_->xAxis2, plot_->yAxis2}) {
        a->setBasePen(QPen(frame, 1));
        a->setTickPen(QPen(frame, 1));
        a->setSubTickPen(QPen(frame, 1));
        a->setTickLabelColor(text);
        a->setLabelColor(text);
        a->grid()->setPen(gridPen);
        a->grid()->setSubGridPen(subPen);
        a->grid()->setZeroLinePen(gridPen);
    }
    QColor legendFill = plotBackground_;
    legendFill.setAlpha(200);
    plot_->legend->setBrush(legendFill);
    plot_->legend->setBorderPen(QPen(frame, 1));
    // Legend text sits on the plot's own background, so it follows that, not the panel.
    plot_->legend->setTextColor(qGray(plotBackground_.rgb()) < 128 ? QColor(0xe6, 0xe8, 0xea)
                                                                   : QColor(0x20, 0x22, 0x26));
}
