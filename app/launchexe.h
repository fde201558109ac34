// Program entry, start-up with intro, the main window's construction, the
// banner, the intro branch of the main timer and the quit sequence.
// Everything here runs on the UI thread.
#pragma once

#include <cstdint>
#include <string>

// The whole program: start-up, event loop, shutdown. Returns the exit code
// (0, or -1 when the run-time, the main panel or the history panel cannot
// be set up).
int LaunchMain(int argc, char** argv);
// Puts every callback of every module into the run-time's table.
void RegisterAppCallbacks();

// Start-up's reading of the eight fields that start from the settings
// panel's default values, each in its own width.
void TakeSettingsPanelDefaults(int panel);
void BuildMainWindow();
int AppTimer(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int MainCallback(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int QuitCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void MenuQuit(int menuBar, int menuItem, void* callbackData, int panel);
void QuitProgram();
int16_t PlayWaveFile(const char* waveFile, int16_t async, int16_t loop, int16_t useDefault,
                     int16_t interrupt);

// Banner state (tests read it).
extern int bannerText;
extern int bannerTextWidth;
extern int bannerX;
extern std::string bannerLine;

// Lets BuildMainWindow and QuitProgram run again in the same process (tests).
void ResetLaunchState();
