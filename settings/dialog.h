// The settings dialog: opening, OK with its ordered application of changes,
// Cancel, and callbacks the panel files bind that do nothing.
#pragma once

int SettingsCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void MenuMsp430(int menuBar, int menuItem, void* callbackData, int panel);
int MSP430OkCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int MSP430Cancel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int AdcComSelect(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Op430OkCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void MenuOp430(int menuBar, int menuItem, void* callbackData, int panel);
int Op430Cancel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
