// The history file hist.dat: restored into the list at start-up, written
// back at quit, and SendTextFile, which appends any text file as a block.
#include "history/Histbuf.h"
#include "history/history_list.h"

#include "app/state.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/history.h"

int histfile = 0;
int histSaveOnClose = 0;
bool histLoaded = false;
int histUnreadStatus = 0;
std::string histFileName = "hist.dat";

namespace {

// SendTextFile keeps the file layer's line limit of its own.
constexpr int kTextFileLineLimit = 100;

// A label is one line of hist.dat: the file layer ends a line at a CR as at
// an LF, so either inside a label would split it at the next load. Both are
// saved as a blank, as SendStat does with line breaks in texts.
void KeepOnOneLine(std::string& label)
{
    for (char& c : label) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
}

// The one report of a history file that start-up could not read: it is left
// as it is, so this session's lines are not kept. The history module sits
// below the message module, so this is NotifyUser's beep, line and popup
// spelled out.
void ReportUnreadHistory(int status)
{
    const std::string text = std::string(GetFileErrorString(status)) + ". The history file " +
                             histFileName +
                             " could not be read at start-up and was left as it is; this session's "
                             "history was not saved.";
    CVI_Beep();
    SendStat(HIST_ERR, text, 0, 0);
    MessagePopup("ERROR", text);
}

}  // namespace

int ReadHistoryLines(std::string_view fileName, int limit, std::vector<std::string>& lines)
{
    histfile = CVI_OpenFile(fileName, VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_ASCII);
    if (histfile <= 0)
        return 2;
    std::string line;
    // -2 is the end of the file; any other negative result is a read error
    // and ends the reading as well.
    while (ReadLine(histfile, line, limit) >= 0)
        lines.push_back(line);
    histfile = CVI_CloseFile(histfile);
    return 0;
}

int SaveHistoryLines(std::string_view fileName, std::span<const std::string> lines)
{
    std::string tempName;
    std::string target;
    const int handle = OpenReplacementFile(fileName, tempName, target);
    if (handle <= 0) {
        histfile = handle;
        return handle < 0 ? handle : -1;
    }
    histfile = handle;
    int status = 0;
    std::string oneLine;
    for (const std::string& line : lines) {
        std::string_view kept = line;
        if (kept.find('\n') != std::string_view::npos ||
            kept.find('\r') != std::string_view::npos) {
            oneLine = line;
            KeepOnOneLine(oneLine);
            kept = oneLine;
        }
        if (WriteLine(handle, kept, -1) < 0) {
            status = -1;
            break;
        }
    }
    // Only flushed bytes may replace the old file: a crash after the rename
    // must not leave an empty or torn hist.dat.
    if (status == 0 && FlushFile(handle) != 0)
        status = -1;
    histfile = CVI_CloseFile(handle);
    if (status == 0 && histfile < 0)
        status = histfile;
    if (status == 0) {
        const int renamed = CVI_RenameFile(tempName, target);
        if (renamed != 0)
            status = renamed < 0 ? renamed : -1;
    }
    if (status != 0)
        CVI_DeleteFile(tempName);
    return status;
}

int InitHistoryViewer(int saveFlag, int timerFlag)
{
    if (histPanel == 0)
        return 1;
    int status = 0;
    {
        std::vector<std::string> lines;
        // Lines are read whole up to the label limit, so a saved label comes
        // back exactly as it was saved.
        status = ReadHistoryLines(histFileName, HIST_MAX_LINE, lines);
        if (status == 0) {
            for (const std::string& line : lines)
                AppendLine(line);
            SetFileAttrs(histFileName, -1, -1, 1, -1);
        }
        // A file that is there but could not be read (another user's, a
        // FIFO, a device) holds history this run never saw, or is no history
        // file at all: the save must not put this run's lines in its place.
        // Only a missing file (or folder) leaves nothing to keep.
        histUnreadStatus = 0;
        if (status == 2 && histfile != FILE_ERR_NOT_FOUND)
            histUnreadStatus = histfile < 0 ? histfile : FILE_ERR_IO;
        histSaveOnClose = saveFlag;
        histLoaded = true;
    }
    if (timerFlag == 0)
        DisableHistTimer();
    return status;
}

void CloseHistory()
{
    if (histPanel == 0)
        return;
    if (!histLoaded) {
        // Quit came before the history was loaded: the file holds the
        // earlier runs' lines and the list does not. Keep it as it is,
        // rather than deleting it or writing the list over it.
    } else if (histUnreadStatus != 0) {
        ReportUnreadHistory(histUnreadStatus);
    } else if (histSaveOnClose == 1) {
        std::vector<std::string> lines;
        {
            lines.reserve(histCount);
            std::string label;
            for (uint32_t i = 0; i < histCount; ++i) {
                label.clear();
                GetLabelFromIndex(histPanel, HIST_LIST, static_cast<int>(i), label);
                if (label.size() > static_cast<size_t>(HIST_MAX_LINE))
                    label.resize(HIST_MAX_LINE);
                lines.push_back(label);
            }
        }
        // A failed save keeps the previous file; the session's lines go to
        // a copy elsewhere, and quit goes on either way.
        if (const int saved = SaveHistoryLines(histFileName, lines); saved != 0)
            ReportHistoryNotSaved(histFileName, saved, lines);
    } else {
        CVI_DeleteFile(histFileName);
    }
    histLoaded = false;
    histUnreadStatus = 0;
    DisableHistTimer();
    DiscardPanel(histPanel);
}

void SendTextFile(int kind, std::string_view fileName)
{
    DropOldestLine();
    if (kind == HIST_STAT) {
        const int handle = CVI_OpenFile(fileName, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
        if (handle > 0) {
            SetFilePtr(handle, 0, VAL_START_OF_FILE);
            // The block opens with an empty white line; the first file line
            // carries the white colour code, the others none.
            std::string item = "\033fgFFFFFF";
            AppendLine(item);
            std::string line;
            while (ReadLine(handle, line, kTextFileLineLimit) >= 0) {
                item += line;
                AppendLine(item);
                item.clear();
            }
            AppendLine(item);
            CVI_CloseFile(handle);
        }
    }
    SelectNewestLine();
}
