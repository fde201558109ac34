// A chart that was drawn after every point (as a run draws it, one point a
// second) looks exactly like a chart built at once from the same calls:
// whatever a point redraws, nothing of an earlier state stays on screen
// after a time-base change, a range change, a restart or a new axis name.
#include "platform/ui/widgets/stripchart.h"

#include "tests/platform_widgets/support.h"

#include <QImage>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Step = std::function<void(StripChartWidget&)>;

Step Points(int n, float base)
{
    return [n, base](StripChartWidget& chart) {
        for (int i = 0; i < n; ++i) {
            const float pv = base + static_cast<float>(i % 7) * 0.8f;
            const std::array<float, 2> v = {pv, base + 2.0f};
            chart.plot(v);
            // A run gives the event loop a turn between two points.
            if (chart.property("drawEachPoint").toBool())
                QCoreApplication::processEvents();
        }
    };
}

Step TimeBase(int pointsPerScreen, int xDivisions, const char* name)
{
    return [=](StripChartWidget& chart) {
        chart.setXDivisions(xDivisions);
        chart.setPointsPerScreen(pointsPerScreen);
        chart.setXName(name);
    };
}

Step Labels(int every, int count)
{
    return [=](StripChartWidget& chart) {
        chart.deleteXLabels(-1, -1);
        for (int i = 0; i <= count; ++i)
            chart.insertXLabel(-1, QString("%1m").arg(i), static_cast<double>(i * every));
    };
}

Step Range(double lo, double hi)
{
    return [=](StripChartWidget& chart) { chart.setYRange(lo, hi); };
}

// The restart of the chart after a range step, as the display code makes it.
Step Restart(int every, int count)
{
    return [=](StripChartWidget& chart) {
        Labels(every, count)(chart);
        chart.clear();
    };
}

struct ReplotCase {
    const char* name;
    std::vector<Step> steps;
};

const ReplotCase replotCases[] = {
    {"FirstFrameOfAnHour", {TimeBase(3601, 6, "1 Hour/Frame"), Labels(600, 6), Points(40, 20.0f)}},
    {"ScrollingMinute", {Labels(10, 20), Points(90, 20.0f)}},
    {"TimeBaseChangedMidRun",
     {Labels(10, 20), Points(30, 20.0f), TimeBase(601, 10, "10 Min/Frame"), Labels(60, 10),
      Points(12, 30.0f)}},
    {"RangeWidenedAndRestarted",
     {TimeBase(601, 10, "10 Min/Frame"), Points(25, 40.0f), Range(-25.0, 125.0), Restart(60, 10),
      Points(8, 60.0f)}},
    {"RangeChangedWithoutRestart", {Points(20, 40.0f), Range(10.0, 60.0), Points(3, 45.0f)}},
    {"AxisNameChanged",
     {Points(10, 20.0f), [](StripChartWidget& c) { c.setYName("Process Value (F)"); },
      Points(1, 20.0f)}},
    // Changes after the last point, with no point to carry them to the screen.
    {"RangeChangedLast", {Points(20, 40.0f), Range(10.0, 60.0)}},
    {"TimeBaseChangedLast", {Labels(10, 20), Points(30, 20.0f), TimeBase(601, 10, "10 Min/Frame")}},
    {"AxisNameChangedLast",
     {Points(10, 20.0f), [](StripChartWidget& c) { c.setYName("Process Value (F)"); }}},
    {"ClearedOnStop", {Points(15, 20.0f), [](StripChartWidget& c) { c.clear(); }}},
};

void PrintTo(const ReplotCase& c, std::ostream* os) { *os << c.name; }

class ChartReplot : public ::testing::TestWithParam<ReplotCase> {
protected:
    static void Prepare(StripChartWidget& chart, bool drawEachPoint)
    {
        chart.setProperty("drawEachPoint", drawEachPoint);
        chart.resize(720, 300);
        chart.setTraces({"Process value", "Set value"}, {QColor(0xFFB86C), QColor(0x7FDBFF)});
        chart.setPointsPerScreen(61);
        chart.setXDivisions(6);
        chart.setXName("1 Min/Frame");
        chart.setYName("Process Value (C)");
        chart.setYRange(0, 50);
        chart.show();
        QCoreApplication::processEvents();
    }
    static QImage Settled(StripChartWidget& chart)
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return chart.grab().toImage();
    }
};

TEST_P(ChartReplot, DrawnPointByPointLooksLikeDrawnAtOnce)
{
    StripChartWidget running;
    StripChartWidget atOnce;
    Prepare(running, true);
    Prepare(atOnce, false);
    for (const Step& step : GetParam().steps) {
        step(running);
        // The run's chart draws whatever each step changed.
        QCoreApplication::processEvents();
    }
    for (const Step& step : GetParam().steps)
        step(atOnce);
    const QImage shown = Settled(running);
    // The reference is drawn whole, from nothing but its final state.
    atOnce.customPlot()->replot(QCustomPlot::rpImmediateRefresh);
    const QImage expected = Settled(atOnce);
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels that differ from the chart built at once";
    for (int t = 0; t < 2; ++t) {
        QList<QPointF> a;
        QList<QPointF> b;
        ASSERT_TRUE(running.tracePoints(t, a));
        ASSERT_TRUE(atOnce.tracePoints(t, b));
        EXPECT_EQ(a, b) << "trace " << t;
    }
    double lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    running.xRange(lo1, hi1);
    atOnce.xRange(lo2, hi2);
    EXPECT_EQ(std::make_pair(lo1, hi1), std::make_pair(lo2, hi2));
}

INSTANTIATE_TEST_SUITE_P(StripChart, ChartReplot, ::testing::ValuesIn(replotCases),
                         [](const ::testing::TestParamInfo<ReplotCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
