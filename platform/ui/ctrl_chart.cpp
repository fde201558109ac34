// The strip chart: its attributes, points, axis scaling and x-axis labels.
#include "platform/ui/control_kinds.h"
#include "platform/ui/widgets/stripchart.h"
#include "platform/userint_testing.h"

namespace rtui {

namespace {

// Runs the strip chart control on top of StripChartWidget, which holds the points, names,
// divisions and x labels; the kind itself adds only the y scaling mode. Attribute setters and
// getters receive the Control and go through chartOf. The functions that take a panel and control
// number go through withChart, which finds the kind, runs a lambda on it and passes back the
// lambda's status code. Scaling calls accept just the left y axis and label calls just the x axis.
class StripChartKind : public ControlKind {
public:
    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        chart = new StripChartWidget(area);
        // This is the C locale without group separators, so the chart is given the form 1234.5
        // whatever the user's settings are.
        chart->setNumberLocale(NumberLocale());
        QStringList names;
        QList<QColor> colours;
        for (const auto& [name, colour] : s.traces) {
            names << name;
            colours << ToQColor(colour);
        }
        // A spec without traces still gets one, with an empty name and no colour given.
        chart->setTraces(names.isEmpty() ? QStringList{QString()} : names, colours);
        if (s.pointsPerScreen > 0)
            chart->setPointsPerScreen(s.pointsPerScreen);
        if (s.xDivisions > 0)
            chart->setXDivisions(s.xDivisions);
        if (s.yDivisions > 0)
            chart->setYDivisions(s.yDivisions);
        chart->setXName(s.xName);
        chart->setYName(s.yName);
        if (s.hasYRange)
            chart->setYRange(s.yMin, s.yMax);
        // The three colours go in one call, so one that is not set travels as an invalid QColor,
        // which is distinct from black.
        if (s.plotColor >= 0 || s.gridColor >= 0 || s.textColor >= 0)
            chart->setColors(s.plotColor >= 0 ? ToQColor(s.plotColor) : QColor(),
                             s.gridColor >= 0 ? ToQColor(s.gridColor) : QColor(),
                             s.textColor >= 0 ? ToQColor(s.textColor) : QColor());
        // The mode has to agree with what was done to the range above: a range in the spec means
        // manual scaling, otherwise the chart starts out autoscaled.
        yScaling = s.hasYRange ? VAL_MANUAL : VAL_AUTOSCALE;
        return chart;
    }

    // The chart draws its own colours.
    void applyLook(Control& /*c*/) override {}

    QPointer<StripChartWidget> chart;
    int yScaling = VAL_AUTOSCALE;
};

// WithKind of fn(kind, chart) on a strip chart.
template <typename F>
int withChart(int panel, int control, F&& fn, const char* where = __builtin_FUNCTION())
{
    // The default for where is evaluated at the call, so it names the public function, such as
    // PlotStripChart. It is handed on explicitly because WithKind would otherwise not receive that
    // name.
    return WithKind<StripChartKind>(
        panel, control, [&](StripChartKind& k) { return fn(k, *k.chart); }, where);
}

}  // namespace

std::unique_ptr<ControlKind> MakeStripChart() { return std::make_unique<StripChartKind>(); }

namespace {

// The kind holds a pointer, so a const Control still yields a chart that can be changed; setters
// and getters can therefore share this. The widget must already have been built by create.
StripChartWidget& chartOf(const Control& c) { return *KindOf<const StripChartKind>(c).chart; }

}  // namespace

int SetXDivisions(Control& c, const AttrValue& v)
{
    chartOf(c).setXDivisions(AttrInt(v));
    return 0;
}
int SetPointsPerScreen(Control& c, const AttrValue& v)
{
    chartOf(c).setPointsPerScreen(AttrInt(v));
    return 0;
}
int SetXName(Control& c, const AttrValue& v)
{
    // std::get throws when the attribute holds something other than a string, so the caller must
    // pass the right alternative; SetYName relies on the same.
    chartOf(c).setXName(FromUtf8(std::get<std::string>(v)));
    return 0;
}
int SetYName(Control& c, const AttrValue& v)
{
    chartOf(c).setYName(FromUtf8(std::get<std::string>(v)));
    return 0;
}

