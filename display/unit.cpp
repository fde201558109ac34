#include "display/unit.h"

#include "app/state.h"
#include "platform/userint.h"
#include "ui/launchexe.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr std::array<PresetEntry, 10> celsiusPresets{{
    {MAIN_PRESET_15, "-5", -5.0f},
    {MAIN_PRESET_14, "0", 0.0f},
    {MAIN_PRESET_13, "10", 10.0f},
    {MAIN_PRESET_12, "20", 20.0f},
    {MAIN_PRESET_11, "40", 40.0f},
    {MAIN_PRESET_10, "50", 50.0f},
    {MAIN_PRESET_9, "60", 60.0f},
    {MAIN_PRESET_8, "80", 80.0f},
    {MAIN_PRESET_7, "100", 100.0f},
    {MAIN_PRESET_6, "125", 125.0f},
}};

constexpr std::array<PresetEntry, 10> fahrenheitPresets{{
    {MAIN_PRESET_15, "23", 23.0f},
    {MAIN_PRESET_14, "32", 32.0f},
    {MAIN_PRESET_13, "50", 50.0f},
    {MAIN_PRESET_12, "68", 68.0f},
    {MAIN_PRESET_11, "104", 104.0f},
    {MAIN_PRESET_10, "122", 122.0f},
    {MAIN_PRESET_9, "140", 140.0f},
    {MAIN_PRESET_8, "176", 176.0f},
    {MAIN_PRESET_7, "212", 212.0f},
    {MAIN_PRESET_6, "257", 257.0f},
}};

struct UnitPresentation {
    double max;
    double min;
    double rampLow;   // light blue from here
    double rampHigh;  // grey from here; red above
    std::string_view presetTitle;
    std::string_view unitLetter;
    std::string_view yAxisName;
};

const UnitPresentation celsiusLook{CELSIUS_MAX,
                                   CELSIUS_MIN,
                                   0.0,
                                   100.0,
                                   "Preset Setpoints (\u00B0C)",
                                   "C",
                                   "Process Value (\u00B0C)"};
const UnitPresentation fahrenheitLook{
    FAHRENHEIT_MAX,           FAHRENHEIT_MIN, 32.0, 212.0, "Preset Setpoints (\u00B0F)", "F",
    "Process Value (\u00B0F)"};

constexpr int RAMP_HI_COLOR = 0xFF0000;

bool setValueOutside = false;

// The scale note under the gauges, or in its place the note that the set
// value read lies outside the program's range.
void ShowGaugeNotes(uint8_t celsius)
{
    const bool c = celsius != 0;
    SetCtrlAttribute(mainPanel, MAIN_CELSIUS_DECOR, ATTR_VISIBLE, c && !setValueOutside ? 1 : 0);
    SetCtrlAttribute(mainPanel, MAIN_FAHRENHEIT_DECOR, ATTR_VISIBLE,
                     !c && !setValueOutside ? 1 : 0);
    if (setValueOutside)
        SetCtrlVal(mainPanel, MAIN_SV_OUTSIDE,
                   "Set value outside the range this program sets, " + UnitRangeText(celsius));
    SetCtrlAttribute(mainPanel, MAIN_SV_OUTSIDE, ATTR_VISIBLE, setValueOutside ? 1 : 0);
}

// Steps in one-decimal mode, as the main window's layout gives them.
constexpr double SETPOINT_STEP_TENTHS = 0.1;
constexpr double KNOB_STEP_TENTHS = 0.5;

void SetRange(int control, const UnitPresentation& look)
{
    SetCtrlAttribute(mainPanel, control, ATTR_MAX_VALUE, look.max);
    SetCtrlAttribute(mainPanel, control, ATTR_MIN_VALUE, look.min);
}

void SetRamp(int control, const UnitPresentation& look)
{
    const std::array<ColorMapEntry, 2> ramp{{
        {look.rampLow, MakeColor(0, 204, 255)},
        {look.rampHigh, MakeColor(192, 192, 192)},
    }};
    SetNumericColorRamp(mainPanel, control, ramp, RAMP_HI_COLOR, 2, 0);
}

// In whole degrees the operator's entries are whole, but a set value read
// from the controller or carried over by a unit change may have tenths
// (37.6): the field and the knob then show them, since rounded to "38" they
// would show a number GO does not send.
void ShowSetpointIn(int panel, float v, bool oneDecimal)
{
    const bool tenths = oneDecimal || (std::isfinite(v) && v != std::floor(v));
    SetCtrlAttribute(panel, MAIN_SETPOINT, ATTR_PRECISION, tenths ? 1 : 0);
    SetCtrlAttribute(panel, MAIN_KNOB, ATTR_PRECISION, tenths ? 1 : 0);
    SetCtrlVal(panel, MAIN_SETPOINT, v);
    SetCtrlVal(panel, MAIN_KNOB, v);
}

}  // namespace

bool InUnitRange(float v, uint8_t celsius)
{
    return celsius != 0 ? v >= CELSIUS_MIN && v <= CELSIUS_MAX
                        : v >= FAHRENHEIT_MIN && v <= FAHRENHEIT_MAX;
}

