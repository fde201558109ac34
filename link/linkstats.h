// The link's record since the program started, for the maintenance console:
// how many readings were made, how many failed and why, and how long the
// controller took to reply.
//
// A reading is one SV and PV poll (ReadValues), whoever makes it: the
// monitoring worker, start-up's retrieval, a unit change. A reading cut
// short by the quit is no reading. A reply time runs from the end of a
// command's write to the carriage return of its reply, for every framed
// reply the program reads (readings, identification, setpoint writes); the
// console's raw frames are not counted.
//
// Threads: noted by the thread that makes the exchange (the worker or the
// UI thread); read on any thread. A short lock guards the record; nothing
// waits while it is held.
#pragma once

#include <cstdint>

// Why a reading failed: the first serial error reported during it, or a
// reply that came but could not be used.
enum {
    READ_FAIL_TIMEOUT = 0,  // no (whole) reply within the read time-out
    READ_FAIL_GARBLED,      // stray bytes before "#", or no carriage return in reach
    READ_FAIL_UNUSABLE,     // empty, or without its echo, unit letter or number
    READ_FAIL_GONE,         // the device went away (unplugged, hung up)
    READ_FAIL_OTHER,        // the write failed, the port is not open, any other error
    READ_FAIL_KINDS,
};

struct LinkStatistics {
    int64_t readings = 0;  // failed ones included
    int64_t failed[READ_FAIL_KINDS] = {};
    int64_t replies = 0;  // replies whose time was taken
    // Milliseconds; 0 while no reply has been timed. The median is the
    // middle reply's (the lower one of an even count), to 0.1 ms below
    // 100 ms and to 1 ms up to 3.1 s; above that, the greatest.
    double replyMinMs = 0.0;
    double replyMedianMs = 0.0;
    double replyMaxMs = 0.0;
};

// The kind of failure that a serial error of the RS-232 run-time means.
int ReadingFailureKind(int rs232Error);
// "time-out", "garbled reply", ...
const char* ReadingFailureWord(int kind);

// Around one reading, on the thread that makes it. complete: both values
// were read and parsed. cancelled: the quit cut it short (not counted).
void BeginReadingCount();
void EndReadingCount(bool complete, bool cancelled);
// A serial error reported on this thread; the first one inside a reading
// names that reading's failure.
void NoteSerialError(int rs232Error);
// One reply's time, in seconds.
void NoteReplyTime(double seconds);

LinkStatistics GetLinkStatistics();
// Back to a program's start (tests).
void ResetLinkStatistics();
