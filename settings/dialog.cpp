#include "settings/dialog.h"

#include "app/messages.h"
#include "app/state.h"
#include "display/atsetpoint.h"
#include "display/chart.h"
#include "display/unit.h"
#include "history/Histbuf.h"
#include "link/commands.h"
#include "link/serial.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/rs232.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "settings/unit_change.h"
#include "ui/launchexe.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* UIR_FILE = "launchexe.uir";

// The chart-time lines are the axis names of the three time bases.
const char* ChartTimeText(uint16_t minutes)
{
    switch (minutes) {
    case 1: return "10 Seconds/Div (1 Min/Frame)";
    case 10: return "1 Minute/Div (10 Min/Frame)";
    case 60: return "10 Minutes/Div (1 Hour/Frame)";
    default: return nullptr;
    }
}

void LogInfo(const std::string& text) { SendStat(HIST_INFO, text, 0, 0); }

// The open dialog's port choices: the devices its list shows (by item
// value) and the device picked from it for each port number. Nothing reaches
// the store before OK.
std::vector<std::string> listedDevices;
std::map<int, std::string> chosenDevices;

// The device a port will reach after OK: the one picked in this dialog, or
// the one the store maps it to now.
std::string DeviceFor(int port)
{
    const auto it = chosenDevices.find(port);
    return it != chosenDevices.end() ? it->second : ComPortDevice(port);
}

bool DevicePresent(const std::string& device, const std::vector<SerialPortInfo>& present,
                   std::string* description)
{
    for (const SerialPortInfo& p : present) {
        if (p.device == device) {
            if (description != nullptr)
                *description = p.description;
            return true;
        }
    }
    return false;
}

std::string PortInfoText(int port, const std::vector<SerialPortInfo>& present)
{
    const std::string device = DeviceFor(port);
    std::string text = "COM" + std::to_string(port) + " \u2192 " + (device.empty() ? "?" : device);
    std::string description;
    if (!device.empty() && DevicePresent(device, present, &description) && !description.empty())
        text += " (" + description + ")";
    return text;
}

constexpr int PRESENT_COLOUR = MakeColor(0x1A, 0x7F, 0x37);
constexpr int ABSENT_COLOUR = MakeColor(0xCF, 0x22, 0x2E);

// The status stands in a control of its own ahead of the device line: a
// by-id name is long enough to push anything after it out of the dialog.
void ShowPortLine(int panel, int port, const std::vector<SerialPortInfo>& present)
{
    const std::string device = DeviceFor(port);
    const bool found = !device.empty() && DevicePresent(device, present, nullptr);
    SetCtrlVal(panel, SETUP_PORT_STATUS, found ? "present" : "not present");
    SetCtrlAttribute(panel, SETUP_PORT_STATUS, ATTR_TEXT_COLOR,
                     found ? PRESENT_COLOUR : ABSENT_COLOUR);
    SetCtrlVal(panel, SETUP_PORT_INFO, PortInfoText(port, present));
}

// A stored port beyond the ring's COM1..COM16 (hand-edited settings) gets an
// item of its own: a ring that cannot show the value would report its first
// item, and OK would then move the program to COM1 unasked.
void EnsurePortItem(int panel, uint8_t port)
{
    int count = 0;
    GetNumListItems(panel, SETUP_COM_PORT, count);
    for (int index = 0; index < count; ++index) {
        int value = 0;
        if (GetValueFromIndex(panel, SETUP_COM_PORT, index, value) >= 0 && value == port)
            return;
    }
    if (port > 0)
        InsertListItem(panel, SETUP_COM_PORT, -1, "COM" + std::to_string(port), port);
}

void SetPortRing(int panel, uint8_t port)
{
    EnsurePortItem(panel, port);
    SetCtrlVal(panel, SETUP_COM_PORT, port);
}

