// Celsius/Fahrenheit and precision presentation of the main window. Values
// are never converted. ApplyTemperatureUnit may run on the worker thread.
#pragma once

#include <cstdint>

void ApplyTemperatureUnit(uint8_t celsius);
void ApplyDecimalPoint(uint8_t oneDecimal);
