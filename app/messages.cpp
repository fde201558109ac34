#include "app/messages.h"

// Placeholder: filled in by the module's own work.

void NotifyUser(std::string_view /*title*/, std::string_view /*text*/, uint8_t /*log*/, int /*kind*/) {  }
void ShowStatusOverlay(std::string_view /*text*/) {  }
void HideStatusOverlay() {  }
void ShowAboutBox() {  }
void MenuAbout(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {  }
int VersionCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int OkAbout(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
