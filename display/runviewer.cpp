/*
 * Shows a run's data file in the viewer window and exports the run shown. OpenRunViewer reads and
 * parses the file, opens the window, fills it, and only then records the path and samples in
 * shownPath and shownRun, from which ExportShown makes its files. A failure on the way leaves both
 * as they were. The window calls back through Callbacks: a file picked there goes through
 * OpenRunViewer again, an export to ExportShown. NoteEndedRun keeps the run that ended last, which
 * OpenRunViewer takes when it is given no path.
 */
#include "display/runviewer.h"

#include "app/messages.h"
#include "display/chart_export.h"
#include "display/runfile.h"
#include "history/Histbuf.h"
#include "platform/runview.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <charconv>
#include <cmath>

namespace {

// A run line is under 80 characters; a longer one is damage, cut here and
// refused by the parser.
constexpr int LINE_LIMIT = 4096;

std::string endedRun;
int viewerHandle = 0;
std::string shownPath;
RunData shownRun;

std::string Tenth(double value)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return std::string(buf, ec == std::errc() ? end : buf);
}

std::string FileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "2026-12-15 16:20:05" of "2026-12-15T16:20:05.123+01:00".
std::string StartText(const RunData& run)
{
    std::string text = run.started.substr(0, 19);
    if (text.size() > 10)
        text[10] = ' ';
    return text;
}

const char* UnitText(const RunData& run)
{
    return run.samples.empty() || run.samples.back().celsius != 0 ? "\u00B0C" : "\u00B0F";
}

std::string SetpointText(const RunData& run)
{
    if (run.samples.empty())
        return "setpoint not read";
    const float first = run.samples.front().setValue;
    const float last = run.samples.back().setValue;
    std::string text = "setpoint " + Tenth(first) + " " + UnitText(run);
    // The texts are compared, not the floats: 30.01 and 30.04 both read "30.0" and count as no
    // change. Only the first and the last reading are looked at.
    if (Tenth(first) != Tenth(last))
        text += " to " + Tenth(last) + " " + UnitText(run);
    return text;
}

std::string HeaderText(const RunData& run)
{
    return "Started " + StartText(run) + "   \u00B7   COM" + std::to_string(run.port) + " (" +
           run.device + ")   \u00B7   controller " +
           (run.controllerType.empty() ? std::string("unknown") : run.controllerType) +
           "   \u00B7   duration " + RunDuration(run) + "   \u00B7   " +
           std::to_string(run.samples.size()) + " readings   \u00B7   " + SetpointText(run);
}

std::string TitleText(const RunData& run)
{
    std::string line = ExportTitleLine(StartText(run), run.controllerType, run.port, run.device,
                                       run.samples.empty() ? 0.0f : run.samples.back().setValue,
                                       run.samples.empty() || run.samples.back().celsius != 0);
    // The title's setpoint says a change during the run as the header does.
    const size_t at = line.rfind("setpoint ");
    // The last "setpoint " is taken, since the controller or device name before it could hold the
    // word too. From there the line is replaced to its end, so "setpoint 50.0 °C" can become
    // "setpoint 30.0 °C to 50.0 °C".
    if (at != std::string::npos)
        line.replace(at, std::string::npos, SetpointText(run));
    return line + "  \u00B7  duration " + RunDuration(run);
}

int ReadWholeFile(const std::string& path, std::string& text)
{
    const int file = CVI_OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    if (file < 0)
        return file;
    text.clear();
    std::string line;
    int status = 0;
    for (;;) {
        const int n = ReadLine(file, line, LINE_LIMIT);
        if (n == -2)
            break;
        // -2 above is the end of the file; other negative results become FILE_ERR_IO, a status the
        // caller can hand to GetFileErrorString.
        if (n < 0) {
            status = FILE_ERR_IO;
            break;
        }
        // Every line gets a line end, the last one included; the parser drops the empty piece that
        // leaves.
        text += line;
        text += '\n';
    }
    CVI_CloseFile(file);
    return status;
}

void ExportShown(int viewer, int format);

void OpenFromViewer(int /*viewer*/, std::string_view path) { OpenRunViewer(std::string(path)); }

