// The controller's switch to the other temperature unit, as the settings
// dialog's OK and a remote client's UNIT:TEMPerature make it: the
// controller's own set value (as last read) written anew in the new unit
// and taken over as the program's set value, the process value on screen
// converted, the unit line logged, the presentation, the chart's range and
// its traces started again in the new unit, and (outside a run) a reading
// right after so the displays show the controller's own numbers.
//
// Threads: UI thread. The exchange holds the controller-exchange lock, so it
// never meets a running worker's polling on the port.
#pragma once

#include <cstdint>

enum {
    UNIT_CHANGE_DONE = 0,
    // The controller's set value is not known, or lies outside the range
    // this program sets: the new unit's write would send the block elsewhere
    // (clamped) or nowhere. Nothing was sent.
    UNIT_CHANGE_NO_SET_VALUE = -1,
    // The controller did not answer the unit's frame; nothing changed here.
    UNIT_CHANGE_NO_REPLY = -2,
};

// toCelsius: 1 Celsius, 0 Fahrenheit. UNIT_CHANGE_DONE at once, without an
// exchange, when the controller already runs in that unit.
int ChangeTemperatureUnit(uint8_t toCelsius);
