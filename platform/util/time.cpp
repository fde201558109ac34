// Time and waiting. Timer() is a steady clock, so waits are not disturbed by
// the wall clock being set; dates and times of day come from the local time.
#include "platform/thread/uithread.h"
#include "platform/utility.h"

#include <chrono>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

// Timer() counts from the first use, so the doubles stay small and keep
// their sub-microsecond resolution for the life of the program.
const Clock::time_point& Epoch()
{
    static const Clock::time_point epoch = Clock::now();
    return epoch;
}

}  // namespace

double Timer()
{
    const auto epoch = Epoch();
    return std::chrono::duration<double>(Clock::now() - epoch).count();
}

void SyncWait(double start, double interval)
{
    if (!(interval > 0))
        return;
    rtthread::WaitUntil(start + interval);
}

void Delay(double seconds) { SyncWait(Timer(), seconds); }

int GetSystemDate(int& month, int& day, int& year)
{
    LocalDateTime now;
    if (GetLocalDateTime(now) != 0)
        return -1;
    month = now.month;
    day = now.day;
    year = now.year;
    return 0;
}

int GetLocalDateTime(LocalDateTime& out)
{
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm t{};
    if (localtime_r(&seconds, &t) == nullptr)
        return -1;
    out.year = t.tm_year + 1900;
    out.month = t.tm_mon + 1;
    out.day = t.tm_mday;
    out.hour = t.tm_hour;
    out.minute = t.tm_min;
    out.second = t.tm_sec;
    out.millisecond = static_cast<int>(((ms % 1000) + 1000) % 1000);
    out.utcOffsetMinutes = static_cast<int>(t.tm_gmtoff / 60);
    return 0;
}

int CVI_GetSystemTime(int& hours, int& minutes, int& seconds)
{
    LocalDateTime now;
    if (GetLocalDateTime(now) != 0)
        return -1;
    hours = now.hour;
    minutes = now.minute;
    seconds = now.second;
    return 0;
}