RunViewCallbacks Callbacks()
{
    RunViewCallbacks callbacks;
    callbacks.openFile = OpenFromViewer;
    callbacks.exportTo = ExportShown;
    return callbacks;
}

void ExportShown(int viewer, int format)
{
    if (shownPath.empty() || shownRun.samples.empty()) {
        NotifyUser("NOTHING TO EXPORT",
                   shownPath.empty() ? "No run is shown, so there is nothing to export. Pick a "
                                       "run in the list first."
                                     : "This run has no readings, so there is nothing to export.",
                   0, HIST_INFO);
        return;
    }
    std::string path;
    int status = 0;
    const char* reason = nullptr;
    switch (format) {
    case VAL_RUNVIEW_PNG:
        path = AskForExportFile("Export Run as PNG", "PNG picture (*.png)", "png");
        // An empty path means the dialog was cancelled: reason stays null and nothing is said. The
        // picture branches get a user-interface status, hence GetUILErrorString; the CSV branch
        // gets a file status and uses GetFileErrorString.
        if (!path.empty() && (status = SaveRunViewToFile(viewer, path, format, TitleText(shownRun))) < 0)
            reason = GetUILErrorString(status);
        break;
    case VAL_RUNVIEW_PDF:
        path = AskForExportFile("Export Run as PDF", "PDF document (*.pdf)", "pdf");
        if (!path.empty() && (status = SaveRunViewToFile(viewer, path, format, TitleText(shownRun))) < 0)
            reason = GetUILErrorString(status);
        break;
    case VAL_RUNVIEW_CSV:
        path = AskForExportFile("Export Run Data as CSV", "CSV table (*.csv)", "csv");
        if (!path.empty() && (status = WriteExportLines(path, RunCsvLines(shownRun))) < 0)
            reason = GetFileErrorString(status);
        break;
    default: return;
    }
    if (reason != nullptr)
        NotifyUser("ERROR", "The run could not be exported to " + path + ": " + reason, 1,
                   HIST_WARN);
}

}  // namespace

int OpenRunViewer(const std::string& requested)
{
    // When no path is given and no run has ended yet this is empty, and the window opens with only
    // its list.
    const std::string path = requested.empty() ? endedRun : requested;
    RunData run;
    if (!path.empty()) {
        std::string text, error;
        // Read and parsed before the window is touched, so a bad file leaves the window and the
        // run shown as they are.
        int status = ReadWholeFile(path, text);
        if (status < 0) {
            NotifyUser("ERROR",
                       "The run file " + path + " could not be read: " + GetFileErrorString(status),
                       0, HIST_WARN);
            return status;
        }
        if ((status = ParseRunFile(text, run, error)) < 0) {
            NotifyUser("ERROR", "The file " + path + " is not a run file that can be shown (" +
                                    error + ").",
                       0, HIST_WARN);
            return status;
        }
    }
    std::string folder;
    GetRunsFolder(folder);
    viewerHandle = OpenRunView(Callbacks(), folder);
    if (viewerHandle < 0)
        return viewerHandle;
    if (path.empty())
        return 0;

    RunViewContent content;
    content.windowTitle = "Run Viewer \u2014 " + FileName(path);
    content.header = HeaderText(run);
    content.yAxisName = std::string("Temperature (") + UnitText(run) + ")";
    for (const RunSample& s : run.samples) {
        content.time.push_back(s.localTime);
        content.setValues.push_back(s.setValue);
        content.processValues.push_back(s.processValue);
    }
    const int status = SetRunViewContent(viewerHandle, content, path);
    if (status < 0)
        return status;
    // Set only once the window has the content, so an export matches what is on view. run is moved
    // last, after the header, unit and points have been taken from it.
    shownPath = path;
    shownRun = std::move(run);
    return 0;
}

void MenuOpenRun(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    OpenRunViewer("");
}

void NoteEndedRun(std::string_view path)
{
    endedRun = std::string(path);
    // The path is stored first, and also without a viewer, so a later OpenRunViewer without a path
    // finds it.
    if (RunViewShown() > 0)
        RefreshRunViewList(RunViewShown());
}

std::string EndedRunPath() { return endedRun; }

// shownPath is not cleared when the window closes, so the window is asked first.
std::string RunViewerPath() { return RunViewShown() > 0 ? shownPath : std::string(); }
