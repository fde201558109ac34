// Export of the main window's strip chart from the File menu: the chart as a
// PNG picture or a PDF page, its points as CSV, and the folder of the run
// data files opened on the desktop.
//
// Threads: UI thread only (menu callbacks). The file dialog starts in the
// folder of the last export of this session, which is also kept in the
// settings store's subkey "Export" (value "Folder") for the next start; the
// program key's own six values are left alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

void MenuExportChartPng(int menuBar, int menuItem, void* callbackData, int panel);
void MenuExportChartPdf(int menuBar, int menuItem, void* callbackData, int panel);
void MenuExportChartCsv(int menuBar, int menuItem, void* callbackData, int panel);
void MenuOpenRunsFolder(int menuBar, int menuItem, void* callbackData, int panel);

// The chart's points as CSV lines (without line ends): a header naming the
// unit, then one line per point with the chart position in seconds, that
// position as elapsed time (h:mm:ss), the set value and the process value.
// Numbers are written with "." whatever the locale; values as the shortest
// text that reads back as the same float. Points are paired by position; a
// position only one trace has leaves the other's column empty.
std::vector<std::string> ChartCsvLines(const std::vector<double>& x,
                                       const std::vector<double>& setValues,
                                       const std::vector<double>& xProcess,
                                       const std::vector<double>& processValues, bool celsius);
// The title line of a PNG or PDF export: "2026-12-15 16:20:05 · 6200-A1 ·
// COM1 (/dev/ttyUSB0) · setpoint 30.0 °C".
std::string ExportTitleLine(std::string_view dateTime, std::string_view controllerType, int port,
                            std::string_view device, float setValue, bool celsius);
// Asks for the file of an export in the dialog that starts where the last
// export went; empty when the operator cancelled.
std::string AskForExportFile(const char* title, const char* filter, const char* extension);
// Writes lines (each with a line end) to path; 0 or a negative file status.
int WriteExportLines(const std::string& path, const std::vector<std::string>& lines);
// Writes the main chart's points to path as CSV; 0 or a negative file status.
int ExportChartCsv(const std::string& path);
// Folder the next export dialog starts in.
std::string LastExportFolder();
// Tests: forgets this session's folder, as a new start would.
void ForgetExportFolderForTest();
