// Remote control over a SCPI socket and the Prometheus metrics endpoint:
// starting and stopping their listeners from the settings, the dialog that
// changes those settings, and what the status line says about them.
//
// Both are off by default. Remote control (default 127.0.0.1:5025) takes at
// most REMOTE_MAX_CLIENTS connections: all may query, one at a time holds
// control (in full mode) and may change the setpoint, the unit, start and
// stop runs. STOP on the panel always works and takes control back. Every
// client that connects or leaves and every remote change is a history line.
//
// Threads: UI thread only. Commands run from the top of the event loop
// (platform/net.h), never inside another callback or a wait.
#pragma once

#include "remote/remote_settings.h"

#include <string>

constexpr int REMOTE_MAX_CLIENTS = 4;
constexpr int METRICS_MAX_CLIENTS = 8;

// Start-up (after the main window is built): the services the stored
// settings ask for. Settings that break a rule (full control off loopback
// without a password) start remote control read-only, with a warning line.
void StartRemoteServices();
// Quit: every connection dropped, listeners closed, any password check
// waited for.
void StopRemoteServices();
// Puts settings in force at once (the dialog's OK; tests). Returns 0, or
// the network run-time's negative status of the listener that could not
// be opened (the other one still runs).
int ApplyRemoteSettings(const RemoteSettings& settings);
const RemoteSettings& RemoteSettingsInForce();

// The ports listened on now (0 when off); the system's choice when the
// settings say port 0 (tests).
int RemoteListeningPort();
int MetricsListeningPort();
// "listening on 127.0.0.1:5025, 1 client, 127.0.0.1:50214 in control".
std::string RemoteStateText();

// File > Remote Control...: the settings dialog of both services.
void MenuRemoteControl(int menuBar, int menuItem, void* callbackData, int panel);
int RemoteOkCB(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int RemoteCancelCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);

// Handle of the dialog while it is open, 0 otherwise (tests).
int RemoteDialogPanel();

// The metrics endpoint's part (metrics_server.cpp).
int StartMetricsService(const RemoteSettings& settings);
void StopMetricsService();
