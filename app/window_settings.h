// The main window's size and maximized state, remembered from one run to the
// next beside the six settings, in a subkey of their own (WINDOW_KEY) so the
// six values of the program's key and the start-up check of their count stay
// as they are: "WIDTH" and "HEIGHT", the size of the window's area on the
// screen in its normal state (pixels of the desktop), and "MAXIMIZED", 1 when
// the window was maximized at quit. They are read whatever the count check
// says; a missing value keeps the panel file's size, and a size no window of
// that panel can have is not taken. The run-time shrinks a window that does
// not fit its screen and moves it onto it, so no stored size puts the window
// off the screen.
//
// UI thread only: read at start-up with the settings, applied before the
// main window is first shown, written at quit with the settings.
#pragma once

constexpr const char* WINDOW_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Window";

void GetWindowSettings();
// Gives the main panel the remembered size and state; before DisplayPanel.
void ApplyWindowSettings(int panel);
// Writes what differs from the store, once the window has been shown; the
// first failed write's status, or 0.
int SaveWindowSettings(int panel);
// Back to nothing remembered (tests).
void ResetWindowSettings();
