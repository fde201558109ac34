// The maintenance console (maintenance.uir), opened by the history viewer's
// maintenance control HIST_DEBUG, which is usable only once maintenance
// access has been granted. It shows the link's record since the program
// started (link/linkstats.h) and has a raw command line: a typed frame goes
// to the controller through the exchange lock and its reply is shown byte
// for byte (link/rawframe.h).
//
// Raw frames are refused while a run goes: the run's worker owns the line
// between its readings, and a frame slipped in between could change what
// the block does behind the run's back. Every frame sent is written to the
// history with its reply.
//
// Threads: UI thread only.
#pragma once

#include "link/linkstats.h"
#include "link/rawframe.h"

#include <span>
#include <string>

int OpenMaintenanceConsole(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// The Send button, and Enter in the frame field.
int ConsoleSendCB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ConsoleCloseCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int ConsoleTimerCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);

// Handle of the console while it is open, 0 otherwise.
extern int consolePanel;

// The console's three lines about the link, numbers with a decimal point
// whatever the locale.
struct LinkStatisticsLines {
    std::string readings;    // "Readings: 120, failed: 3"
    std::string failures;    // "Failed readings by kind: time-out 2, garbled reply 1, ..."
    std::string replyTimes;  // "Reply times: min 0.4 ms, median 0.6 ms, max 2.1 ms (240 replies)"
};
LinkStatisticsLines FormatLinkStatistics(const LinkStatistics& s);

// What happened to one frame, as one line of text (the history's line
// after its kind).
std::string RawExchangeText(std::span<const unsigned char> frame, const RawReply& reply);
