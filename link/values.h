// Turning controller replies into values: polling SV/PV, identifying the
// controller, and the start-up retrieval.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

extern bool firstReading;

// Parses an SV or PV reply held in buf (the reply text, possibly followed by
// CR and 0xFF fill). echo is "01R01=" or "01R00=". On success stores the
// value and the unit (1 Celsius, 0 Fahrenheit) and returns true. Reads only
// inside buf; rejects a reply whose letter lies before position 6 or more
// than 11 characters after it.
bool ParseValueReply(std::span<const unsigned char> buf, std::string_view echo,
                     float& value, uint8_t& celsius);

int ReadControllerValues();
void IdentifyController();
int RetrieveParameters();
