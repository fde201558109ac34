/*
 * Saves the main window's chart as a picture or a CSV table and opens the folder of the run files.
 * Each export command first calls AskForFile, which proposes a folder and a time-stamped name and
 * remembers the folder chosen; an empty path means cancelled and ends the command quietly.
 * Pictures are then written by the chart control itself, while ExportChartCsv reads both traces
 * back from the control and writes the lines ChartCsvLines makes of them. Negative status codes
 * are failures and reach the operator as text.
 */
#include "display/chart_export.h"

#include "app/messages.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/registry.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace {

constexpr const char* EXPORT_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Export";
constexpr const char* FOLDER_VALUE = "Folder";

std::string lastFolder;  // empty until the first dialog of this session

std::string Number(double value)
{
    char buf[64];
    // Converting to float first gives the shortest text that reads back as the same float: 0.1f
    // prints as 0.1, where as a double it would show 0.10000000149011612. to_chars ignores the
    // locale, so no decimal comma can split a CSV column.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string Elapsed(double seconds)
{
    // Negative times count as zero and the rest is rounded to whole seconds: 3725.4 gives 1:02:05.
    // Hours run on past 24.
    const long long s = seconds < 0 ? 0 : std::llround(seconds);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A file directly under the root gives "/" and not an empty string, which LastExportFolder
    // would take for no folder yet.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// "rx7300-chart-2026-12-15-162501.png": sorts by time and never holds a
// character a file system would refuse.
std::string DefaultFileName(const char* extension)
{
    int month = 0, day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    GetSystemDate(month, day, year);
    CVI_GetSystemTime(hours, minutes, seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "rx7300-chart-%04d-%02d-%02d-%02d%02d%02d.", year, month, day,
                  hours, minutes, seconds);
    return buf + std::string(extension);
}

// Asks for the file; empty when the operator cancelled.
std::string AskForFile(const char* title, const char* filter, const char* extension)
{
    std::string path;
    if (FileSelectPopup(LastExportFolder(), DefaultFileName(extension), filter, title, path) ==
        VAL_NO_FILE_SELECTED)
        return {};
    // Reached only when a file was chosen, so cancelling keeps the earlier folder. The folder is
    // remembered even if the export itself fails afterwards.
    lastFolder = FolderOf(path);
    RegWriteString(REGKEY_HKLM, EXPORT_KEY, FOLDER_VALUE, lastFolder);
    return path;
}

void ReportFailure(const std::string& path, const char* reason)
{
    NotifyUser("ERROR", "The chart could not be exported to " + path + ": " + reason, 1, HIST_WARN);
}

void ExportPicture(int format, const char* title, const char* filter, const char* extension)
{
    const std::string path = AskForFile(title, filter, extension);
    if (path.empty())
        return;
    const int status = SaveChartToFile(mainPanel, MAIN_CHART, path, format);
    if (status < 0)
        ReportFailure(path, GetUILErrorString(status));
}

}  // namespace

std::string LastExportFolder()
{
    // Looks in this order: the folder of this session, the one stored in the registry, the folder
    // of the run files. Whatever is found is kept, so the registry is not read again while
    // lastFolder is filled.
    if (lastFolder.empty()) {
        std::string stored;
        if (RegReadString(REGKEY_HKLM, EXPORT_KEY, FOLDER_VALUE, stored) == 0 && !stored.empty())
            lastFolder = stored;
        else
            GetRunsFolder(lastFolder);
    }
    return lastFolder;
}

// Clears only the copy in memory; a stored folder stays, so the next call reads it back as a fresh
// session would.
void ForgetExportFolderForTest() { lastFolder.clear(); }

std::vector<std::string> ChartCsvLines(const std::vector<double>& x,
                                       const std::vector<double>& setValues,
                                       const std::vector<double>& xProcess,
                                       const std::vector<double>& processValues, bool celsius)
{
    // Only the headings depend on the unit; the values are written as they come.
    const char* unit = celsius ? "\u00B0C" : "\u00B0F";
    std::vector<std::string> lines;
    lines.push_back(std::string("seconds,time,set value (") + unit + "),process value (" + unit +
                    ")");
    // Both traces get a point at every position, so this is a merge of two
    // equal key lists; a map keeps it right for any input.
    std::map<double, std::pair<std::string, std::string>> rows;
    // Stops at the shorter list, so lists of unequal length are not read past their end. A
    // position that occurs twice keeps its last value.
    for (size_t i = 0; i < x.size() && i < setValues.size(); ++i)
        rows[x[i]].first = Number(setValues[i]);
    for (size_t i = 0; i < xProcess.size() && i < processValues.size(); ++i)
        rows[xProcess[i]].second = Number(processValues[i]);
    // The map yields the rows in rising position whatever the input order. A position found in one
    // trace only leaves the other cell empty, as in "5,0:00:05,,23.1".
    for (const auto& [position, values] : rows)
        lines.push_back(Number(position) + "," + Elapsed(position) + "," + values.first + "," +
                        values.second);
    return lines;
}

int ExportChartCsv(const std::string& path)
{
    // Trace 1 is the process value, trace 2 the set value.
    std::vector<double> xPv, pv, xSv, sv;
    int status = GetStripChartTrace(mainPanel, MAIN_CHART, 1, xPv, pv);
    if (status >= 0)
        status = GetStripChartTrace(mainPanel, MAIN_CHART, 2, xSv, sv);
    // The control's own error code is replaced by a file error, because the caller looks the
    // result up with GetFileErrorString.
    if (status < 0)
        return FILE_ERR_BAD_ARGUMENT;
    const std::vector<std::string> lines =
        ChartCsvLines(xSv, sv, xPv, pv, programState.tempUnit.load() != 0);
    // Opened only after both traces have been read and the lines built: opening truncates, so a
    // failure before this point leaves an existing file untouched.
    const int file = CVI_OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
    if (file < 0)
        return file;
    int result = 0;
    for (const std::string& line : lines)
        if (WriteLine(file, line, -1) < 0) {
            result = FILE_ERR_IO;
            break;
        }
    // Written lines may still sit in a buffer, so a full disk may show only here or on closing.
    // Without these two checks a cut-off file would pass for a good one.
    if (result == 0 && FlushFile(file) != 0)
        result = FILE_ERR_IO;
    // Closed after a failed write as well, so the handle is not leaked. The first error is the one
    // returned.
    if (CVI_CloseFile(file) < 0 && result == 0)
        result = FILE_ERR_IO;
    return result;
}

void MenuExportChartPng(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    ExportPicture(VAL_PNG, "Export Chart as PNG", "PNG picture (*.png)", "png");
}

void MenuExportChartPdf(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    ExportPicture(VAL_PDF, "Export Chart as PDF", "PDF document (*.pdf)", "pdf");
}

void MenuExportChartCsv(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    const std::string path = AskForFile("Export Chart Data as CSV", "CSV table (*.csv)", "csv");
    if (path.empty())
        return;
    const int status = ExportChartCsv(path);
    if (status < 0)
        ReportFailure(path, GetFileErrorString(status));
}

void MenuOpenRunsFolder(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    std::string folder;
    // status carries the result of whichever step ran last, so the messages below serve both. The
    // folder is opened only if its path could be found.
    int status = GetRunsFolder(folder);
    if (status >= 0)
        status = OpenFolderOnDesktop(folder);
    // The folder is there but nothing on this desktop opens folders: the
    // path is what the operator needs to find the files another way.
    if (status == FILE_ERR_IO) {
        NotifyUser("WARNING", "No file manager found. The run files are in\n" + folder, 1,
                   HIST_WARN);
        return;
    }
    // The path is added only when it is known; it is empty if GetRunsFolder failed without giving
    // one.
    if (status < 0)
        NotifyUser("ERROR",
                   "The folder of the run files could not be opened: " +
                       std::string(GetFileErrorString(status)) +
                       (folder.empty() ? "" : " (" + folder + ")"),
                   1, HIST_WARN);
}
