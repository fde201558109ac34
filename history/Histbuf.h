// Histbuf: the event history. Owns the history list on the viewer panel, its
// status LEDs and blink register, the history file hist.dat and the viewer's
// callbacks.
//
// Threads: SendStat and every operation that changes the list, histCount or
// BLINK_REG run on the UI thread only (a worker's line reaches it as a call
// posted there), so lines never interleave and no lock is needed: a lock
// here could be re-entered by a line logged from inside a popup or a wait.
//
// histCount is this module's own count of the list's lines, kept beside
// every insert and delete.
//
// Labels are byte strings (one byte per character, escape colour codes
// included); nothing here decodes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum {
    HIST_DONE = 1,
    HIST_INFO = 2,
    HIST_WARN = 3,
    HIST_ERR = 4,
    HIST_STAT = 5,
    HIST_RESET = 6,
};
// Longest label (the line is built in a 200-byte buffer with its NUL).
constexpr int HIST_MAX_LINE = 199;

void SendStat(int kind, std::string_view text, int value, int blink);

// Date and time of a history line (month 1-12, day, hour 0-23, minute).
struct HistStamp {
    int month;
    int day;
    int hour;
    int minute;
};
// The label SendStat adds for a kind, text and value; stamp nullptr leaves
// out the date and time. Empty for a kind outside HIST_DONE..HIST_RESET.
// Each CR or LF of the text becomes a blank, so the label stays one line of
// hist.dat; the label is cut at HIST_MAX_LINE bytes.
std::string BuildHistLine(int kind, std::string_view text, int value, const HistStamp* stamp);
int IsHistErrStat();
void ClearHistErrStat();

int InitHistoryViewer(int saveFlag, int timerFlag);
void CloseHistory();
void SendTextFile(int kind, std::string_view fileName);

// The file half of InitHistoryViewer: reads every line of the file (each cut
// at `limit` bytes; LF, CRLF and a lone CR end a line) into `lines`. Returns
// 0 when the file was opened and read, 2 when it cannot be opened; histfile
// then holds the open's negative status, else the close status.
int ReadHistoryLines(std::string_view fileName, int limit, std::vector<std::string>& lines);
// The file half of CloseHistory: replaces the file by one holding `lines`,
// one per line (a CR or LF inside a line written as a blank, so that each
// line reads back as one). A file name that is a symbolic link saves to the
// file it leads to. The lines go to a new temporary file of a unique name
// beside that file, are flushed, and the temporary file takes the old one's
// place and permission bits by a rename, so a failed or interrupted save
// leaves the previous file as it was. Returns 0, or a negative file status
// (the temporary file is removed then).
int SaveHistoryLines(std::string_view fileName, std::span<const std::string> lines);
// The history file's name as a path from the root, for messages.
std::string HistoryFilePath(std::string_view fileName);
// Writes `lines` to a new file in the first of these folders that takes it:
// the runs folder, $XDG_STATE_HOME/rx7300-programmer (or
// ~/.local/state/rx7300-programmer), the temporary folder. Returns 0 and
// the copy's path in `where`, or -1 with each folder and its cause in
// `tried`.
int SaveHistoryFallback(std::span<const std::string> lines, std::string& where, std::string& tried);
// The save of `fileName` failed with `status` (the cause is read at once):
// writes the fallback copy and tells the operator in one popup the cause,
// the path, and where the copy is (or why there is none).
void ReportHistoryNotSaved(std::string_view fileName, int status,
                           std::span<const std::string> lines);

int ShowHistoryPanel();
void DisableHistTimer();
int HideHistory(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int EraseHistory(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int FindInHistory(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int StatusCenterTimer(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int MsgBoxEvents(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);

// Module state, readable by tests (take no lock: read only when no other
// thread logs).
extern uint32_t histCount;
extern uint16_t BLINK_REG;
extern int histErrStat;
extern int histfile;
extern int histSaveOnClose;
// Whether InitHistoryViewer has loaded hist.dat into the list; until then
// CloseHistory leaves the file alone.
extern bool histLoaded;
// The file status of a hist.dat that exists but could not be opened at
// start-up (0 when the load went well or there was no file). CloseHistory
// then leaves the file alone and reports once that the session's history
// was not saved.
extern int histUnreadStatus;
extern std::string histSearchText;
extern uint32_t histSearchPos;
// Name of the history file (tests may point it elsewhere).
extern std::string histFileName;
// Back to program-load values (tests).
void ResetHistoryState();
