// The one serial connection to the controller: open, framed write, framed
// read into replyBuffer, and the serial error report.
//
// Threads: the UI thread and the monitoring worker both make exchanges. A
// command and the read of its reply form one exchange; hold
// ControllerExchange (a recursive lock shared by both threads) around both.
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

// The controller-exchange lock.
std::recursive_mutex& ControllerExchangeMutex();
using ControllerExchange = std::lock_guard<std::recursive_mutex>;
