// How problems reach the operator (beep, history line, modal popup), the
// status overlay across the main window, and the About box. UI thread only.
//
// Texts are UTF-8 (the About box's product line carries a registered sign);
// the status overlay counts characters, not bytes, for its width.
#pragma once

#include <cstdint>
#include <string_view>

void NotifyUser(std::string_view title, std::string_view text, uint8_t log, int kind);
void ShowStatusOverlay(std::string_view text);
void HideStatusOverlay();
void ShowAboutBox();
void MenuAbout(int menuBar, int menuItem, void* callbackData, int panel);
int VersionCB(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int OkAbout(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Handle of the About box while it is open, 0 otherwise (tests read it).
extern int aboutPanel;
