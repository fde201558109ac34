// The monitoring run: GO/STOP, the polling worker and its end notification.
//
// Threads: GoCB, MonitorThreadCallback, EndMonitoringRun and
// MonitorWorkerAlive run on the UI thread; MonitorThread runs on one worker
// of the default thread pool. monitorState is the worker's stop signal.
// At most one worker runs: a GO press while the previous worker is still
// alive (between STOP and its end notification) is ignored. Quit ends a run
// and waits for its worker.
#pragma once

#include <cstdint>
#include <string>

int GoCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int MonitorThread(void* data);
void MonitorThreadCallback(int poolHandle, int functionId, unsigned event, int value,
                           void* callbackData);
int LedPro12CB(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
// Ends a running run for the quit and waits for its worker while events
// keep turning, with the busy cursor. The exchange in progress is cut short
// (CancelControllerExchanges), so the wait is about a second at most
// (the rest of the worker's pause between readings); the worker's end is
// logged as "Monitoring stopped!". Returns at once when no worker is alive.
void EndMonitoringRun();
// The same without processing events, for when no event loop is left (the
// display went away): waits at most `seconds` for the worker's function to
// return. True when no worker runs any more.
bool EndMonitoringRunWithoutEvents(double seconds);
// Whether a worker is alive (from its start until its end notification ran).
bool MonitorWorkerAlive();
// "Monitoring started, Set Value: 25.0 Process Value: 23.4 celsius", with a
// point for the decimals whatever the user's locale.
std::string MonitoringStartedText(float setValue, float processValue);
// What a GO press without a setpoint to send says (none chosen since a set
// value outside the range was read).
std::string NoSetpointText(float controllerSetValue, uint8_t celsius);
