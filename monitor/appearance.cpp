#include "monitor/appearance.h"

// Placeholder: filled in by the module's own work.

void SetBusyAppearance() {  }
void SetStopAppearance() {  }
void SetGoAppearance() {  }
