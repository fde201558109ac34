// Celsius/Fahrenheit and precision presentation of the main window. Values
// are never converted. UI thread only (a run's readings reach it through
// the show step of each reading).
#pragma once

#include <array>
#include <cstdint>
#include <string>

void ApplyTemperatureUnit(uint8_t celsius);
// Precision of the three numeric displays, and readout and step of the
// setpoint field and knob, so that the knob never shows a number GO would
// not send.
void ApplyDecimalPoint(uint8_t oneDecimal);

// Whether v lies within the range this program sets in the unit (the
// setpoint entry's limits, -10 to 125 C or 14 to 257 F); NaN does not.
bool InUnitRange(float v, uint8_t celsius);
// v in the unit fromCelsius, in the unit toCelsius (1 Celsius, 0
// Fahrenheit); unchanged when the two are the same.
double ConvertTemperature(double v, uint8_t fromCelsius, uint8_t toCelsius);
// "-10.0 to 125.0 C": that range, for messages and history lines.
std::string UnitRangeText(uint8_t celsius);
// "140.0 C": a value with one decimal and its unit letter, whatever the
// locale.
std::string DegreesText(float v, uint8_t celsius);
// A set value read outside that range is shown as read, and the note under
// the gauges says it lies outside (in place of the scale note) until a set
// value within it is read. The unit presentation keeps to it.
void MarkSetValueOutside(bool outside, uint8_t celsius);
bool SetValueMarkedOutside();
// Shows v as the setpoint in the setpoint field and on the knob; NaN is no
// setpoint at all (an empty field, a knob that points nowhere).
void ShowSetpoint(int panel, float v);

// The preset buttons from the coldest (15) to the hottest (6), with the label
// text and the value each selects in one unit. Setpoint entry selects by these
// labels.
struct PresetEntry {
    int button;
    const char* label;
    float value;
};
const std::array<PresetEntry, 10>& PresetTable(uint8_t celsius);
