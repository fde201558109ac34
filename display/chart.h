// The main window's strip chart: time base and labels, automatic or fixed
// y-range, blinking and plotting on the main timer, and the settings panel's
// limit callbacks.
//
// Threads: everything runs on the UI thread except TrackAutoScale, which the
// monitoring worker calls each reading (and InitAutoScale, which may be
// called anywhere). Off the UI thread they only compute the new range, under
// the chart lock, and leave a request; the next ChartTimerTick performs the
// axis change and the time-axis rebuild on the UI thread before it counts, so
// a rebuild never interleaves with a tick. On the UI thread both act at once.
// RebuildTimeAxis called off the UI thread is deferred the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Steps after the intro branch of the main timer: pending chart requests,
// blink, plot, range warning, wrap-around.
void ChartTimerTick();
void ApplyChartTime();
// x divisions, points per screen and axis name for chartTime 1, 10 or 60,
// without relabelling; false for any other value.
bool SetChartTimeBase(uint16_t chartTime);
// "10 Seconds/Div (1 Min/Frame)" etc., or nullptr.
const char* ChartTimeAxisName(uint16_t chartTime);
void RebuildTimeAxis();
void InitAutoScale(uint8_t celsius);
void TrackAutoScale();
// Whether the timer plots: off while the last reading failed, so the chart
// never carries values that are no longer read (the link's state turns it
// on and off; on at program load). Any thread.
void SetChartSampling(bool on);
int AutoScaleCheck(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ChartLowerVal(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ChartUpperVal(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// One text label of the time axis at its position in plotted points.
struct AxisLabel {
    std::string text;
    double position;
};
// The labels RebuildTimeAxis puts on the time axis for chartTime, in order:
// 361 for 1, 601 for 10, 145 for 60, none for any other value.
std::vector<AxisLabel> TimeAxisLabels(uint16_t chartTime);

// Whether an axis change or a rebuild requested off the UI thread is still
// waiting for the next tick (tests).
bool ChartRequestPending();
