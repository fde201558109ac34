#include "link/linkstate.h"

#include "app/state.h"
#include "display/atsetpoint.h"
#include "display/chart.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "ui/launchexe.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

int linkState = LINK_NOT_OPEN;
int linkPort = 0;
std::string statusNote;

constexpr int STATE_COLORS[] = {
    0x8B98A5,  // not open
    0x8B98A5,  // open
    0x3FB950,  // connected
    0xE3B341,  // no reply
    0xFF5C5C,  // gone
};

void BlankDisplays()
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    SetCtrlVal(mainPanel, MAIN_SV_DISPLAY, none);
    SetCtrlVal(mainPanel, MAIN_PV_DISPLAY, none);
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
                           int state)
{
    // The line has room for about seventy characters; a long device path
    // gives up its start, so the link's state at the end stays in sight.
    constexpr size_t DEVICE_ROOM = 40;
    std::string text = "COM" + std::to_string(port);
    if (device.size() > DEVICE_ROOM)
        text += "  \u2026" + std::string(device.substr(device.size() - (DEVICE_ROOM - 1)));
    else if (!device.empty())
        text += "  " + std::string(device);
    if (!controllerType.empty())
        text += "  " + std::string(controllerType);
    text += "  \u2014  ";
    text += LinkStateWord(state);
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
    std::string text = LinkStatusText(port, device, typeText, state);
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
    const int before = std::exchange(linkState, state);
    // Every reading sets the state: the screen changes only when it does.
    if (state == before)
        return;
    SetChartSampling(state == LINK_CONNECTED);
    if (mainPanel > 0) {
        if (state == LINK_CONNECTED) {
            SetCtrlVal(mainPanel, MAIN_LED, 1);
        } else {
            BlankDisplays();
            SetCtrlVal(mainPanel, MAIN_LED, 0);
            ClearAtSetpointIndicator();
        }
    }
    ShowLinkStatus();
}

void InitLinkStatus()
{
    linkState = LINK_NOT_OPEN;
    linkPort = programState.comPort;
    SetChartSampling(false);
    if (mainPanel <= 0)
        return;
    BlankDisplays();
    SetCtrlVal(mainPanel, MAIN_LED, 0);
    ClearAtSetpointIndicator();
    ShowLinkStatus();
}
