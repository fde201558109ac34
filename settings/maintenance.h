// Maintenance access (password dialog), help, and the history menu entry.
#pragma once

constexpr const char* HELP_FILE = "rx7300_prgmr.hlp";

void MenuEnableDebug(int menuBar, int menuItem, void* callbackData, int panel);
int PassOkCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PassCancelCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void DisplayHelpTopics(int menuBar, int menuItem, void* callbackData, int panel);
int CentralHelp(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void MenuViewHistory(int menuBar, int menuItem, void* callbackData, int panel);
int BrowseCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ClrBrowseCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int HistoryButtonCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
