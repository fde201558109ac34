// Histbuf: the event history. Owns the history list on the viewer panel, its
// status LEDs and blink register, the history file hist.dat and the viewer's
// callbacks.
//
// Threads: SendStat may be called from any thread (the monitoring worker logs
// serial errors). One history lock serialises it with every operation that
// changes the list, histCount or BLINK_REG. The viewer callbacks, the file
// operations and ShowHistoryPanel run on the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
int IsHistErrStat();
void ClearHistErrStat();

int InitHistoryViewer(int saveFlag, int timerFlag);
void CloseHistory();
void SendTextFile(int kind, std::string_view fileName);

int ShowHistoryPanel();
void DisableHistTimer();
int HideHistory(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int EraseHistory(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int FindInHistory(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int StatusCenterTimer(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int MsgBoxEvents(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Module state, readable by tests (take no lock: read only when no other
// thread logs).
extern uint32_t histCount;
extern uint16_t BLINK_REG;
extern int histErrStat;
extern int histfile;
extern int histSaveOnClose;
extern std::string histSearchText;
extern uint32_t histSearchPos;
// Name of the history file (tests may point it elsewhere).
extern std::string histFileName;
// Back to program-load values (tests).
void ResetHistoryState();
