/*
 * Keeps the strip chart's plot, time axis and y-range in step with programState. ChartTimerTick
 * does the blinking and, while a run is monitored, plots one pair of values on every second tick
 * and counts it; after a set number of frames the time axis starts over. InitAutoScale sets a
 * range around the current values and TrackAutoScale widens it as readings come near its edges.
 * Rebuild clears trace, labels and counters together, because the label positions count points
 * from the start of the trace. The settings callbacks only check or dim the limit fields.
 */
#include "display/chart.h"

#include "app/messages.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/userint.h"
#include "ui/launchexe.h"

#include <array>
#include <cmath>

namespace {

struct TimeBase {
    uint16_t chartTime;
    const char* axisName;
    int xDivisions;
    // One more than period, because a frame shows the points at both of its edges: 61 points
    // enclose 60 steps.
    int pointsPerScreen;
    int period;     // points per frame
    int wrapCount;  // frames until the time axis starts over
};

// period times wrapCount must equal the position of the last label in TimeAxisLabels: 60 x 60 =
// 3600, 600 x 60 = 36000 and 3600 x 24 = 86400. Change the two together.
constexpr std::array<TimeBase, 3> timeBases{{
    {1, "10 Seconds/Div (1 Min/Frame)", 6, 61, 60, 60},
    {10, "1 Minute/Div (10 Min/Frame)", 10, 601, 600, 60},
    {60, "10 Minutes/Div (1 Hour/Frame)", 6, 3601, 3600, 24},
}};

const TimeBase* FindTimeBase(uint16_t chartTime)
{
    for (const TimeBase& tb : timeBases)
        if (tb.chartTime == chartTime)
            return &tb;
    return nullptr;
}

bool chartSampling = true;

// The two values the range is set around: the controller's set value as
// read (which may lie outside the range a setpoint can be chosen in) and
// the process value; one not read yet takes the other's place. False when
// neither was read.
bool RangeValues(float& sv, float& pv)
{
    sv = programState.controllerSetValue;
    pv = programState.processValue;
    if (std::isnan(sv))
        sv = pv;
    if (std::isnan(pv))
        pv = sv;
    return !std::isnan(sv);
}

constexpr int GO_BLINK_LIGHT = 0xE0E0E0;
constexpr int GO_BLINK_DARK = 0xC0C0C0;

void ApplyYRange(float lower, float upper)
{
    SetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, lower, upper);
}

void Rebuild()
{
    // The old labels go first, or the new ones would be added to them.
    DeleteAxisItem(mainPanel, MAIN_CHART, VAL_XAXIS, -1, -1);
    ClearStripChart(mainPanel, MAIN_CHART);
    programState.elapsedTicks = 0;
    programState.axisLabelCounter = 0;
    for (const AxisLabel& label : TimeAxisLabels(programState.chartTime))
        InsertAxisItem(mainPanel, MAIN_CHART, VAL_XAXIS, -1, label.text, label.position);
}

// The pair last said to be wrong. A field is committed again when the
// keyboard leaves it, and the other field when it moves on through it:
// the same pair is the same mistake, said once.
struct ReportedLimits {
    bool held = false;
    float lower = 0.0f;
    float upper = 0.0f;
};
ReportedLimits reportedLimits;

int CheckLimits(int panel, const char* problemText)
{
    float lower = 0.0f;
    float upper = 0.0f;
    GetCtrlVal(panel, SETUP_LOWER, lower);
    GetCtrlVal(panel, SETUP_UPPER, upper);
    // Equal limits are wrong too, as they leave no range to draw.
    if (upper > lower) {
        programState.limitsInvalid = 0;
        reportedLimits.held = false;
        return 0;
    }
    programState.limitsInvalid = 1;
    // Only the message is held back here; limitsInvalid above is already set again. A valid pair
    // in between clears the memory, so the same mistake made later is reported anew.
    if (reportedLimits.held && reportedLimits.lower == lower && reportedLimits.upper == upper)
        return 0;
    reportedLimits = {true, lower, upper};
    NotifyUser("PROBLEM", problemText, 0, HIST_WARN);
    return 0;
}

}  // namespace

std::vector<AxisLabel> TimeAxisLabels(uint16_t chartTime)
{
    std::vector<AxisLabel> labels;
    auto add = [&labels](int number, char suffix, int position) {
        labels.push_back({std::to_string(number) + suffix, static_cast<double>(position)});
    };
    switch (chartTime) {
    case 1:
        labels.reserve(361);
        add(0, 'm', 0);
        for (int m = 1; m <= 60; ++m) {
            // The seconds start again in each minute while the position runs on: m = 2 and s = 30
            // gives the text "30s" at position 90.
            for (int s = 10; s <= 50; s += 10)
                add(s, 's', 60 * (m - 1) + s);
            add(m, 'm', 60 * m);
        }
        break;
    case 10:
        labels.reserve(601);
        add(0, 'm', 0);
        for (int m = 1; m <= 600; ++m)
            add(m, 'm', 60 * m);
        break;
    case 60:
        labels.reserve(145);
        add(0, 'h', 0);
        for (int h = 1; h <= 24; ++h) {
            // As above with minutes within hours: h = 2 and m = 10 gives "10m" at position 4200.
            for (int m = 10; m <= 50; m += 10)
                add(m, 'm', 3600 * (h - 1) + 60 * m);
            add(h, 'h', 3600 * h);
        }
        break;
    default: break;
    }
    return labels;
}

const char* ChartTimeAxisName(uint16_t chartTime)
{
    const TimeBase* tb = FindTimeBase(chartTime);
    return tb != nullptr ? tb->axisName : nullptr;
}

