// Inside the history module only: the one history lock and the pieces that
// run with it held.
//
// Lock rule: SendStat may hold the lock on the monitoring worker, where every
// list and LED call is posted to the UI thread and returns at once. Nothing
// that blocks on the UI thread (popups, read-backs from the worker) is called
// with the lock held, and no popup or event loop runs under it on the UI
// thread either: a callback inside it could log and wait for the lock.
#pragma once

#include <mutex>
#include <string_view>

std::mutex& HistoryLock();

// SendStat with the lock already held (EraseHistory logs its notice inside
// the same locked step as the clear, so no other line slips in between).
void SendStatLocked(int kind, std::string_view text, int value, int blink);

// Capacity rule shared by SendStat and SendTextFile: above 1000 lines the
// oldest one goes, one per call. Lock held.
void DropOldestLineLocked();

// Appends one label at the end of the list and counts it. Lock held.
void AppendLineLocked(std::string_view label);

// Makes the newest line the current one (scrolls it into view). Lock held.
void SelectNewestLineLocked();
