// The run viewer window of the run-time: a finished run's two traces
// against the wall clock, with zoom (mouse wheel) and pan (drag), a header
// line, the list of the newest run files of a folder, and buttons that hand
// opening and exporting back to the program. The program reads and parses
// the files; this window only shows what it is given.
//
// Threads: UI thread only, like every UI function of the run-time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum { VAL_RUNVIEW_PNG = 1, VAL_RUNVIEW_PDF = 2, VAL_RUNVIEW_CSV = 3 };

// What the program hands the viewer: called on the UI thread from the
// window's list and buttons. openFile gets a run file's path (from the list
// or the window's own open dialog); exportTo one of the VAL_RUNVIEW_ formats.
struct RunViewCallbacks {
    void (*openFile)(int viewer, std::string_view path) = nullptr;
    void (*exportTo)(int viewer, int format) = nullptr;
};

struct RunViewContent {
    std::string windowTitle;
    // The line above the chart: start, port, controller, duration.
    std::string header;
    std::string yAxisName;
    // Seconds since 1970 of the wall clock to show (drawn as UTC, so the
    // caller passes the run's local time and the axis reads as that clock).
    std::vector<double> time;
    std::vector<double> setValues;
    std::vector<double> processValues;
};

// Opens the viewer (or raises the one that is open) and returns its handle,
// a positive number; the window lists the newest run-*.csv files of
// runsFolder, newest first.
int OpenRunView(const RunViewCallbacks& callbacks, std::string_view runsFolder);
// Shows a run; the time axis covers the whole run. selectedPath is marked
// in the list when it is there.
int SetRunViewContent(int viewer, const RunViewContent& content, std::string_view selectedPath);
// Reads the run files of the folder again.
int RefreshRunViewList(int viewer);
// The chart as shown (zoom included) to a PNG picture or a PDF page in print
// colours, with the title line above it. UIE_WRITE_FAILED when the file
// cannot be written.
int SaveRunViewToFile(int viewer, std::string_view path, int format, std::string_view title);
int CloseRunView(int viewer);
// Tests: the shown window's handle, 0 when none; its x range in seconds.
int RunViewShown();
int GetRunViewXRange(int viewer, double& min, double& max);
