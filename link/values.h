// Turning controller replies into values: polling SV/PV, identifying the
// controller, and the start-up retrieval.
//
// Threads: ReadControllerValues runs on the UI thread (start-up retrieval)
// and on the monitoring worker, never on both at once (the worker runs only
// after a successful retrieval). IdentifyController and RetrieveParameters
// run on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

// Set at program start; cleared by the first reading that completes.
extern std::atomic<bool> firstReading;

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
bool ParseValueReply(std::span<const unsigned char> buf, std::string_view echo,
                     float& value, uint8_t& celsius);

int ReadControllerValues();
void IdentifyController();
int RetrieveParameters();
