// Where temperature programs live, and the desktop's dialog to open one.
//
// Threads: UI thread (FileOpenPopup); GetProgramsFolder from any thread.
#pragma once

#include <string>
#include <string_view>

// The folder of program files: "programs" beside the runs folder
// (GetRunsFolder): $XDG_DATA_HOME/rx7300-programmer/programs by default,
// or a folder "programs" next to $RX7300_RUNS_DIR. Made when missing, and
// then given a copy of each example program shipped in the assets folder
// ("assets/programs"). Returns 0 and the path, or a negative file status.
int GetProgramsFolder(std::string& path);

// The platform's file dialog, modal over the active window, for choosing an
// existing file to read; fileTypeList is a filter such as "Temperature
// program (*.rxprog.json)". Returns VAL_EXISTING_FILE_SELECTED with the
// absolute path, or VAL_NO_FILE_SELECTED (cancelled; pathName untouched).
int FileOpenPopup(std::string_view defaultDirectory, std::string_view fileTypeList,
                  std::string_view title, std::string& pathName);
// Test seam: answers the open dialogs without showing them, as
// SetFileSelectHook does for FileSelectPopup. nullptr restores the dialog.
using FileOpenDialogHook = int (*)(std::string_view title, std::string_view defaultDirectory,
                                   std::string& pathName);
void SetFileOpenDialogHookForTest(FileOpenDialogHook hook);