// Ring items keep their values; their labels name the device each port
// reaches, so that the adapter can be told apart in the open list. The mark
// of presence comes before the device, where a long name cannot hide it.
void LabelPortRing(int panel, const std::vector<SerialPortInfo>& present)
{
    int count = 0;
    GetNumListItems(panel, SETUP_COM_PORT, count);
    for (int index = 0; index < count; ++index) {
        int port = 0;
        if (GetValueFromIndex(panel, SETUP_COM_PORT, index, port) < 0 || port < 1)
            continue;
        const std::string device = DeviceFor(port);
        std::string label = "COM" + std::to_string(port);
        if (!device.empty())
            label += (DevicePresent(device, present, nullptr) ? "  \u25CF " : "  \u25CB ") + device;
        ReplaceListItem(panel, SETUP_COM_PORT, index, label, port);
    }
}

// The list holds every device present, and the device the selected port
// reaches even when the machine does not have it now (an adapter unplugged,
// a port without hardware); that one is selected, so the list always shows
// where the port leads.
void FillPortList(int panel, int port, const std::vector<SerialPortInfo>& present)
{
    ClearListCtrl(panel, SETUP_PORT_LIST);
    listedDevices.clear();
    const std::string current = DeviceFor(port);
    int selected = -1;
    auto add = [&](const std::string& device, const std::string& note) {
        if (device == current)
            selected = static_cast<int>(listedDevices.size());
        const int value = static_cast<int>(listedDevices.size());
        // libserialport describes a built-in port by its own name ("ttyS0").
        const bool plain = note.empty() || device.ends_with("/" + note);
        InsertListItem(panel, SETUP_PORT_LIST, -1, plain ? device : device + "  (" + note + ")",
                       value);
        listedDevices.push_back(device);
    };
    for (const SerialPortInfo& p : present)
        add(p.device, p.description);
    if (selected < 0 && !current.empty())
        add(current, "not present");
    if (selected >= 0)
        SetCtrlIndex(panel, SETUP_PORT_LIST, selected);
}

void ShowPort(int panel, const std::vector<SerialPortInfo>& present)
{
    unsigned char port = 0;
    GetCtrlVal(panel, SETUP_COM_PORT, port);
    ShowPortLine(panel, port, present);
    FillPortList(panel, port, present);
}

void ShowPortInfo(int panel) { ShowPort(panel, ListSerialPorts()); }

// Writes the devices picked in the dialog into the store's port map; true
// when `port` now reaches another device than before.
bool ApplyPortMap(int port)
{
    bool changed = false;
    for (const auto& [number, device] : chosenDevices) {
        if (device == ComPortDevice(number))
            continue;
        const int status = MapComPort(number, device);
        if (status < 0) {
            NotifyUser("ERROR", "The serial port map could not be saved.", 1, HIST_ERR);
            continue;
        }
        LogInfo("Global COM port map change: COM" + std::to_string(number) + " is " + device);
        changed = changed || number == port;
    }
    chosenDevices.clear();
    return changed;
}

int LoadSettingsPanel()
{
    chosenDevices.clear();
    listedDevices.clear();
    ForgetReportedLimits();
    setupPanel = LoadPanel(0, UIR_FILE, MSPPANEL);
    return setupPanel;
}

