/*
 * Checks which points, labels and axis settings StripChartWidget keeps and shows, through its own
 * getters and through the QCustomPlot under it. Points are numbered from 0 in the order they are
 * plotted, and that number is their x position. The window is one less than the points per screen
 * wide; it starts at 0 and follows the newest point once the data passes its right edge. Labels
 * sit at x positions of their own and survive a clear.
 */
#include "platform/ui/widgets/stripchart.h"

#include "tests/platform_widgets/support.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <array>
#include <set>

namespace {

// The labels of the one-minute time base: "0m", then 10s..50s and "%dm" per minute.
void AddMinuteLabels(StripChartWidget& chart)
{
    chart.insertXLabel(-1, "0m", 0.0);
    // One label at 0 and six for each of 60 minutes make 361. In minute 2 the "10s" label lies at
    // 60 * 1 + 10 = 70, so the seconds texts repeat while the positions do not.
    for (int m = 1; m <= 60; ++m) {
        for (int s = 10; s <= 50; s += 10)
            chart.insertXLabel(-1, QString("%1s").arg(s), 60.0 * (m - 1) + s);
        chart.insertXLabel(-1, QString("%1m").arg(m), 60.0 * m);
    }
}

// The second trace gets the negated value, so mixed-up traces would show. firstValue sets only the
// values; the x position goes on from the points already plotted.
void PlotPoints(StripChartWidget& chart, int n, int firstValue = 0)
{
    for (int i = 0; i < n; ++i) {
        const std::array<float, 2> v = {static_cast<float>(firstValue + i),
                                        static_cast<float>(-(firstValue + i))};
        chart.plot(v);
    }
}

class StripChartTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no points or labels carry over from one to
    // the next.
    void SetUp() override
    {
        chart.resize(640, 320);
        chart.show();  // lays the plot out at the chart's size
        chart.setTraces({"Process Value", "Set Value"}, {Qt::yellow, Qt::cyan});
        // 61 points span 60 units, from 0 to 60, and six divisions of that are 10 units each.
        chart.setPointsPerScreen(61);
        chart.setXDivisions(6);
        chart.setYRange(0, 100);
    }
    std::pair<double, double> window() const
    {
        double lo = 0, hi = 0;
        chart.xRange(lo, hi);
        return {lo, hi};
    }
    // Texts of the x-axis tick labels the chart would draw now.
    std::set<QString> drawnLabels()
    {
        // The axis works out its ticks during a replot; without an immediate one the vectors could
        // still describe an earlier state.
        chart.customPlot()->replot(QCustomPlot::rpImmediateRefresh);
        std::set<QString> out;
        const QVector<double> ticks = chart.customPlot()->xAxis->tickVector();
        const QVector<QString> texts = chart.customPlot()->xAxis->tickVectorLabels();
        const QCPRange r = chart.customPlot()->xAxis->range();
        // Ticks on either edge of the window count as drawn. The result is a set, so a text shown
        // at two positions appears once.
        for (qsizetype i = 0; i < ticks.size() && i < texts.size(); ++i)
            if (ticks[i] >= r.lower && ticks[i] <= r.upper && !texts[i].isEmpty())
                out.insert(texts[i]);
        return out;
    }

    StripChartWidget chart;
};

TEST_F(StripChartTest, FirstScreenStaysAtZeroUntilTheDataPassesIt)
{
    EXPECT_EQ(window(), std::make_pair(0.0, 60.0));
    PlotPoints(chart, 61);
    EXPECT_EQ(window(), std::make_pair(0.0, 60.0));
    // This 62nd point has x = 61, one past the right edge, so the window moves by one.
    PlotPoints(chart, 1, 61);
    EXPECT_EQ(window(), std::make_pair(1.0, 61.0));
}

TEST_F(StripChartTest, LongRunScrollsAndKeepsOneScreen)
{
    PlotPoints(chart, 5000);
    EXPECT_EQ(chart.numPoints(), 5000);
    // The last point is at 4999 and the window begins 60 before it, at 4939. Up to 61 points fit;
    // one fewer is accepted too.
    EXPECT_LE(chart.keptPoints(), 61);
    EXPECT_GE(chart.keptPoints(), 60);
    EXPECT_EQ(window(), std::make_pair(4939.0, 4999.0));
    // The points kept are the newest ones, each at its own x and value.
    for (int t = 0; t < 2; ++t) {
        const auto data = chart.customPlot()->graph(t)->data();
        EXPECT_EQ((data->constEnd() - 1)->key, 4999.0);
        EXPECT_EQ((data->constEnd() - 1)->value, t == 0 ? 4999.0 : -4999.0);
        EXPECT_GE(data->constBegin()->key, 4939.0);
    }
}

TEST_F(StripChartTest, ShorterScreenTrimsAtOnce)
{
    PlotPoints(chart, 500);
    // No point is plotted after this call, so the setter itself has to drop the old points and
    // move the window to 499 - 20 = 479.
    chart.setPointsPerScreen(21);
    EXPECT_LE(chart.keptPoints(), 21);
    EXPECT_EQ(window(), std::make_pair(479.0, 499.0));
}