AttrValue GetXDivisions(const Control& c) { return chartOf(c).xDivisions(); }
AttrValue GetPointsPerScreen(const Control& c) { return chartOf(c).pointsPerScreen(); }
AttrValue GetXName(const Control& c) { return ToUtf8(chartOf(c).xName()); }
AttrValue GetYName(const Control& c) { return ToUtf8(chartOf(c).yName()); }
AttrValue GetNumPoints(const Control& c) { return chartOf(c).keptPoints(); }

}  // namespace rtui

using namespace rtui;

int PlotStripChart(int panel, int control, std::span<const float> values)
{
    return withChart(panel, control, [&](StripChartKind&, StripChartWidget& chart) -> int {
        // Each call brings exactly one value per trace. With three traces, two or six values are
        // refused and nothing is plotted.
        if (static_cast<int>(values.size()) != chart.traceCount())
            return UIE_BAD_VALUE_TYPE;
        chart.plot(values);
        return 0;
    });
}

int ClearStripChart(int panel, int control)
{
    return withChart(panel, control, [](StripChartKind&, StripChartWidget& chart) -> int {
        chart.clear();
        return 0;
    });
}

int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max)
{
    return withChart(panel, control, [&](StripChartKind& k, StripChartWidget& chart) -> int {
        if (axis != VAL_LEFT_YAXIS)
            return UIE_BAD_ATTRIBUTE;
        k.yScaling = mode;
        if (mode == VAL_MANUAL) {
            // Written as a negated "less than" so that NaN is refused too, along with equal or
            // reversed ends: a comparison with NaN is false.
            if (!(min < max))
                return UIE_BAD_VALUE_TYPE;
            chart.setYRange(min, max);
        }
        return 0;
    });
}

int GetAxisScalingMode(int panel, int control, int axis, int& mode, double& min, double& max)
{
    return withChart(panel, control, [&](StripChartKind& k, StripChartWidget& chart) -> int {
        if (axis != VAL_LEFT_YAXIS)
            return UIE_BAD_ATTRIBUTE;
        mode = k.yScaling;
        // The range is read from the widget whatever the mode is, so min and max are filled in for
        // autoscaling as well.
        chart.yRange(min, max);
        return 0;
    });
}

int InsertAxisItem(int panel, int control, int axis, int index, std::string_view label,
                   double value)
{
    return withChart(panel, control, [&](StripChartKind&, StripChartWidget& chart) -> int {
        if (axis != VAL_XAXIS)
            return UIE_BAD_ATTRIBUTE;
        // An index equal to the count is allowed and stands for the end: with three labels, 3
        // passes and 4 is refused. A negative index also passes and is left to insertXLabel.
        if (index > chart.numXLabels())
            return UIE_INDEX_OUT_OF_RANGE;
        chart.insertXLabel(index, FromUtf8(label), value);
        return 0;
    });
}

int DeleteAxisItem(int panel, int control, int axis, int index, int count)
{
    return withChart(panel, control, [&](StripChartKind&, StripChartWidget& chart) -> int {
        if (axis != VAL_XAXIS)
            return UIE_BAD_ATTRIBUTE;
        // With four labels, index 3 goes on and index 4 is refused; on a chart without labels,
        // index 0 is already an error.
        if (index >= chart.numXLabels() && !(index < 0 && count < 0))
            return UIE_INDEX_OUT_OF_RANGE;
        chart.deleteXLabels(index, count);
        return 0;
    });
}

int GetNumAxisItems(int panel, int control, int axis, int& count)
{
    return withChart(panel, control, [&](StripChartKind&, StripChartWidget& chart) -> int {
        if (axis != VAL_XAXIS)
            return UIE_BAD_ATTRIBUTE;
        count = chart.numXLabels();
        return 0;
    });
}

int GetAxisItem(int panel, int control, int axis, int index, std::string& label, double& value)
{
    return withChart(panel, control, [&](StripChartKind&, StripChartWidget& chart) -> int {
        if (axis != VAL_XAXIS)
            return UIE_BAD_ATTRIBUTE;
        QString text;
        // The widget checks the index itself and answers false for a bad one, so label is written
        // only after a successful read.
        if (!chart.xLabel(index, text, value))
            return UIE_INDEX_OUT_OF_RANGE;
        label = ToUtf8(text);
        return 0;
    });
}
