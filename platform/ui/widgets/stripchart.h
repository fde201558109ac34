// Strip chart of the front panel: N traces filled one point at a time, the
// x-axis counting points since the last clear and showing text labels at
// point positions. UI thread only.
//
// Memory stays bounded however long a run plots: each trace keeps only the
// points of one screen. A plot call only appends and schedules a repaint;
// the drawing happens once per turn of the event loop.
#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <span>

class QCustomPlot;
class QCPGraph;
struct StripChartAxisLabels;

class StripChartWidget : public QWidget {
    Q_OBJECT

public:
    explicit StripChartWidget(QWidget* parent = nullptr);
    ~StripChartWidget() override;

    // Replaces the traces (their points go with them); one colour per name,
    // missing colours are chosen.
    void setTraces(const QStringList& names, const QList<QColor>& colours);
    int traceCount() const { return static_cast<int>(traces_.size()); }

    // One point per trace at the next x position; extra values are ignored,
    // traces without a value get none.
    void plot(std::span<const float> values);
    // Empties the traces; the next point goes to x 0. Labels stay.
    void clear();
    // Points plotted since the last clear.
    long long numPoints() const { return numPoints_; }
    // Points held per trace (at most one screen).
    int keptPoints() const;
    // The points one trace holds (index from 0), oldest first; false for a
    // trace that does not exist.
    bool tracePoints(int index, QList<QPointF>& points) const;
    // Writes the chart as it looks now, at its size on screen: a PNG picture
    // or a one-page vector PDF in print colours, with the title line above
    // the plot (none when empty). False when the file cannot be written.
    bool savePng(const QString& path, const QString& title = {}) const;
    bool savePdf(const QString& path, const QString& title = {}) const;

    void setPointsPerScreen(int points);
    int pointsPerScreen() const;
    void setXDivisions(int divisions);
    int xDivisions() const;
    void setYDivisions(int divisions);

    void setXName(const QString& name);
    QString xName() const;
    void setYName(const QString& name);
    QString yName() const;

    void setYRange(double min, double max);
    void yRange(double& min, double& max) const;
    // Visible x window, in points.
    void xRange(double& min, double& max) const;

    // index -1 appends.
    void insertXLabel(int index, const QString& text, double pos);
    // index -1 with count -1 deletes every label; a count past the end stops there.
    void deleteXLabels(int index, int count);
    int numXLabels() const;
    // False (outputs untouched) for an index out of range.
    bool xLabel(int i, QString& text, double& pos) const;

    void setColors(QColor plotBackground, QColor grid, QColor axisText);
    // How the axis numbers are written (the plot keeps its own locale).
    void setNumberLocale(const QLocale& locale);

    // The plotting widget itself, for grabbing and tests.
    QCustomPlot* customPlot() const { return plot_; }

    QSize sizeHint() const override { return {560, 300}; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateXWindow();
    void applyColors();
    void applyFonts();
    void requestReplot();

    QCustomPlot* plot_ = nullptr;  // child, owned by this widget
    QList<QCPGraph*> traces_;
    std::shared_ptr<StripChartAxisLabels> labels_;
    long long numPoints_ = 0;
    int yDivisions_ = 5;
    QColor plotBackground_;
    QColor grid_;
    QColor axisText_;
};
