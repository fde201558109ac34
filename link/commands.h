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

// Builds the frame for a command into out; returns its length including the
// carriage return, or 0 for an index without a frame. Locale-independent.
int BuildControllerFrame(int commandIndex, int value, float setValue,
                         uint8_t tempUnit, std::span<char, MAX_FRAME> out);
// 1 when the whole frame was written, else 0 (0 without writing for an index
// without a frame).
int SendControllerCommand(int commandIndex, int value);