// Every control shows the setting in force, whichever entry opened the
// dialog: an untouched OK then changes nothing (the panel file's defaults
// would send unit and precision commands and reset the chart).
void FillSettingsPanel(int panel)
{
    const ProgramState& s = programState;
    SetPortRing(panel, s.comPort);
    SetCtrlVal(panel, SETUP_SOUND, s.soundEnabled);
    SetCtrlVal(panel, SETUP_UNIT, s.tempUnit.load());
    SetCtrlVal(panel, SETUP_DECIMAL, s.decimalPoint);
    SetCtrlVal(panel, SETUP_CHART_TIME, s.chartTime);
    const int autoScale = s.autoScale;
    SetCtrlVal(panel, SETUP_AUTOSCALE, autoScale);
    SetCtrlAttribute(panel, SETUP_LOWER, ATTR_DIMMED, autoScale != 0 ? 1 : 0);
    SetCtrlAttribute(panel, SETUP_UPPER, ATTR_DIMMED, autoScale != 0 ? 1 : 0);
    SetCtrlVal(panel, SETUP_HISTORY, s.showHistory);
    SetCtrlVal(panel, SETUP_MAXIMIZE, s.startMaximized);
    SetCtrlVal(panel, SETUP_LOWER, s.chartLower);
    SetCtrlVal(panel, SETUP_UPPER, s.chartUpper);
    // The band is shown in the unit in force; OK takes it back in that unit.
    const uint8_t celsius = s.tempUnit.load() != 0 ? 1 : 0;
    SetCtrlAttribute(panel, SETUP_BAND, ATTR_LABEL_TEXT,
                     celsius != 0 ? "Band \u00b1 (\u00b0C)" : "Band \u00b1 (\u00b0F)");
    // The field takes only what the indicator can use, so that a band
    // typed beyond it shows the band that applies.
    SetCtrlAttribute(panel, SETUP_BAND, ATTR_MIN_VALUE,
                     static_cast<double>(BandInUnit(AT_MIN_BAND_C, celsius)));
    SetCtrlAttribute(panel, SETUP_BAND, ATTR_MAX_VALUE,
                     static_cast<double>(BandInUnit(AT_MAX_BAND_C, celsius)));
    SetCtrlVal(panel, SETUP_BAND, BandInUnit(AtSetpointBandCelsius(), celsius));
    SetCtrlVal(panel, SETUP_HOLD, AtSetpointHoldSeconds());
}

std::string TwoDecimals(float v)
{
    char buf[32];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// Band and hold time: taken over at once (the indicator uses them from the
// next reading) and kept in the store at quit.
void ApplyAtSetpointFields(int panel, uint8_t shownCelsius)
{
    float band = 0.0f;
    int hold = 0;
    GetCtrlVal(panel, SETUP_BAND, band);
    GetCtrlVal(panel, SETUP_HOLD, hold);
    const float bandCelsius = shownCelsius != 0 ? band : band / 1.8f;
    const float oldBand = AtSetpointBandCelsius();
    const int oldHold = AtSetpointHoldSeconds();
    // The field shows two decimals: an untouched field must not count as a
    // change through the Fahrenheit round trip.
    const bool bandUntouched = std::fabs(BandInUnit(oldBand, shownCelsius) - band) < 0.005f;
    if (bandUntouched && hold == oldHold)
        return;
    SetAtSetpointSettings(bandUntouched ? oldBand : bandCelsius, hold);
    if (AtSetpointBandCelsius() != oldBand)
        LogInfo("Global at-setpoint band change to: " + TwoDecimals(AtSetpointBandCelsius()) +
                " C");
    if (AtSetpointHoldSeconds() != oldHold)
        LogInfo("Global at-setpoint hold time change to: " +
                std::to_string(AtSetpointHoldSeconds()) + " s");
}

// Fixed limits are checked as a pair here as well: the limit callbacks only
// see a field that was committed, and fields left untouched can hold an
// empty range (0 and 0 before the first reading).
bool FixedLimitsValid(int panel)
{
    int autoScale = 0;
    GetCtrlVal(panel, SETUP_AUTOSCALE, autoScale);
    if (autoScale != 0)
        return true;
    float lower = 0.0f;
    float upper = 0.0f;
    GetCtrlVal(panel, SETUP_LOWER, lower);
    GetCtrlVal(panel, SETUP_UPPER, upper);
    return upper > lower;
}

std::string UnitNotChangedText(float known, uint8_t celsius)
{
    std::string text = "The temperature unit was not changed: ";
    if (std::isnan(known))
        return text + "the controller's set value is not known yet, and a unit change writes "
                      "it anew in the new unit. Press GO to read the controller, then change "
                      "the unit.";
    return text + "the controller's set value, " + DegreesText(known, celsius) +
           ", lies outside the range this program sets (" + UnitRangeText(celsius) +
           "), and a unit change would write it anew within that range. Choose a setpoint in "
           "range and press GO first.";
}

// Whether OK would have the program talk to another controller: another
// port number, or another device for the one in use.
bool LeadsElsewhere(int panel)
{
    unsigned char port = 0;
    GetCtrlVal(panel, SETUP_COM_PORT, port);
    const int inUse = programState.comPort;
    return port != inUse || DeviceFor(inUse) != ComPortDevice(inUse);
}

// A run is about one controller from its GO to its end: its file's header,
// its chart and its at-setpoint indicator name that one. Until the worker
// has ended, the port stays where the run began.
bool RunGoing() { return programState.monitorState.load() == 2 || MonitorWorkerAlive(); }

// Shows the dialog after the port ring has been set, so the device line
// describes the port that is selected.
void PresentSettingsPanel(int panel)
{
    const std::vector<SerialPortInfo> present = ListSerialPorts();
    LabelPortRing(panel, present);
    ShowPort(panel, present);
    InstallPopup(panel);
}

}  // namespace

