#include "display/chart_export.h"

#include "app/messages.h"
#include "app/state.h"
#include "display/runviewer.h"
#include "history/Histbuf.h"
#include "platform/registry.h"
#include "platform/rs232.h"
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
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string Elapsed(double seconds)
{
    const long long s = seconds < 0 ? 0 : std::llround(seconds);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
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

}  // namespace

std::string AskForExportFile(const char* title, const char* filter, const char* extension)
{
    std::string path;
    if (FileSelectPopup(LastExportFolder(), DefaultFileName(extension), filter, title, path) ==
        VAL_NO_FILE_SELECTED)
        return {};
    lastFolder = FolderOf(path);
    RegWriteString(REGKEY_HKLM, EXPORT_KEY, FOLDER_VALUE, lastFolder);
    return path;
}

namespace {

std::string AskForFile(const char* title, const char* filter, const char* extension)
{
    return AskForExportFile(title, filter, extension);
}

void ReportFailure(const std::string& path, const char* reason)
{
    NotifyUser("ERROR", "The chart could not be exported to " + path + ": " + reason, 1, HIST_WARN);
}

bool ChartHasPoints()
{
    std::vector<double> x, y;
    for (const int trace : {1, 2})
        if (GetStripChartTrace(mainPanel, MAIN_CHART, trace, x, y) >= 0 && !x.empty())
            return true;
    return false;
}

// An empty chart is said before any file is asked for: a file with a
// header and no data looks like an export that worked. After STOP, which
// clears the chart, the run that filled it is still in its file: that is
// what the operator wants to export, so the viewer is offered.
bool SayWhenNothingToExport()
{
    if (ChartHasPoints())
        return false;
    const std::string ended = EndedRunPath();
    if (ended.empty()) {
        NotifyUser("NOTHING TO EXPORT",
                   "The chart holds no points, so there is nothing to export. The chart fills "
                   "while a run is going and is cleared when it stops.",
                   0, HIST_INFO);
        return true;
    }
    const int answer = GenericMessagePopup(
        "NOTHING TO EXPORT",
        "The chart was cleared when the run stopped, so it has nothing to export.\n"
        "The run that just ended is kept in its file:\n" + ended +
            "\nOpen it in the run viewer to look at it and export it from there?",
        "Open Run", "Cancel", "", nullptr, 0, 0, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN1,
        VAL_GENERIC_POPUP_BTN2);
    if (answer == VAL_GENERIC_POPUP_BTN1)
        OpenRunViewer(ended);
    return true;
}

std::string MainChartTitle()
{
    int month = 0, day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    GetSystemDate(month, day, year);
    CVI_GetSystemTime(hours, minutes, seconds);
    char when[64];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hours,
                  minutes, seconds);
    const int port = programState.comPort;
    return ExportTitleLine(when, programState.controllerType, port, ComPortDevice(port),
                           programState.setValue.load(), programState.tempUnit.load() != 0);
}

void ExportPicture(int format, const char* title, const char* filter, const char* extension)
{
    if (SayWhenNothingToExport())
        return;
    const std::string path = AskForFile(title, filter, extension);
    if (path.empty())
        return;
    const int status = SaveTitledChartToFile(mainPanel, MAIN_CHART, path, format, MainChartTitle());
    if (status < 0)
        ReportFailure(path, GetUILErrorString(status));
}

}  // namespace

std::string LastExportFolder()
{
    if (lastFolder.empty()) {
        std::string stored;
        if (RegReadString(REGKEY_HKLM, EXPORT_KEY, FOLDER_VALUE, stored) == 0 && !stored.empty())
            lastFolder = stored;
        else
            GetRunsFolder(lastFolder);
    }
    return lastFolder;
}

void ForgetExportFolderForTest() { lastFolder.clear(); }

