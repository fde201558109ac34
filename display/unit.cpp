#include "display/unit.h"

// Placeholder: filled in by the module's own work.

void ApplyTemperatureUnit(uint8_t /*celsius*/) {  }
void ApplyDecimalPoint(uint8_t /*oneDecimal*/) {  }
