// Parts of the user-interface run-time that only the tests use: looking
// inside panels, controls and menus, and answering popups and file dialogs
// without showing them.
#pragma once

#include "platform/userint.h"

#include <string>
#include <string_view>
#include <vector>

// Looks a callback name up; nullptr when unknown.
const CallbackEntry* FindCallback(std::string_view name);
// The last panel-file problem in words (which file, which callback name...).
std::string GetLastPanelLoadError();
int GetAxisScalingMode(int panel, int control, int axis, int& mode, double& min, double& max);
int GetNumAxisItems(int panel, int control, int axis, int& count);
int GetAxisItem(int panel, int control, int axis, int index, std::string& label, double& value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int& value);

// Answers the next file dialogs without showing them (tests only): called on
// the UI thread with the dialog's title, folder and proposed name; returns
// what FileSelectPopup returns and fills pathName unless it returns
// VAL_NO_FILE_SELECTED. nullptr restores the real dialog.
using FileSelectHook = int (*)(std::string_view title, std::string_view defaultDirectory,
                               std::string_view defaultFileName, std::string& pathName);
void SetFileSelectHook(FileSelectHook hook);
// Delivers an event to a control's callback as the user would cause it.
// EVENT_KEYPRESS goes through the control (callback first, then the control's
// own handling unless the callback swallowed it); other events go straight to
// the callback, whether or not the control is dimmed.
int FakeCtrlEvent(int panel, int control, int event, int eventData1, int eventData2);
// Invokes a menu item's callback.
int FakeMenuEvent(int menuBar, int menuItem);
// Writes a picture of a panel (and its children) to a PNG file.
int SavePanelImage(int panel, std::string_view pngFile);
// A gauge's or knob's colour ramp as last set, entries sorted by value, and
// its colour above the ramp.
int GetNumericColorRampForTest(int panel, int control, std::vector<ColorMapEntry>& entries,
                               int& hiColor);
// Frees the widgets of discarded panels now. The program frees them when its
// event loop next turns; a loop that loads and discards panels without
// running one (a benchmark) would otherwise hold every panel it made.
void FreeDiscardedPanelsForTest();
