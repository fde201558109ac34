#include "settings/dialog.h"

// Placeholder: filled in by the module's own work.

int SettingsCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
void MenuMsp430(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {  }
int MSP430OkCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int MSP430Cancel(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int AdcComSelect(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int Op430OkCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
void MenuOp430(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {  }
int Op430Cancel(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
