#include "app/registry_settings.h"

// Placeholder: filled in by the module's own work.

void GetRegistrySettings() {  }
void SaveRegistrySettings() {  }
