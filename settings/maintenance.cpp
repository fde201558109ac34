#include "settings/maintenance.h"

// Placeholder: filled in by the module's own work.

void MenuEnableDebug(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {  }
int PassOkCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int PassCancelCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
void DisplayHelpTopics(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {  }
int CentralHelp(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
void MenuViewHistory(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {  }
int BrowseCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int ClrBrowseCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int HistoryButtonCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
