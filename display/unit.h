// Celsius/Fahrenheit and precision presentation of the main window. Values
// are never converted. UI thread only (a run's readings reach it through
// the show step of each reading).
#pragma once

#include <array>
#include <cstdint>

void ApplyTemperatureUnit(uint8_t celsius);
// Precision of the three numeric displays, and readout and step of the
// setpoint field and knob, so that the knob never shows a number GO would
// not send.
void ApplyDecimalPoint(uint8_t oneDecimal);

// The preset buttons from the coldest (15) to the hottest (6), with the label
// text and the value each selects in one unit. Setpoint entry selects by these
// labels.
struct PresetEntry {
    int button;
    const char* label;
    float value;
};
const std::array<PresetEntry, 10>& PresetTable(uint8_t celsius);
