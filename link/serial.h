// The one serial connection to the controller: open, framed write, framed
// read into replyBuffer, and the serial error report.
//
// Threads: the UI thread and the monitoring worker both make exchanges. A
// command and the read of its reply form one exchange; hold the exchange
// lock (LockControllerExchange) around both, and around the reading of
// replyBuffer that follows.
//
// The worker may block inside an exchange on a UI-thread call (a serial
// error report, ReportComError, whose popup waits for the operator). The UI
// thread therefore never blocks on the lock: it takes it through
// LockControllerExchange, which keeps events turning while it waits. An
// exchange on the UI thread never turns user input (no callback can start a
// second exchange inside it). Nothing here touches the screen from the
// worker except through that waited-for report.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

constexpr int REPLY_BUFFER_SIZE = 50;
extern unsigned char replyBuffer[REPLY_BUFFER_SIZE];

int OpenComPort(int port);
int WriteComBytes(std::span<const unsigned char> bytes);
int ReadComReply(int maxCount);
int ReadControllerReply();
void ReportComError(std::string_view title, int errorCode, int log);
// While on, a serial error changes the link status and nothing else: no
// beep, history line or popup. A temperature program turns it on while it
// rides out a lost link unattended (a popup would hold the worker until
// someone came to close it) and logs the loss once itself. Off by default,
// so a GO run reports every error as always. UI thread.
void SetComErrorsQuiet(bool quiet);

// The quit's end of every exchange: the one waiting now (the worker's, which
// a trickling controller could stretch to minutes) and every later one fail
// at once, with no report, until the port is closed or opened again.
// Callable from any thread.
void CancelControllerExchanges();
// Whether exchanges are cancelled that way (a failed reading is then the
// quit's doing, not the controller's).
bool ControllerExchangesCancelled();

// The controller-exchange lock.
std::recursive_mutex& ControllerExchangeMutex();
// Takes the exchange lock. Off the UI thread it simply waits; on the UI
// thread it tries in a loop with short pauses that keep painting, timers
// and calls posted by the worker (its popups) going, so a worker holding
// the lock while it waits for the UI thread can finish.
std::unique_lock<std::recursive_mutex> LockControllerExchange();
