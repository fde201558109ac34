// The program file: a program as human-readable JSON with a schema version,
// one step to a line as this program writes it.
//
//   {
//     "format": "rx7300-program",
//     "version": 1,
//     "name": "Ramp and soak",
//     "unit": "C",
//     "standby": 25,
//     "alarm_aborts": false,
//     "steps": [
//       {"kind": "step", "target": 40},
//       {"kind": "ramp", "target": 80, "rate": 2},
//       {"kind": "soak", "seconds": 1800, "band": 0.5, "wait_stable": true},
//       {"kind": "ramp", "target": 40, "seconds": 600},
//       {"kind": "loop", "first": 2, "last": 4, "times": 3},
//       {"kind": "end", "action": "standby"}
//     ]
//   }
//
// "unit" is "C" or "F"; temperatures, rates (degrees per minute) and bands
// are in it; times are seconds. "standby" (a temperature, or null) and
// "alarm_aborts" may be left out, as may a soak's "band" (0: the
// at-setpoint band) and "wait_stable" (false), and an end's "action"
// ("hold"). A ramp has "rate" or "seconds", not both. Anything else is
// refused: a field this version does not know, a value of the wrong kind, a
// newer schema version, a file that is not a program file. Numbers take a
// point as their decimal mark whatever the desktop's language.
//
// Pure code: text in, text out; the files themselves are read and written
// by the caller.
#pragma once

#include "program/program.h"

#include <string>
#include <string_view>

constexpr const char* PROGRAM_FILE_FORMAT = "rx7300-program";
constexpr int PROGRAM_FILE_VERSION = 1;
// File name ending of program files.
constexpr const char* PROGRAM_FILE_SUFFIX = ".rxprog.json";

enum {
    PROGRAM_FILE_ERR_SYNTAX = -20,   // not JSON
    PROGRAM_FILE_ERR_FOREIGN = -21,  // JSON, but no program file of ours
    PROGRAM_FILE_ERR_VERSION = -22,  // a newer schema
    PROGRAM_FILE_ERR_FIELD = -23,    // a field missing, unknown or of the wrong kind
};

// Reads a program file's text. Returns 0, or a negative result (a
// PROGRAM_FILE_ERR_ or a ValidateProgram result) with a message naming the
// line and the field or step ("line 14, steps[3].rate: a number is needed,
// not a string"; "line 14: Step 3 (ramp): the target 130.0 °C is above the
// highest setpoint, 125.0 °C."). program is changed only on success.
int ParseProgramText(std::string_view text, TempProgram& program, std::string* message);
// The file's text for a program (which need not be valid).
std::string FormatProgramText(const TempProgram& program);
