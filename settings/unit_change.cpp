#include "settings/unit_change.h"

#include "app/state.h"
#include "display/chart.h"
#include "display/unit.h"
#include "history/Histbuf.h"
#include "link/commands.h"
#include "link/serial.h"
#include "link/values.h"

#include <string>

int ChangeTemperatureUnit(uint8_t toCelsius)
{
    ProgramState& s = programState;
    const uint8_t oldUnit = s.tempUnit.load() != 0 ? 1 : 0;
    const uint8_t celsius = toCelsius != 0 ? 1 : 0;
    if (celsius == oldUnit)
        return UNIT_CHANGE_DONE;
    // A unit change writes the controller's own set value anew in the new
    // unit; without one known, or with one outside the range (it would go
    // out clamped), it would send the block elsewhere or nothing at all.
    if (!InUnitRange(s.controllerSetValue.load(), oldUnit))
        return UNIT_CHANGE_NO_SET_VALUE;
    int replied = 0;
    float written = 0.0f;
    {
        const auto lock = LockControllerExchange();
        written = UnitChangeSetValue(s.controllerSetValue.load(), oldUnit, celsius);
        SendControllerCommand(CMD_SET_UNIT, celsius);
        replied = ReadControllerReply();
    }
    if (replied == 0)
        return UNIT_CHANGE_NO_REPLY;
    s.tempUnit = celsius;
    // The controller now holds this; a GO before the next reading must not
    // send an old-unit number under the new letter.
    s.controllerSetValue = written;
    s.setValue = written;
    // The block's process value is the same temperature in the new unit:
    // until the next reading brings it, the screen and the chart hold no
    // old-unit number under the new letter.
    s.processValue = static_cast<float>(ConvertTemperature(s.processValue, oldUnit, celsius));
    SendStat(HIST_INFO,
             std::string("Global temperature unit change to: ") +
                 (celsius != 0 ? "Celsius" : "Fahrenheit"),
             0, 0);
    ApplyTemperatureUnit(celsius);
    InitAutoScale(celsius);
    // The chart's traces start again in the new unit, so what it shows and
    // exports is in one unit, the one its header names.
    RebuildTimeAxis();
    // The process value on screen is still an old-unit number. A run brings
    // the new ones with its next cycle; otherwise read now.
    if (s.monitorState.load() != 2)
        ReadControllerValues();
    return UNIT_CHANGE_DONE;
}
