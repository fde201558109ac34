// Inside the history module only: the list changes that SendStat,
// SendTextFile and the viewer share. Like every history-list change they run
// on the UI thread only, so no lock guards them: a worker's line reaches the
// list through a call posted to the UI thread.
#pragma once

#include <string_view>

// Capacity rule shared by SendStat and SendTextFile: above 1000 lines the
// oldest one goes, one per call.
void DropOldestLine();

// Appends one label at the end of the list and counts it.
void AppendLine(std::string_view label);

// Makes the newest line the current one (scrolls it into view).
void SelectNewestLine();