double ConvertTemperature(double v, uint8_t fromCelsius, uint8_t toCelsius)
{
    const bool toC = toCelsius != 0;
    if ((fromCelsius != 0) == toC)
        return v;
    return toC ? (v - 32.0) / 1.8 : v * 1.8 + 32.0;
}

std::string DegreesText(float v, uint8_t celsius)
{
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return (ec == std::errc() ? std::string(buf, end) : std::string("?")) +
           (celsius != 0 ? " C" : " F");
}

std::string UnitRangeText(uint8_t celsius)
{
    const float lower = celsius != 0 ? CELSIUS_MIN : FAHRENHEIT_MIN;
    const float upper = celsius != 0 ? CELSIUS_MAX : FAHRENHEIT_MAX;
    std::string text = DegreesText(lower, celsius);
    text.resize(text.size() - 2);  // the unit letter once, at the end
    return text + " to " + DegreesText(upper, celsius);
}

void MarkSetValueOutside(bool outside, uint8_t celsius)
{
    setValueOutside = outside;
    ShowGaugeNotes(celsius);
}

bool SetValueMarkedOutside() { return setValueOutside; }

void ShowSetpoint(int panel, float v) { ShowSetpointIn(panel, v, programState.decimalPoint != 0); }

const std::array<PresetEntry, 10>& PresetTable(uint8_t celsius)
{
    return celsius != 0 ? celsiusPresets : fahrenheitPresets;
}

void ApplyTemperatureUnit(uint8_t celsius)
{
    const bool c = celsius != 0;
    const UnitPresentation& look = c ? celsiusLook : fahrenheitLook;
    const int showC = c ? 1 : 0;
    const int showF = c ? 0 : 1;

    SetCtrlAttribute(mainPanel, MAIN_CELSIUS_ONLY_1, ATTR_VISIBLE, showC);
    SetCtrlAttribute(mainPanel, MAIN_FAHRENHEIT_ONLY_1, ATTR_VISIBLE, showF);
    SetCtrlAttribute(mainPanel, MAIN_CELSIUS_ONLY_2, ATTR_VISIBLE, showC);
    SetCtrlAttribute(mainPanel, MAIN_FAHRENHEIT_ONLY_2, ATTR_VISIBLE, showF);

    SetCtrlVal(mainPanel, MAIN_PRESET_TITLE, look.presetTitle);

    SetCtrlVal(mainPanel, MAIN_UNIT_TEXT_1, look.unitLetter);
    SetCtrlVal(mainPanel, MAIN_UNIT_TEXT_2, look.unitLetter);
    SetCtrlVal(mainPanel, MAIN_UNIT_TEXT_3, look.unitLetter);

    SetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_YNAME, look.yAxisName);

    SetRange(MAIN_SV_GAUGE, look);
    SetRamp(MAIN_SV_GAUGE, look);
    SetRange(MAIN_SV_DISPLAY, look);
    SetRange(MAIN_SETPOINT, look);
    SetRange(MAIN_KNOB, look);
    SetRamp(MAIN_KNOB, look);

    ShowGaugeNotes(celsius);

    SetRange(MAIN_PV_GAUGE, look);
    SetRamp(MAIN_PV_GAUGE, look);
    SetRange(MAIN_PV_DISPLAY, look);

    for (const PresetEntry& preset : PresetTable(celsius))
        SetCtrlAttribute(mainPanel, preset.button, ATTR_LABEL_TEXT, preset.label);

    // The displays show the controller's set value as read; the setpoint
    // field and the knob what GO would send.
    const float sv = programState.controllerSetValue;
    const float pv = programState.processValue;
    SetCtrlVal(mainPanel, MAIN_SV_GAUGE, sv);
    SetCtrlVal(mainPanel, MAIN_SV_DISPLAY, sv);
    ShowSetpoint(mainPanel, programState.setValue);
    SetCtrlVal(mainPanel, MAIN_PV_GAUGE, pv);
    SetCtrlVal(mainPanel, MAIN_PV_DISPLAY, pv);
}

// The knob's readout and steps follow the precision too: in whole degrees
// a half step would read "24" while its floor, 23, is stored and sent, and
// the field's tenth step would never leave the whole degree it floors to.
void ApplyDecimalPoint(uint8_t oneDecimal)
{
    const bool tenths = oneDecimal != 0;
    const int precision = tenths ? 1 : 0;
    SetCtrlAttribute(mainPanel, MAIN_PV_DISPLAY, ATTR_PRECISION, precision);
    SetCtrlAttribute(mainPanel, MAIN_SV_DISPLAY, ATTR_PRECISION, precision);
    SetCtrlAttribute(mainPanel, MAIN_SETPOINT, ATTR_PRECISION, precision);
    SetCtrlAttribute(mainPanel, MAIN_SETPOINT, ATTR_INCREMENT, tenths ? SETPOINT_STEP_TENTHS : 1.0);
    SetCtrlAttribute(mainPanel, MAIN_KNOB, ATTR_PRECISION, precision);
    SetCtrlAttribute(mainPanel, MAIN_KNOB, ATTR_INCREMENT, tenths ? KNOB_STEP_TENTHS : 1.0);
    ShowSetpointIn(mainPanel, programState.setValue, tenths);
}
