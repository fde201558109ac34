// The remote-control language: IEEE 488.2 common commands and SCPI-style
// headers, parsed from one program message (a line without its terminator)
// into commands of the command table, and the error numbers and texts the
// replies use.
//
// Pure code: no state, no I/O, no locale (numbers are read and written with
// std::from_chars / std::to_chars). Every function may be called from any
// thread. The parser reads only inside the text it is given and never
// allocates more than a bounded multiple of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Command identifiers. A query and its setting form share one identifier;
// ScpiCommand::query tells them apart.
enum {
    SCPI_NONE = 0,
    SCPI_IDN,             // *IDN?
    SCPI_RST,             // *RST
    SCPI_CLS,             // *CLS
    SCPI_ESE,             // *ESE <n>, *ESE?
    SCPI_ESR,             // *ESR?
    SCPI_SRE,             // *SRE <n>, *SRE?
    SCPI_STB,             // *STB?
    SCPI_OPC,             // *OPC, *OPC?
    SCPI_WAI,             // *WAI
    SCPI_MEAS_TEMP,       // MEASure:TEMPerature?
    SCPI_SOUR_TEMP,       // SOURce:TEMPerature[:SPOint] <v>, ...?
    SCPI_SOUR_TEMP_STAB,  // SOURce:TEMPerature:STABle?
    SCPI_UNIT_TEMP,       // UNIT:TEMPerature CEL|FAR, ...?
    SCPI_INIT,            // INITiate[:IMMediate]
    SCPI_ABOR,            // ABORt
    SCPI_STAT_OPER_COND,  // STATus:OPERation:CONDition?
    SCPI_SYST_ERR,        // SYSTem:ERRor[:NEXT]?
    SCPI_SYST_ERR_COUN,   // SYSTem:ERRor:COUNt?
    SCPI_SYST_VERS,       // SYSTem:VERSion?
    SCPI_SYST_LINK,       // SYSTem:LINK?
    SCPI_SYST_REM,        // SYSTem:REMote
    SCPI_SYST_LOC,        // SYSTem:LOCal
    SCPI_SYST_RWL,        // SYSTem:RWLock
    SCPI_SYST_PASS_CEN,   // SYSTem:PASSword:CENable "<password>"
    SCPI_SYST_PASS_CDIS,  // SYSTem:PASSword[:CDISable]
    SCPI_SYST_PASS_STAT,  // SYSTem:PASSword:CENable:STATe?
    SCPI_PROG_LOAD,       // PROGram:LOAD "<name>"
    SCPI_PROG_NAME,       // PROGram:NAME?
    SCPI_PROG_RUN,        // PROGram:RUN
    SCPI_PROG_PAUS,       // PROGram:PAUSe
    SCPI_PROG_CONT,       // PROGram:CONTinue
    SCPI_PROG_ABOR,       // PROGram:ABORt
    SCPI_PROG_STAT,       // PROGram:STATe?
    SCPI_PROG_STEP,       // PROGram:STEP?
    SCPI_COMMAND_COUNT,
};

// Error numbers (SCPI-99 and IEEE 488.2).
enum {
    SCPI_ERR_COMMAND = -100,
    SCPI_ERR_INVALID_CHARACTER = -101,
    SCPI_ERR_SYNTAX = -102,
    SCPI_ERR_DATA_TYPE = -104,
    SCPI_ERR_PARAMETER_NOT_ALLOWED = -108,
    SCPI_ERR_MISSING_PARAMETER = -109,
    SCPI_ERR_UNDEFINED_HEADER = -113,
    SCPI_ERR_EXECUTION = -200,
    SCPI_ERR_COMMAND_PROTECTED = -203,
    SCPI_ERR_INIT_IGNORED = -213,
    SCPI_ERR_SETTINGS_CONFLICT = -221,
    SCPI_ERR_DATA_OUT_OF_RANGE = -222,
    SCPI_ERR_ILLEGAL_PARAMETER = -224,
    SCPI_ERR_MASS_STORAGE = -250,
    SCPI_ERR_FILE_NOT_FOUND = -256,
    SCPI_ERR_PROGRAM_RUNNING = -284,
    SCPI_ERR_PROGRAM_SYNTAX = -285,
    SCPI_ERR_QUEUE_OVERFLOW = -350,
    SCPI_ERR_INPUT_OVERRUN = -363,
};

// The standard text of an error number ("Data out of range"); "No error"
// for 0, "Error" for a number this table does not hold.
const char* ScpiErrorText(int code);

enum { SCPI_PARAM_NUMBER = 1, SCPI_PARAM_CHARACTER = 2, SCPI_PARAM_STRING = 3 };

struct ScpiParam {
    int kind = 0;
    double number = 0.0;  // SCPI_PARAM_NUMBER
    std::string text;     // the characters (upper-cased) or the string's contents
};

struct ScpiCommand {
    int id = SCPI_NONE;
    bool query = false;
    std::vector<ScpiParam> params;
    // 0, or why the command cannot be run (SCPI_ERR_*); info adds a short
    // reason to the error's text.
    int error = 0;
    const char* info = "";
};

// Longest program message taken; a longer line is refused with -363.
constexpr size_t SCPI_MAX_LINE = 512;
// Commands taken from one line; the rest of a longer chain is refused.
constexpr size_t SCPI_MAX_COMMANDS = 32;

// Splits a program message into its commands (";" between them), resolving
// each SCPI header against the path of the one before it (a header that
// starts with ":" begins at the root; common commands leave the path as it
// is). Mnemonics match their short or long form in any case. A command that
// cannot be parsed or is not in the table comes back with its error set; the
// commands after it are still parsed. An empty line gives no command.
std::vector<ScpiCommand> ParseScpiLine(std::string_view line);

// The header of a command in its long form ("SOURce:TEMPerature[:SPOint]"),
// for tests and the documentation.
const char* ScpiCommandPattern(int id);

// A number as a reply gives it: the shortest text that reads back as the
// same float ("37.5", "-10", "9.91E+37" for NaN, SCPI's "not a number").
std::string ScpiNumber(float v);
// A string reply, in double quotes with inner quotes doubled.
std::string ScpiQuoted(std::string_view text);

// One error-queue entry as SYSTem:ERRor? gives it: -222,"Data out of range;..."
std::string ScpiErrorReply(int code, std::string_view info);

// Whether an address names this machine's loopback (127.0.0.0/8, ::1,
// "localhost").
bool IsLoopbackAddress(std::string_view address);
