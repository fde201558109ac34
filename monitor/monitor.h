// The monitoring run: GO/STOP, the polling worker and its end notification.
// At most one worker runs; quit ends a run and waits for its worker.
#pragma once

int GoCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int MonitorThread(void* data);
void MonitorThreadCallback(int poolHandle, int functionId, unsigned event, int value, void* callbackData);
int LedPro12CB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Ends a running run and waits for its worker while events keep turning
// (quit). Returns at once when no worker is alive.
void EndMonitoringRun();
// Whether a worker is alive (from its start until its end notification ran).
bool MonitorWorkerAlive();
