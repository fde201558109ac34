// The run viewer: a finished run looked at after STOP. File > Open Run...
// opens it with the newest run files listed; the run that just ended is
// shown at once. Its exports are those of the main chart (PNG, PDF, CSV),
// of the whole run rather than one frame.
//
// Threads: UI thread only (menu callbacks, the viewer's buttons, the end of
// a run).
#pragma once

#include <string>
#include <string_view>

void MenuOpenRun(int menuBar, int menuItem, void* callbackData, int panel);
// Opens the viewer with the run file at path shown (path empty: the run
// that ended last, or only the list). A file that cannot be read or does
// not read as a run is said with the line at fault. Returns 0 or a
// negative status.
int OpenRunViewer(const std::string& path);
// The run that ended last in this session, "" before the first; noted by
// the monitoring run when it ends, since the chart is cleared then.
void NoteEndedRun(std::string_view path);
std::string EndedRunPath();
// Tests: the run file the viewer shows, "" when none.
std::string RunViewerPath();
