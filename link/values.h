// Turning controller replies into values: polling SV/PV, identifying the
// controller, and the start-up retrieval.
//
// A reading is made in two steps: ReadValues does the exchanges and parses
// the replies, touching nothing but the port, except that it hands the set
// value to the UI thread as soon as it is parsed; ShowReading puts the rest
// on screen and into the program state.
//
// Threads: ReadValues runs on the UI thread (start-up retrieval, unit
// change) and on the monitoring worker, never on both at once (the worker
// runs only after a successful retrieval, and the unit change reads only
// when no run goes). ShowReading, IdentifyController and RetrieveParameters
// run on the UI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Set at program start; cleared by the first reading that completes. UI
// thread.
extern bool firstReading;

// Parses an SV or PV reply held in buf (the reply text, possibly followed by
// CR and 0xFF fill; only the characters before the first CR count). echo is
// "01R01=" or "01R00=" and may stand anywhere in the reply (not
// case-sensitive). The unit letter is the first "F" or, when there is none,
// the first "C", either case. The value is the text from position 6 up to
// the letter, read as strtod reads it (leading blanks, a sign; no number
// reads as 0), independent of the user's locale.
// On success stores the value and the unit (1 Celsius, 0 Fahrenheit) and
// returns true. Rejects a reply without its echo or letter, a reply whose
// letter lies before position 6 or more than 11 characters after it, and a
// value that is not a number (NaN). Reads only inside buf.
bool ParseValueReply(std::span<const unsigned char> buf, std::string_view echo, float& value,
                     uint8_t& celsius);

// One poll of the controller, as the read step hands it to the show step.
struct Reading {
    // Values read: 0, 1 (either one) or 2.
    int count = 0;
    bool hasSetValue = false;
    // As read, also outside the unit's range.
    float setValue = 0.0f;
    // The set value's unit: 1 Celsius, 0 Fahrenheit.
    uint8_t celsius = 0;
    bool hasProcessValue = false;
    float processValue = 0.0f;
    // Both exchanges were made and no reply was unusable: the chart's range
    // follows the values.
    bool rangeFollows = false;
};

// The read step: SV then PV, each one exchange under the exchange lock.
// The set value goes to the UI thread (the unit presentation, the set value
// displays, the setpoint) as soon as it is parsed, before the PV exchange;
// a serial error is reported (and waited for) on the way, as
// ReportComError does. Nothing else of it touches the screen.
Reading ReadValues();
// The show step, on the UI thread: the process value, the chart's range
// and the link status.
void ShowReading(const Reading& reading);
// Both steps: reads here, then shows the reading on the UI thread (at once
// there; from another thread posted, without waiting), followed by
// alsoShow(reading) in the same call when given. Returns the count; the
// reading itself in *taken when given.
int ReadControllerValues(Reading* taken = nullptr, void (*alsoShow)(const Reading&) = nullptr);
void IdentifyController();
int RetrieveParameters();
