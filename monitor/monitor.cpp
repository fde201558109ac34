#include "monitor/monitor.h"

// Placeholder: filled in by the module's own work.

int GoCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int MonitorThread(void* /*data*/) { return 0; }
void MonitorThreadCallback(int /*poolHandle*/, int /*functionId*/, unsigned /*event*/, int /*value*/, void* /*callbackData*/) {  }
int LedPro12CB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
void EndMonitoringRun() {  }
bool MonitorWorkerAlive() { return false; }
