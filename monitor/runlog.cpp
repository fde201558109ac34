#include "monitor/runlog.h"

#include "monitor/recording_alarm.h"
#include "monitor/runlog_writer.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// A name taken by a file of the same second is tried again with a number;
// past this many the folder is not one we should be filling.
constexpr int MAX_ATTEMPTS = 100;

// The file of the run under way. Started, written and ended by one thread
// at a time, handed on with the worker's start and end.
std::unique_ptr<RunFileWriter> runFile;
// The program step the lines name; set on the UI thread, read on the
// worker.
std::atomic<int> runStep{0};
double runStart = 0.0;
// Readings the file did not take, since the first of them (the worker's,
// like runFile): the comment line that marks the gap when lines go in again
// says from when to when, and why.
struct Gap {
    int lines = 0;
    std::string from;
    std::string to;
    std::string cause;
};
Gap gap;
// What StartRunLog could not make (the folder or the file), for its message.
std::string failedPath;
// Read by tests and the UI while the worker writes; a mutex keeps the
// string whole.
std::mutex pathMutex;
std::string runPath;

void AppendInt(std::string& out, long value, int width)
{
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    const int digits = ec == std::errc() ? static_cast<int>(end - buf) : 0;
    if (value < 0)
        out += '-';
    for (int i = digits; i < width; ++i)
        out += '0';
    out.append(buf, static_cast<size_t>(digits));
}

// "2026-12-15T16:20:05", the time's parts joined by `timeSeparator`.
void AppendDateTime(std::string& out, const LocalDateTime& when, char timeSeparator)
{
    AppendInt(out, when.year, 4);
    out += '-';
    AppendInt(out, when.month, 2);
    out += '-';
    AppendInt(out, when.day, 2);
    out += 'T';
    AppendInt(out, when.hour, 2);
    out += timeSeparator;
    AppendInt(out, when.minute, 2);
    out += timeSeparator;
    AppendInt(out, when.second, 2);
}

void AppendFixed(std::string& out, double value, int decimals)
{
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, ec == std::errc() ? end : buf);
}

// The controller sends tenths of a degree, so its 25 reads "25.0" here as
// on its own display; a tenth rounded from a tiny negative number is "0.0".
void AppendTenths(std::string& out, float value)
{
    const size_t start = out.size();
    AppendFixed(out, static_cast<double>(value), 1);
    if (out.compare(start, std::string::npos, "-0.0") == 0)
        out.replace(start, std::string::npos, "0.0");
}

// The controller's type as it came: only printable ASCII goes into the file.
std::string Printable(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\0')
            break;
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return out;
}

void SetPath(const std::string& path)
{
    const std::lock_guard lock(pathMutex);
    runPath = path;
}

}  // namespace

std::string RunFileName(const LocalDateTime& start, int attempt)
{
    // No ':' in a file name: other systems the file is copied to refuse it.
    std::string name = "run-";
    AppendDateTime(name, start, '-');
    if (attempt > 1) {
        name += '-';
        AppendInt(name, attempt, 1);
    }
    return name + ".csv";
}

std::string IsoLocalTime(const LocalDateTime& when)
{
    std::string text;
    AppendDateTime(text, when, ':');
    text += '.';
    AppendInt(text, when.millisecond, 3);
    const int offset = when.utcOffsetMinutes;
    text += offset < 0 ? '-' : '+';
    AppendInt(text, std::abs(offset) / 60, 2);
    text += ':';
    AppendInt(text, std::abs(offset) % 60, 2);
    return text;
}

std::string RunLogHeader(std::string_view controllerType, int port, std::string_view device,
                         const LocalDateTime& start)
{
    std::string text = "# RX7300 run; controller: " + Printable(controllerType) + "; port: COM";
    AppendInt(text, port, 1);
    text += " (" + Printable(device) + "); started: " + IsoLocalTime(start) + "\n";
    text += "time,seconds,set_value,process_value,unit,step";
    return text;
}

