#include "link/linkstate.h"

#include "app/state.h"
#include "display/atsetpoint.h"
#include "display/chart.h"
#include "display/unit.h"
#include "monitor/appearance.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

int linkState = LINK_NOT_OPEN;
int linkPort = 0;
std::string statusNote;
// "16:20:04": when the last good reading came; empty before the first.
std::string lastGoodReading;

constexpr int STATE_COLORS[] = {
    0x8B98A5,  // not open
    0x8B98A5,  // open
    0x3FB950,  // connected
    0xE3B341,  // no reply
    0xFF5C5C,  // gone
};

constexpr int OUTSIDE_COLOR = 0xFF5C5C;

// The displays' own colours, as the panel file gives them (read before the
// first change).
int svColor = -1;
int pvColor = -1;

int OwnColor(int control, int& kept)
{
    if (kept < 0)
        GetCtrlAttribute(mainPanel, control, ATTR_TEXT_COLOR, kept);
    return kept;
}

// Halfway to the displays' background: still readable, plainly not live.
int Dimmed(int rgb)
{
    constexpr int BACKGROUND = 0x0D1117;
    int out = 0;
    for (const int shift : {16, 8, 0}) {
        const int c = (rgb >> shift) & 0xFF;
        const int b = (BACKGROUND >> shift) & 0xFF;
        out |= ((c * 9 + b * 11) / 20) << shift;
    }
    return out;
}

bool ValuesStale() { return linkState != LINK_CONNECTED && !lastGoodReading.empty(); }

std::string TimeOfDay()
{
    int hours = 0, minutes = 0, seconds = 0;
    CVI_GetSystemTime(hours, minutes, seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hours, minutes, seconds);
    return buf;
}

// No number on the displays and no needle on the gauges: nothing was read.
void BlankValues()
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (const int control : {MAIN_SV_DISPLAY, MAIN_PV_DISPLAY, MAIN_SV_GAUGE, MAIN_PV_GAUGE})
        SetCtrlVal(mainPanel, control, none);
}

}  // namespace

int LinkStateForError(int rs232Error)
{
    switch (rs232Error) {
    case RS232_ERR_DEVICE_GONE: return LINK_GONE;
    case RS232_ERR_OPEN_FAILED:
    case RS232_ERR_PORT_NOT_OPEN:
    case RS232_ERR_BAD_PORT:
    case RS232_ERR_DEVICE_NOT_FOUND:
    case RS232_ERR_CONFIG_FAILED:
    case RS232_ERR_PORT_IN_USE: return LINK_NOT_OPEN;
    default: return LINK_NO_REPLY;
    }
}

const char* LinkStateWord(int state)
{
    switch (state) {
    case LINK_OPEN: return "open, no reading yet";
    case LINK_CONNECTED: return "connected";
    case LINK_NO_REPLY: return "no reply";
    case LINK_GONE: return "device gone";
    default: return "not open";
    }
}

std::string LinkStatusText(int port, std::string_view device, std::string_view controllerType,
                           int state, std::string_view since)
{
    // The line has room for about seventy characters; a long device path
    // gives up its start, so the link's state at the end stays in sight
    // (and the time since when, when there is one).
    const size_t DEVICE_ROOM = since.empty() || state == LINK_CONNECTED ? 40 : 28;
    std::string text = "COM" + std::to_string(port);
    if (device.size() > DEVICE_ROOM)
        text += "  \u2026" + std::string(device.substr(device.size() - (DEVICE_ROOM - 1)));
    else if (!device.empty())
        text += "  " + std::string(device);
    if (!controllerType.empty())
        text += "  " + std::string(controllerType);
    text += "  \u2014  ";
    text += LinkStateWord(state);
    if (!since.empty() && state != LINK_CONNECTED) {
        text += " since ";
        text += since;
    }
    return text;
}

int GetLinkState() { return linkState; }

void SetLinkPort(int port) { linkPort = port; }

void ShowLinkStatus()
{
    if (mainPanel <= 0)
        return;
    const int state = linkState;
    const int port = linkPort;
    const char* type = programState.controllerType;
    const char* typeEnd = std::find(type, type + sizeof programState.controllerType, '\0');
    const std::string_view typeText(type, static_cast<size_t>(typeEnd - type));
    // A note takes room from the device path, whose end is what names it.
    std::string device = ComPortDevice(port);
    constexpr size_t DEVICE_ROOM_WITH_NOTE = 18;
    if (!statusNote.empty() && device.size() > DEVICE_ROOM_WITH_NOTE)
        device = "\u2026" + device.substr(device.size() - (DEVICE_ROOM_WITH_NOTE - 1));
    std::string text =
        LinkStatusText(port, device, typeText, state,
                       ValuesStale() ? std::string_view(lastGoodReading) : std::string_view());
    if (!statusNote.empty())
        text += "  \u00b7  " + statusNote;
    SetCtrlVal(mainPanel, MAIN_LINK_STATUS, text);
    SetCtrlAttribute(mainPanel, MAIN_LINK_STATUS, ATTR_TEXT_COLOR,
                     STATE_COLORS[state >= 0 && state <= LINK_GONE ? state : 0]);
}

void SetLinkStatusNote(std::string_view note)
{
    if (note == statusNote)
        return;
    statusNote = note;
    ShowLinkStatus();
}

void SetLinkState(int state)
{
    if (state == LINK_CONNECTED)
        lastGoodReading = TimeOfDay();
    const int before = std::exchange(linkState, state);
    // Every reading sets the state: the screen changes only when it does.
    if (state == before)
        return;
    SetChartSampling(state == LINK_CONNECTED);
    if (mainPanel > 0) {
        SetCtrlVal(mainPanel, MAIN_LED, state == LINK_CONNECTED ? 1 : 0);
        if (state != LINK_CONNECTED)
            ClearAtSetpointIndicator();
        // A failed reading leaves the values as they were: shown, but
        // marked as no longer live.
        ShowValueLook();
    }
    ShowLinkStatus();
}

void InitLinkStatus()
{
    linkState = LINK_NOT_OPEN;
    linkPort = programState.comPort;
    lastGoodReading.clear();
    SetChartSampling(false);
    if (mainPanel <= 0)
        return;
    BlankValues();
    SetCtrlVal(mainPanel, MAIN_LED, 0);
    ClearAtSetpointIndicator();
    MarkSetValueOutside(false, programState.tempUnit);
    ShowValueLook();
    ShowLinkStatus();
}

void ShowValueLook()
{
    if (mainPanel <= 0)
        return;
    const bool stale = ValuesStale();
    const int sv = SetValueMarkedOutside() ? OUTSIDE_COLOR : OwnColor(MAIN_SV_DISPLAY, svColor);
    const int pv = OwnColor(MAIN_PV_DISPLAY, pvColor);
    SetCtrlAttribute(mainPanel, MAIN_SV_DISPLAY, ATTR_TEXT_COLOR, stale ? Dimmed(sv) : sv);
    SetCtrlAttribute(mainPanel, MAIN_PV_DISPLAY, ATTR_TEXT_COLOR, stale ? Dimmed(pv) : pv);
    SetGaugesStale(stale);
}
