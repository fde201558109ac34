// What the main window says about the link to the controller: the status
// line (port, device, controller type, state), the "panel on" LED, and the
// look of the set and process displays and gauges: no number and no needle
// before the first reading; after a failed one the last good values stay,
// dimmed, and the status line says since when no reading succeeded.
//
// The state is set by the serial layer (open, errors) and by the readings
// (ShowReading). Threads: UI thread only (a worker's serial error is
// reported there, and its readings are shown there).
#pragma once

#include <string>
#include <string_view>

enum {
    LINK_NOT_OPEN = 0,   // the port could not be opened, or is closed
    LINK_OPEN = 1,       // open, nothing read over it yet
    LINK_CONNECTED = 2,  // the last reading succeeded
    LINK_NO_REPLY = 3,   // the last exchange got no (usable) reply
    LINK_GONE = 4,       // the device went away (unplugged, hung up)
};

// The state that an error of the RS-232 run-time means.
int LinkStateForError(int rs232Error);
// "COM1  /dev/ttyUSB0  TC-7300  connected"; parts that are not known are
// left out (no device, no type yet). `since` ("16:20:04", the time of the
// last good reading) follows a state in which the values shown are stale.
std::string LinkStatusText(int port, std::string_view device, std::string_view controllerType,
                           int state, std::string_view since = {});
const char* LinkStateWord(int state);

int GetLinkState();
// Sets the state; a change shows on screen. Any state but LINK_CONNECTED
// marks the values shown stale (dimmed; they stay), puts the LED out,
// clears the at-setpoint indicator and stops the chart's plotting;
// LINK_CONNECTED, which each good reading sets, shows them fresh, lights
// the LED and lets the chart plot again.
void SetLinkState(int state);
// Start of the main window: nothing read, port not open (displays and
// gauges without a number or a needle, LED out, chart still).
void InitLinkStatus();
// The port the status line names: set where the port is opened, read
// wherever the state changes.
void SetLinkPort(int port);
// Shows the status line again (after the port or the controller type
// changed).
void ShowLinkStatus();
// A note that other modules add at the end of the status line (remote
// control: "remote: 127.0.0.1:50214 in control"); empty for none. Shown at
// once.
void SetLinkStatusNote(std::string_view note);
// Gives the set and process displays their look for what they show now: a
// set value outside the program's range in the warning colour, otherwise
// the colours of the panel file; either dimmed while the values are stale.
void ShowValueLook();