std::string RunLogLine(const LocalDateTime& when, double secondsSinceGo, float setValue,
                       float processValue, uint8_t celsius, int programStep)
{
    std::string line = IsoLocalTime(when);
    line += ',';
    AppendFixed(line, secondsSinceGo, 3);
    line += ',';
    AppendTenths(line, setValue);
    line += ',';
    AppendTenths(line, processValue);
    line += ',';
    line += celsius != 0 ? 'C' : 'F';
    line += ',';
    if (programStep > 0)
        AppendInt(line, programStep, 1);
    return line;
}

int StartRunLog(std::string_view controllerType, int port, std::string_view device)
{
    EndRunLog();
    SetPath("");
    ClearRecordingAlarm();
    std::string folder;
    int status = GetRunsFolder(folder);
    failedPath = folder;
    if (status < 0)
        return status;
    LocalDateTime start;
    if (GetLocalDateTime(start) != 0)
        return FILE_ERR_IO;
    runStart = Timer();

    int handle = FILE_ERR_EXISTS;
    std::string path;
    for (int attempt = 1; attempt <= MAX_ATTEMPTS && handle == FILE_ERR_EXISTS; ++attempt) {
        path = folder + "/" + RunFileName(start, attempt);
        handle = CreateNewFile(path);
    }
    failedPath = path;
    if (handle < 0)
        return handle;
    if (WriteLineNow(handle, RunLogHeader(controllerType, port, device, start)) < 0) {
        // An empty file without its header would only be a puzzle in the
        // folder.
        CVI_CloseFile(handle);
        CVI_DeleteFile(path);
        return FILE_ERR_IO;
    }
    SetPath(path);
    runFile = std::make_unique<RunFileWriter>(handle, RunTimeSeams());
    return 0;
}

std::string RunLogFailureText(int status)
{
    return "The data file of this run could not be created (" + GetFileErrorCause(status) + ": " +
           failedPath + "). Monitoring goes on without it.";
}

std::string RunLogGapComment(int lines, std::string_view from, std::string_view to,
                             std::string_view cause)
{
    std::string text = "# not recorded: ";
    AppendInt(text, lines, 1);
    text += lines == 1 ? " reading at " : " readings from ";
    text += from;
    if (lines != 1) {
        text += " to ";
        text += to;
    }
    text += " (";
    text += cause;
    text += ")";
    return text;
}

void LogRunReading(float setValue, float processValue, uint8_t celsius)
{
    if (runFile == nullptr)
        return;
    LocalDateTime now;
    GetLocalDateTime(now);
    const std::string line = RunLogLine(now, Timer() - runStart, setValue, processValue, celsius,
                                        runStep.load());
    // The gap's comment and the reading go in together or not at all.
    const int written = runFile->WriteLine(
        gap.lines == 0 ? line
                       : RunLogGapComment(gap.lines, gap.from, gap.to, gap.cause) + "\n" + line);
    if (written == 0) {
        if (gap.lines > 0) {
            PostRecordingResumed(gap.lines, gap.from, gap.to, RunLogPath());
            gap = Gap();
        }
        return;
    }
    const std::string cause = runFile->Cause();
    if (written == -2) {
        // A failed sync may have lost lines already handed over, and which
        // ones is not known: the file is given up.
        runFile.reset();
        PostRecordingGivenUp(cause, RunLogPath());
        return;
    }
    const std::string when = IsoLocalTime(now);
    if (gap.lines == 0) {
        gap.from = when;
        gap.cause = cause;
        PostRecordingFailed(cause, RunLogPath());
    }
    gap.to = when;
    ++gap.lines;
}

void SetRunLogStep(int step) { runStep = step; }

void EndRunLog()
{
    if (runFile != nullptr && gap.lines > 0)
        PostRecordingEndedInGap(gap.lines, gap.from, gap.to, RunLogPath());
    gap = Gap();
    runFile.reset();
}

std::string RunLogPath()
{
    const std::lock_guard lock(pathMutex);
    return runPath;
}

int SetRunLogRoomForTest(long bytes)
{
    return runFile != nullptr ? SetFileRoomForTest(runFile->Handle(), bytes) : FILE_ERR_BAD_HANDLE;
}
