// The controller's command set: one function turns a command index into the
// exact frame and writes it.
#pragma once

#include <cstdint>
#include <span>

enum {
    CMD_WRITE_SETPOINT = 1,
    CMD_SET_DECIMAL = 2,
    CMD_SET_UNIT = 3,
    CMD_READ_SV = 6,
    CMD_READ_PV = 7,
    CMD_IDENTIFY = 9,
};
constexpr int MAX_FRAME = 16;

// The set value that a switch of the controller to the unit toCelsius (1
// Celsius, 0 Fahrenheit) writes: v, a set value in the unit fromCelsius,
// converted into the new unit and clamped to that unit's limits. NaN stays
// NaN (no set value known).
float UnitChangeSetValue(float v, uint8_t fromCelsius, uint8_t toCelsius);

// Builds the frame for a command into out; returns its length including the
// carriage return, or 0 for an index without a frame or a value that is not
// a number. Locale-independent.
// v is the value written, in the unit tempUnit: the setpoint for
// CMD_WRITE_SETPOINT; for CMD_SET_UNIT (value 1 Celsius, any other
// Fahrenheit) the controller's set value, which goes out converted by
// UnitChangeSetValue under the new unit's letter.
int BuildControllerFrame(int commandIndex, int value, float v, uint8_t tempUnit,
                         std::span<char, MAX_FRAME> out);
// 1 when the whole frame was written, else 0 (0 without writing for an index
// without a frame). CMD_WRITE_SETPOINT writes setValue; CMD_SET_UNIT writes
// controllerSetValue converted, never setValue, which may hold a choice the
// operator has not sent.
int SendControllerCommand(int commandIndex, int value);
// The setpoint frame of CMD_WRITE_SETPOINT with a value of the caller's own
// (a remote client's, during a run, when setValue is the worker's to
// refresh): v in the unit `celsius` (1 Celsius, 0 Fahrenheit). 1 when the
// whole frame was written. The caller holds the exchange lock and reads
// the reply.
int SendSetpointFrame(float v, uint8_t celsius);
// Setpoint frames written whole since the start (both functions above).
uint64_t SetpointFramesWritten();
