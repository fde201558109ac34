#include "history/Histbuf.h"

// Placeholder: filled in by the module's own work.

void SendStat(int /*kind*/, std::string_view /*text*/, int /*value*/, int /*blink*/) {  }
int IsHistErrStat() { return 0; }
void ClearHistErrStat() {  }
int InitHistoryViewer(int /*saveFlag*/, int /*timerFlag*/) { return 0; }
void CloseHistory() {  }
void SendTextFile(int /*kind*/, std::string_view /*fileName*/) {  }
int ShowHistoryPanel() { return 0; }
void DisableHistTimer() {  }
int HideHistory(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int EraseHistory(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int FindInHistory(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int StatusCenterTimer(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int MsgBoxEvents(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
uint32_t histCount{};
uint16_t BLINK_REG{};
int histErrStat{};
int histfile{};
int histSaveOnClose{};
std::string histSearchText{};
uint32_t histSearchPos{};
std::string histFileName{"hist.dat"};
void ResetHistoryState() {  }
