// When hist.dat cannot be saved at quit, the session's history is not to go
// with the program: a copy goes to the first folder that takes it, and the
// operator is told why the save failed and where the copy is. On a signal or
// with the display gone the popup's text goes to standard error (the
// run-time answers popups so then), so the copy is named either way.
#include "history/Histbuf.h"

#include "platform/userint.h"
#include "platform/utility.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

// The runs folder holds what the operator keeps of the runs; the state
// folder is where a desktop keeps such things; the temporary folder is there
// when neither is writable.
std::vector<std::string> FallbackFolders()
{
    std::vector<std::string> folders;
    std::string runs;
    if (GetRunsFolder(runs) == 0)
        folders.push_back(runs);
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        folders.push_back(std::string(state) + "/rx7300-programmer");
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/state/rx7300-programmer");
    const char* temp = std::getenv("TMPDIR");
    folders.push_back(temp != nullptr && temp[0] == '/' ? temp : "/tmp");
    return folders;
}

std::string CopyName()
{
    LocalDateTime now;
    GetLocalDateTime(now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d-%02d-%02d", now.year, now.month,
                  now.day, now.hour, now.minute, now.second);
    return std::string("hist-unsaved-") + stamp;
}

// Writes the lines to a new file in `folder`; 0 and its path, or a negative
// status and the system's words for it.
int WriteCopy(const std::string& folder, std::span<const std::string> lines, std::string& path,
              std::string& cause)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string base = folder + "/" + CopyName();
    int handle = FILE_ERR_EXISTS;
    for (int attempt = 1; attempt <= 100 && handle == FILE_ERR_EXISTS; ++attempt) {
        path = base + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".dat";
        handle = CreateNewFile(path);
    }
    if (handle < 0) {
        cause = GetFileErrorCause(handle);
        return handle;
    }
    int status = 0;
    for (const std::string& line : lines) {
        if (WriteLine(handle, line, -1) < 0) {
            status = -1;
            break;
        }
    }
    if (status == 0)
        status = FlushFile(handle);
    if (status != 0)
        cause = GetFileErrorCause(status);
    const int closed = CVI_CloseFile(handle);
    if (status == 0 && closed != 0) {
        status = closed;
        cause = GetFileErrorCause(closed);
    }
    if (status != 0)
        CVI_DeleteFile(path);
    return status;
}

}  // namespace

std::string HistoryFilePath(std::string_view fileName)
{
    std::error_code ec;
    const std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::path(fileName), ec);
    return ec ? std::string(fileName) : path.lexically_normal().string();
}

int SaveHistoryFallback(std::span<const std::string> lines, std::string& where, std::string& tried)
{
    tried.clear();
    for (const std::string& folder : FallbackFolders()) {
        std::string path;
        std::string cause;
        if (WriteCopy(folder, lines, path, cause) == 0) {
            where = path;
            return 0;
        }
        tried += (tried.empty() ? "" : "; ") + folder + ": " + cause;
    }
    return -1;
}

void ReportHistoryNotSaved(std::string_view fileName, int status,
                           std::span<const std::string> lines)
{
    // Read before the copy's own calls leave causes of their own.
    const std::string cause = GetFileErrorCause(status);
    std::string text =
        "The history could not be saved to " + HistoryFilePath(fileName) + " (" + cause + "). ";
    std::string where;
    std::string tried;
    if (SaveHistoryFallback(lines, where, tried) == 0)
        text += "A copy of this session's history was written to " + where + ".";
    else
        text += "No copy could be written either (" + tried + "); this session's history is lost.";
    CVI_Beep();
    MessagePopup("ERROR", text);
}
