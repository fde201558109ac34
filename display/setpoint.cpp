#include "display/setpoint.h"

#include "app/messages.h"
#include "app/state.h"
#include "display/unit.h"
#include "history/Histbuf.h"
#include "platform/userint.h"
#include "ui/launchexe.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

void StoreSetpoint(int panel, float v)
{
    programState.setValue = v;
    ShowSetpoint(panel, v);
}

}  // namespace

// Callback of the knob and of the setpoint field: a value turned or typed
// becomes the setpoint. Both controls then show the value stored, so that
// what the window shows is what GO sends (a field showing 23.7 rounded to
// "24" while 23 goes out would not be).
int ChangeKnob(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/)
{
    if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED)
        return 0;
    float v = 0.0f;
    GetCtrlVal(panel, control, v);
    if (std::isnan(v))
        return 0;
    // Leaving the field commits it even when nobody typed: the setpoint it
    // shows stays as it is (a set value of 37.6 read in whole degrees is not
    // floored to 37 by a click into the field and out again).
    if (v == programState.setValue.load()) {
        ShowSetpoint(panel, v);
        return 0;
    }
    if (programState.decimalPoint == 0)
        v = std::floor(v);
    const bool celsius = programState.tempUnit != 0;
    v = std::clamp(v, celsius ? CELSIUS_MIN : FAHRENHEIT_MIN,
                   celsius ? CELSIUS_MAX : FAHRENHEIT_MAX);
    StoreSetpoint(panel, v);
    return 0;
}

// The tenth step is summed in double and stored back as a float, not rounded
// to the tenth: repeated steps keep the float's rounding.
int UpArrowFineTune(int panel, int /*control*/, int event, void* /*callbackData*/,
                    int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    float v = 0.0f;
    GetCtrlVal(panel, MAIN_SETPOINT, v);
    // An empty field (no setpoint) has nothing to step from.
    if (std::isnan(v))
        return 0;
    if (programState.decimalPoint != 0)
        v = static_cast<float>(static_cast<double>(v) + 0.1);
    else
        v = static_cast<float>(std::floor(static_cast<double>(v)) + 1.0);
    const float highest = programState.tempUnit != 0 ? CELSIUS_MAX : FAHRENHEIT_MAX;
    if (v > highest)
        v = highest;
    StoreSetpoint(panel, v);
    return 0;
}

int DnArrowFineTune(int panel, int /*control*/, int event, void* /*callbackData*/,
                    int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    float v = 0.0f;
    GetCtrlVal(panel, MAIN_SETPOINT, v);
    // An empty field (no setpoint) has nothing to step from.
    if (std::isnan(v))
        return 0;
    if (programState.decimalPoint != 0)
        v = static_cast<float>(static_cast<double>(v) - 0.1);
    else
        v = static_cast<float>(std::floor(static_cast<double>(v)) - 1.0);
    const float lowest = programState.tempUnit != 0 ? CELSIUS_MIN : FAHRENHEIT_MIN;
    if (v < lowest)
        v = lowest;
    StoreSetpoint(panel, v);
    return 0;
}

// The column is chosen by the unit, never by the label: "50" is in both.
int Presets(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
            int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    std::string label;
    GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, label);
    for (const PresetEntry& preset : PresetTable(programState.tempUnit)) {
        if (label == preset.label) {
            StoreSetpoint(panel, preset.value);
            return 0;
        }
    }
    NotifyUser("ERROR", "Preset selection unknown error", 1, HIST_ERR);
    return 0;
}
