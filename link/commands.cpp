#include "link/commands.h"

// Placeholder: filled in by the module's own work.

int BuildControllerFrame(int, int, float, uint8_t, std::span<char, MAX_FRAME>) { return 0; }
int SendControllerCommand(int /*commandIndex*/, int /*value*/) { return 0; }
