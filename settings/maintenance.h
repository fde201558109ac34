// Maintenance access (the password dialog, launchexe.uir panel 7), help, and
// the entries that show the history viewer.
//
// The maintenance password is never kept in the clear: the settings store
// holds a salted Argon2id hash of it (libsodium crypto_pwhash_str) under
// MAINTENANCE_KEY / PASSWORD_HASH_VALUE, written by the tool
// rx7300-set-password. With no hash there, no typed text grants access.
//
// Threads: UI thread only.
#pragma once

#include <string_view>

constexpr const char* HELP_FILE = "rx7300_prgmr.hlp";
constexpr const char* MAINTENANCE_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Maintenance";
constexpr const char* PASSWORD_HASH_VALUE = "PasswordHash";
constexpr int MAINTENANCE_PASSWORD_LENGTH = 6;

void MenuEnableDebug(int menuBar, int menuItem, void* callbackData, int panel);
int PassOkCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PassCancelCB(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
void DisplayHelpTopics(int menuBar, int menuItem, void* callbackData, int panel);
int CentralHelp(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
void MenuViewHistory(int menuBar, int menuItem, void* callbackData, int panel);
int BrowseCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ClrBrowseCB(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
// The main window's history button: shows the history viewer.
int HistoryButtonCB(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);

// Whether a maintenance password hash is stored (rx7300-set-password).
bool MaintenancePasswordProvisioned();
// Whether `typed` is the provisioned maintenance password (false when none is
// provisioned or the hash cannot be read).
bool MaintenancePasswordMatches(std::string_view typed);
