#include "display/chart.h"

// Placeholder: filled in by the module's own work.

void ChartTimerTick() {  }
void ApplyChartTime() {  }
bool SetChartTimeBase(uint16_t /*chartTime*/) { return false; }
const char* ChartTimeAxisName(uint16_t /*chartTime*/) { return nullptr; }
void RebuildTimeAxis() {  }
void InitAutoScale(uint8_t /*celsius*/) {  }
void TrackAutoScale() {  }
int AutoScaleCheck(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int ChartLowerVal(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int ChartUpperVal(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