bool SetChartTimeBase(uint16_t chartTime)
{
    const TimeBase* tb = FindTimeBase(chartTime);
    // Checked before any attribute is set, so an unknown value leaves the chart as it was, and
    // ApplyChartTime then keeps trace and labels too.
    if (tb == nullptr)
        return false;
    SetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_XDIVISIONS, tb->xDivisions);
    SetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_POINTS_PER_SCREEN, tb->pointsPerScreen);
    SetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_XNAME, tb->axisName);
    return true;
}

void ApplyChartTime()
{
    if (SetChartTimeBase(programState.chartTime))
        RebuildTimeAxis();
}

void RebuildTimeAxis() { Rebuild(); }

void ForgetReportedLimits() { reportedLimits.held = false; }

void SetChartSampling(bool on) { chartSampling = on; }

void ChartTimerTick()
{
    const uint8_t flags = blinkFlags;
    if (flags & BLINK_GO)
        SetCtrlAttribute(mainPanel, MAIN_GO, ATTR_CMD_BUTTON_COLOR,
                         blinkPhase == 1 ? GO_BLINK_LIGHT : GO_BLINK_DARK);
    if (flags & BLINK_BLINKER)
        SetCtrlAttribute(mainPanel, MAIN_BLINKER, ATTR_VISIBLE, blinkPhase == 1 ? 1 : 0);

    // Blinking above goes on without a run; everything below needs one, with sampling switched on.
    if (programState.monitorState != 2 || !chartSampling)
        return;
    // From 2, the first tick leaves 1 and returns; the second reaches 0, plots and sets 2 again.
    // The divider must be above zero when plotting begins.
    if (--plotDivider != 0)
        return;
    plotDivider = 2;

    const int32_t ticks = ++programState.elapsedTicks;
    // The set value as the controller holds it, also outside the range a
    // setpoint can be chosen in.
    const std::array<float, 2> sample{programState.processValue,
                                      programState.controllerSetValue.load()};

    const float lower = programState.chartLower;
    const float upper = programState.chartUpper;
    // A value exactly on a limit is still inside. NaN compares false and raises no warning.
    const bool outside =
        sample[0] < lower || sample[0] > upper || sample[1] < lower || sample[1] > upper;
    SetCtrlAttribute(mainPanel, MAIN_RANGE_WARNING, ATTR_VISIBLE, outside ? 1 : 0);

    if (const TimeBase* tb = FindTimeBase(programState.chartTime)) {
        // The right side runs only at the end of a frame, so axisLabelCounter counts frames. With
        // chartTime 1 that is every 60th point, and the 60th frame, at point 3600, starts the axis
        // over.
        if (ticks % tb->period == 0 && ++programState.axisLabelCounter == tb->wrapCount) {
            Rebuild();
            blinkFlags |= BLINK_BLINKER;
        }
    }

    // Has to follow the rebuild: this sample then becomes the first point of the cleared chart,
    // where plotting it earlier would lose it.
    PlotStripChart(mainPanel, MAIN_CHART, sample);
}

void InitAutoScale(uint8_t celsius)
{
    if (programState.autoScale == 0)
        return;
    // A set value of 100 and a process value of 20 in Celsius give -5 to 125, and the lower limit
    // is then raised to 0.
    const float margin = celsius != 0 ? 25.0f : 50.0f;
    float sv = 0.0f;
    float pv = 0.0f;
    if (!RangeValues(sv, pv))
        return;
    const float high = sv > pv ? sv : pv;
    const float low = sv > pv ? pv : sv;
    float lower = low - margin;
    const float upper = high + margin;
    if (lower <= 0.0f)
        lower = 0.0f;
    programState.chartUpper = upper;
    programState.chartLower = lower;
    ApplyYRange(lower, upper);
}

void TrackAutoScale()
{
    if (programState.autoScale == 0)
        return;
    float sv = 0.0f;
    float pv = 0.0f;
    if (!RangeValues(sv, pv))
        return;
    const float high = sv > pv ? sv : pv;
    const float low = sv > pv ? pv : sv;
    float lower = programState.chartLower;
    float upper = programState.chartUpper;
    bool moved = false;
    // One step of 25 per call: with an upper limit of 125, a value of 121 moves it to 150. A value
    // far outside takes several readings to catch. The range never narrows here.
    if (high > upper - 5.0f) {
        upper += 25.0f;
        moved = true;
    }
    if (low < lower + 5.0f) {
        lower -= 25.0f;
        moved = true;
    }
    // Leaving early matters, because Rebuild below clears the trace and restarts the point count.
    if (!moved)
        return;
    programState.chartUpper = upper;
    programState.chartLower = lower;
    ApplyYRange(lower, upper);
    Rebuild();
}

int AutoScaleCheck(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                   int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    int on = 0;
    GetCtrlVal(panel, control, on);
    // Fixed limits have no effect under automatic scaling, so both fields are dimmed while it is
    // on. programState.autoScale is not changed here.
    SetCtrlAttribute(panel, SETUP_LOWER, ATTR_DIMMED, on);
    SetCtrlAttribute(panel, SETUP_UPPER, ATTR_DIMMED, on);
    return 0;
}

int ChartLowerVal(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                  int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    return CheckLimits(panel, "Lower value must be lower than the upper value!");
}

int ChartUpperVal(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                  int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    // Both callbacks check the same pair of fields; only the wording differs, to suit the field
    // just committed.
    return CheckLimits(panel, "Upper value must be higher than the lower value!");
}