TEST_F(StripChartTest, ClearRestartsAtZeroUnderTheSameLabels)
{
    AddMinuteLabels(chart);
    PlotPoints(chart, 100);
    chart.clear();
    EXPECT_EQ(chart.numPoints(), 0);
    EXPECT_EQ(chart.keptPoints(), 0);
    EXPECT_EQ(window(), std::make_pair(0.0, 60.0));
    EXPECT_EQ(chart.numXLabels(), 361);
    // The value 42 shows that the new point starts at x = 0 because the numbering restarted, not
    // because of its value.
    PlotPoints(chart, 1, 42);
    const auto data = chart.customPlot()->graph(0)->data();
    ASSERT_EQ(data->size(), 1);
    EXPECT_EQ(data->constBegin()->key, 0.0);
    EXPECT_EQ(data->constBegin()->value, 42.0);
}

TEST_F(StripChartTest, LabelsInsertAtIndexAndDelete)
{
    chart.insertXLabel(-1, "0m", 0);
    chart.insertXLabel(-1, "2m", 120);
    // An index of -1 appends and any other index used here inserts before the label now there. The
    // -1 given with "start" is an x position, not an index.
    chart.insertXLabel(1, "1m", 60);
    chart.insertXLabel(0, "start", -1);
    ASSERT_EQ(chart.numXLabels(), 4);
    const std::array<std::pair<const char*, double>, 4> expected = {
        {{"start", -1}, {"0m", 0}, {"1m", 60}, {"2m", 120}}};
    for (int i = 0; i < 4; ++i) {
        QString text;
        double pos = -99;
        ASSERT_TRUE(chart.xLabel(i, text, pos));
        EXPECT_EQ(text, expected[i].first);
        EXPECT_EQ(pos, expected[i].second);
    }
    // Known values go in so that a failed lookup can be seen to leave both outputs alone.
    QString text = "untouched";
    double pos = 7;
    EXPECT_FALSE(chart.xLabel(4, text, pos));
    EXPECT_FALSE(chart.xLabel(-1, text, pos));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(pos, 7);

    // The arguments are the first index and a count: "0m" and "1m" go, leaving "start" and "2m".
    chart.deleteXLabels(1, 2);
    ASSERT_EQ(chart.numXLabels(), 2);
    chart.xLabel(1, text, pos);
    EXPECT_EQ(text, "2m");
    chart.deleteXLabels(1, 10);  // a count past the end stops there
    EXPECT_EQ(chart.numXLabels(), 1);
    AddMinuteLabels(chart);
    // With -1 for both, every label goes, here the one left over and the 361 just added.
    chart.deleteXLabels(-1, -1);
    EXPECT_EQ(chart.numXLabels(), 0);
}

TEST_F(StripChartTest, OnlyLabelsInTheWindowAreDrawn)
{
    AddMinuteLabels(chart);
    PlotPoints(chart, 130);  // window 69..129
    // Positions 70 to 110 give "10s" to "50s" and 120 gives "2m"; "1m" at 60 has already left the
    // window.
    EXPECT_EQ(drawnLabels(), (std::set<QString>{"10s", "20s", "30s", "40s", "50s", "2m"}));
}

TEST_F(StripChartTest, NarrowChartThinsLabelsSoTheyDoNotOverlap)
{
    AddMinuteLabels(chart);
    chart.setPointsPerScreen(601);  // 60 labels of 361 in view
    PlotPoints(chart, 10);
    chart.resize(260, 200);
    QCoreApplication::processEvents();
    const auto shown = drawnLabels();
    EXPECT_GE(shown.size(), 2u);
    EXPECT_LT(shown.size(), 20u);
    EXPECT_TRUE(shown.count("0m"));
}

TEST_F(StripChartTest, WithoutLabelsTheDivisionsShowPointNumbers)
{
    PlotPoints(chart, 5);
    EXPECT_EQ(drawnLabels(), (std::set<QString>{"0", "10", "20", "30", "40", "50", "60"}));
}

TEST_F(StripChartTest, TheFirstLabelInsertedAtAPositionIsTheOneShown)
{
    chart.insertXLabel(-1, "first", 30);
    chart.insertXLabel(-1, "second", 30);
    EXPECT_EQ(drawnLabels(), (std::set<QString>{"first"}));
    // Both labels were kept although one was drawn, so deleting the first brings out the second.
    chart.deleteXLabels(0, 1);
    EXPECT_EQ(drawnLabels(), (std::set<QString>{"second"}));
}

TEST_F(StripChartTest, AxisNamesAndRangesReadBack)
{
    chart.setXName("10 Seconds/Div (1 Min/Frame)");
    chart.setYName("Process Value (\u00b0C)");
    // The limits are given the wrong way round on purpose; they read back in ascending order.
    chart.setYRange(48, -25);
    double lo = 0, hi = 0;
    chart.yRange(lo, hi);
    EXPECT_EQ(lo, -25);
    EXPECT_EQ(hi, 48);
    EXPECT_EQ(chart.xName(), "10 Seconds/Div (1 Min/Frame)");
    EXPECT_EQ(chart.yName(), "Process Value (\u00b0C)");
    EXPECT_EQ(chart.traceCount(), 2);
}

TEST_F(StripChartTest, ShortValueListFeedsOnlyTheFirstTraces)
{
    const std::array<float, 1> one = {5.0f};
    chart.plot(one);
    EXPECT_EQ(chart.customPlot()->graph(0)->data()->size(), 1);
    EXPECT_EQ(chart.customPlot()->graph(1)->data()->size(), 0);
    // One call to plot counts as one point, even when a trace received no value.
    EXPECT_EQ(chart.numPoints(), 1);
}

}  // namespace
