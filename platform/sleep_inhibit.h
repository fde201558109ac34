// Holding off the system's sleep and idle suspend while a run goes:
// logind's Inhibit("sleep:idle", who, why, "block") on the system D-Bus
// (the bus DBUS_SYSTEM_BUS_ADDRESS names, when set). logind hands back a
// file descriptor; the hold lasts while it is open, and goes with the
// process however it ends.
//
// Where there is no system bus or no logind, nothing is held and the
// program goes on without: a failed request is no error of the run's.
//
// Threads: UI thread only (the request is answered through its event loop,
// never waited for).
#pragma once

#include <string_view>

enum {
    SLEEP_NOT_HELD = 0,  // nothing asked, or let go
    SLEEP_ASKED = 1,     // asked, no answer yet
    SLEEP_HELD = 2,      // logind holds off sleep and idle for us
    SLEEP_REFUSED = -1,  // no bus, no logind, or a refusal
};

// Asks for the hold (nothing when it is asked or held already).
void InhibitSleep(std::string_view who, std::string_view why);
// Lets go: the descriptor is closed, or an answer still to come is closed
// as it arrives.
void ReleaseSleepInhibit();
int SleepInhibitState();
