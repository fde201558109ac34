#include "link/values.h"

// Placeholder: filled in by the module's own work.

bool ParseValueReply(std::span<const unsigned char> /*buf*/, std::string_view /*echo*/, float& /*value*/, uint8_t& /*celsius*/) { return false; }
int ReadControllerValues() { return 0; }
void IdentifyController() {  }
int RetrieveParameters() { return 0; }
