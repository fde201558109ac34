// The main window's strip chart: time base and labels, automatic or fixed
// y-range, blinking and plotting on the main timer, and the settings panel's
// limit callbacks.
//
// Threads: everything runs on the UI thread except TrackAutoScale, which the
// monitoring worker calls each reading; its chart rebuild is carried to the
// UI thread so that it never interleaves with a timer tick.
#pragma once

#include <cstdint>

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
int AutoScaleCheck(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ChartLowerVal(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ChartUpperVal(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