std::vector<std::string> ChartCsvLines(const std::vector<double>& x,
                                       const std::vector<double>& setValues,
                                       const std::vector<double>& xProcess,
                                       const std::vector<double>& processValues, bool celsius)
{
    const char* unit = celsius ? "\u00B0C" : "\u00B0F";
    std::vector<std::string> lines;
    lines.push_back(std::string("seconds,time,set value (") + unit + "),process value (" + unit +
                    ")");
    // Both traces get a point at every position, so this is a merge of two
    // equal key lists; a map keeps it right for any input.
    std::map<double, std::pair<std::string, std::string>> rows;
    for (size_t i = 0; i < x.size() && i < setValues.size(); ++i)
        rows[x[i]].first = Number(setValues[i]);
    for (size_t i = 0; i < xProcess.size() && i < processValues.size(); ++i)
        rows[xProcess[i]].second = Number(processValues[i]);
    for (const auto& [position, values] : rows)
        lines.push_back(Number(position) + "," + Elapsed(position) + "," + values.first + "," +
                        values.second);
    return lines;
}

std::string ExportTitleLine(std::string_view dateTime, std::string_view controllerType, int port,
                            std::string_view device, float setValue, bool celsius)
{
    std::string controller;
    for (const char c : controllerType) {
        if (c == '\0')
            break;
        controller += c >= 0x20 && c < 0x7F ? c : '?';
    }
    char setpoint[64];
    const auto [end, ec] = std::to_chars(setpoint, setpoint + sizeof setpoint,
                                         static_cast<double>(setValue), std::chars_format::fixed, 1);
    std::string line(dateTime);
    line += "  \u00B7  " + (controller.empty() ? std::string("controller unknown") : controller);
    line += "  \u00B7  COM" + std::to_string(port);
    if (!device.empty())
        line += " (" + std::string(device) + ")";
    line += "  \u00B7  setpoint " + std::string(setpoint, ec == std::errc() ? end : setpoint) +
            (celsius ? " \u00B0C" : " \u00B0F");
    return line;
}

int WriteExportLines(const std::string& path, const std::vector<std::string>& lines)
{
    const int file = CVI_OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
    if (file < 0)
        return file;
    int result = 0;
    for (const std::string& line : lines)
        if (WriteLine(file, line, -1) < 0) {
            result = FILE_ERR_IO;
            break;
        }
    if (result == 0 && FlushFile(file) != 0)
        result = FILE_ERR_IO;
    if (CVI_CloseFile(file) < 0 && result == 0)
        result = FILE_ERR_IO;
    return result;
}

int ExportChartCsv(const std::string& path)
{
    // Trace 1 is the process value, trace 2 the set value.
    std::vector<double> xPv, pv, xSv, sv;
    int status = GetStripChartTrace(mainPanel, MAIN_CHART, 1, xPv, pv);
    if (status >= 0)
        status = GetStripChartTrace(mainPanel, MAIN_CHART, 2, xSv, sv);
    if (status < 0)
        return FILE_ERR_BAD_ARGUMENT;
    return WriteExportLines(path, ChartCsvLines(xSv, sv, xPv, pv, programState.tempUnit.load() != 0));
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
    if (SayWhenNothingToExport())
        return;
    const std::string path = AskForFile("Export Chart Data as CSV", "CSV table (*.csv)", "csv");
    if (path.empty())
        return;
    const int status = ExportChartCsv(path);
    if (status < 0)
        ReportFailure(path, GetFileErrorCause(status).c_str());
}

void MenuOpenRunsFolder(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    std::string folder;
    int status = GetRunsFolder(folder);
    if (status >= 0)
        status = OpenFolderOnDesktop(folder);
    // The folder is there but nothing on this desktop opens folders: the
    // path is what the operator needs to find the files another way.
    if (status == FILE_ERR_NO_OPENER) {
        NotifyUser("WARNING", "No file manager found. The run files are in\n" + folder, 1,
                   HIST_WARN);
        return;
    }
    if (status < 0)
        NotifyUser("ERROR",
                   "The folder of the run files could not be opened: " + GetFileErrorCause(status) +
                       (folder.empty() ? "" : " (" + folder + ")"),
                   1, HIST_WARN);
}
