// The main window's strip chart: time base and labels, automatic or fixed
// y-range, blinking and plotting on the main timer, and the settings panel's
// limit callbacks.
//
// Threads: UI thread only. A run's readings reach the range (TrackAutoScale)
// through the show step of a reading, which runs there too, so a range
// change and its time-axis rebuild never interleave with a tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Steps after the intro branch of the main timer: blink, plot, range
// warning, wrap-around.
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
// on and off; on at program load).
void SetChartSampling(bool on);
int AutoScaleCheck(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int ChartLowerVal(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ChartUpperVal(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
// A newly opened settings dialog says again what is wrong with its limits
// (the two limit callbacks say it once per wrong pair).
void ForgetReportedLimits();

// One text label of the time axis at its position in plotted points.
struct AxisLabel {
    std::string text;
    double position;
};
// The labels RebuildTimeAxis puts on the time axis for chartTime, in order:
// 361 for 1, 601 for 10, 145 for 60, none for any other value.
std::vector<AxisLabel> TimeAxisLabels(uint16_t chartTime);