std::string PortInfoText(int port) { return PortInfoText(port, ListSerialPorts()); }

int SettingsCB(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
               int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int panel = LoadSettingsPanel();
    FillSettingsPanel(panel);
    PresentSettingsPanel(panel);
    return 0;
}

void MenuMsp430(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    const int panel = LoadSettingsPanel();
    FillSettingsPanel(panel);
    PresentSettingsPanel(panel);
}

int MSP430OkCB(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    ProgramState& s = programState;

    if (s.limitsInvalid != 0 || !FixedLimitsValid(panel)) {
        NotifyUser("Settings", "Please review settings and correct if necessary!", 0, HIST_INFO);
        return 0;
    }
    // The dialog stays open, as for the limits: the operator puts the port
    // back or cancels, and nothing of the rest is applied meanwhile.
    if (RunGoing() && LeadsElsewhere(panel)) {
        NotifyUser("Settings",
                   "The serial port cannot be changed during a monitoring run: the run would go "
                   "on with another controller. Press STOP first, then choose the port.",
                   1, HIST_WARN);
        return 0;
    }

    SetInputMode(panel, VAL_ALL_OBJECTS, 0);
    ProcessSystemEvents();

    unsigned char newPort = 0;
    int newSound = 0;
    unsigned char newUnit = 0;
    int newDecimal = 0;
    unsigned short newChartTime = 0;
    GetCtrlVal(panel, SETUP_COM_PORT, newPort);
    GetCtrlVal(panel, SETUP_SOUND, newSound);
    GetCtrlVal(panel, SETUP_UNIT, newUnit);
    GetCtrlVal(panel, SETUP_DECIMAL, newDecimal);
    GetCtrlVal(panel, SETUP_CHART_TIME, newChartTime);
    int autoScale = 0;
    GetCtrlVal(panel, SETUP_AUTOSCALE, autoScale);
    s.autoScale = autoScale;
    GetCtrlVal(panel, SETUP_LOWER, s.enteredLower);
    GetCtrlVal(panel, SETUP_UPPER, s.enteredUpper);
    GetCtrlVal(panel, SETUP_HISTORY, s.showHistory);
    GetCtrlVal(panel, SETUP_MAXIMIZE, s.startMaximized);
    const uint8_t shownCelsius = s.tempUnit.load() != 0 ? 1 : 0;

    const bool remapped = ApplyPortMap(newPort);
    if (newPort != s.comPort) {
        // A worker must not be half-way through an exchange on the port that
        // is closed under it.
        const auto lock = LockControllerExchange();
        CloseCom(s.comPort);
        s.comPort = newPort;
        LogInfo("Global COM port change to: COM" + std::to_string(newPort));
        OpenComPort(s.comPort);
    } else if (remapped) {
        // Same number, another device: the port is opened anew on it.
        const auto lock = LockControllerExchange();
        CloseCom(s.comPort);
        OpenComPort(s.comPort);
    }

    if (newSound != s.soundEnabled) {
        s.soundEnabled = newSound;
        FollowSoundSwitch(newSound);
        if (newSound == 1) {
            LogInfo("Global sound enable change: ENABLED");
        } else {
            StopPCSound();
            LogInfo("Global sound enable change: DISABLED");
        }
    }

    // The controller has no command for its display precision, so waiting
    // for a reply could only end in a time-out: the precision is the
    // program's own presentation and is applied here.
    if (newDecimal != s.decimalPoint) {
        s.decimalPoint = newDecimal;
        LogInfo("Global decimal point change to: " + std::to_string(s.decimalPoint));
        ApplyDecimalPoint(s.decimalPoint != 0 ? 1 : 0);
    }

    // Without a set value known and in range, the unit's write would send
    // the block elsewhere or nothing at all: the operator is told why.
    if (newUnit != s.tempUnit.load() &&
        ChangeTemperatureUnit(newUnit == 1 ? 1 : 0) == UNIT_CHANGE_NO_SET_VALUE)
        NotifyUser("WARNING", UnitNotChangedText(s.controllerSetValue.load(), shownCelsius), 1,
                   HIST_WARN);

    if (newChartTime != s.chartTime) {
        s.chartTime = newChartTime;
        if (const char* name = ChartTimeText(newChartTime)) {
            SetChartTimeBase(newChartTime);
            LogInfo(std::string("Global chart time change to: ") + name);
            RebuildTimeAxis();
        }
    }

    if (s.autoScale == 0) {
        SetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, s.enteredLower,
                           s.enteredUpper);
        s.chartLower = s.enteredLower;
        s.chartUpper = s.enteredUpper;
        LogInfo("AutoScale is OFF!");
    }

    ApplyAtSetpointFields(panel, shownCelsius);

    if (s.showHistory != 0)
        ShowHistoryPanel();
    else
        HidePanel(histPanel);

    HideStatusOverlay();

    SetInputMode(panel, VAL_ALL_OBJECTS, 1);
    DiscardPanel(panel);
    if (setupPanel == panel)
        setupPanel = 0;
    return 0;
}

int MSP430Cancel(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                 int /*eventData2*/)
{
    if (event == EVENT_COMMIT) {
        DiscardPanel(panel);
        if (setupPanel == panel)
            setupPanel = 0;
    }
    return 0;
}

int AdcComSelect(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                 int /*eventData2*/)
{
    if (event == EVENT_VAL_CHANGED || event == EVENT_COMMIT)
        ShowPortInfo(panel);
    return 0;
}

int PortListCB(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/)
{
    if (event != EVENT_VAL_CHANGED && event != EVENT_COMMIT)
        return 0;
    int index = -1;
    int value = -1;
    if (GetCtrlIndex(panel, SETUP_PORT_LIST, index) < 0 || index < 0 ||
        GetValueFromIndex(panel, SETUP_PORT_LIST, index, value) < 0 || value < 0 ||
        static_cast<size_t>(value) >= listedDevices.size())
        return 0;
    unsigned char port = 0;
    GetCtrlVal(panel, SETUP_COM_PORT, port);
    if (port < 1)
        return 0;
    chosenDevices[port] = listedDevices[static_cast<size_t>(value)];
    const std::vector<SerialPortInfo> present = ListSerialPorts();
    ShowPortLine(panel, port, present);
    LabelPortRing(panel, present);
    return 0;
}

int Op430OkCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
              int /*eventData1*/, int /*eventData2*/)
{
    return 0;
}

void MenuOp430(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {}

int Op430Cancel(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                int /*eventData2*/)
{
    if (event == EVENT_COMMIT)
        DiscardPanel(panel);
    return 0;
}
