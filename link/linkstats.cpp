#include "link/linkstats.h"

#include "platform/rs232.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// Reply times are kept as counts per bucket, so a day of readings costs no
// more memory than a minute and the median needs no list of every time:
// 0.1 ms buckets below 100 ms (a reply at 9600 baud takes 15 to 60 ms),
// 1 ms buckets up to 3.1 s (the read time-out is 3 s a byte), one above.
constexpr int FINE_BUCKETS = 1000;
constexpr double FINE_MS = 0.1;
constexpr int COARSE_BUCKETS = 3000;
constexpr double COARSE_START_MS = FINE_BUCKETS * FINE_MS;
constexpr int BUCKETS = FINE_BUCKETS + COARSE_BUCKETS + 1;

struct Record {
    LinkStatistics counts;
    std::array<uint32_t, BUCKETS> buckets{};
};

std::mutex recordMutex;
Record record;

// The reading in progress on this thread, and the first serial error
// reported inside it (0: none).
thread_local bool readingOpen = false;
thread_local int readingError = 0;

// A time a rounding error below a bucket's edge (15 ms read back as
// 14.999999...) belongs to the bucket above.
constexpr double EDGE_SLACK_MS = 1e-6;

int BucketOf(double ms)
{
    if (ms < COARSE_START_MS)
        return std::clamp(static_cast<int>((ms + EDGE_SLACK_MS) / FINE_MS), 0, FINE_BUCKETS - 1);
    const int coarse = static_cast<int>(ms - COARSE_START_MS + EDGE_SLACK_MS);
    return FINE_BUCKETS + std::min(coarse, COARSE_BUCKETS);
}

double BucketMiddle(int bucket)
{
    if (bucket < FINE_BUCKETS)
        return (bucket + 0.5) * FINE_MS;
    return COARSE_START_MS + (bucket - FINE_BUCKETS) + 0.5;
}

double Median(const Record& r)
{
    const int64_t n = r.counts.replies;
    if (n == 0)
        return 0.0;
    const int64_t wanted = (n - 1) / 2;  // the lower middle one
    int64_t seen = 0;
    for (int b = 0; b < BUCKETS; ++b) {
        seen += r.buckets[static_cast<size_t>(b)];
        if (seen > wanted) {
            // The overflow bucket has no middle; the extremes are exact.
            const double middle = b == BUCKETS - 1 ? r.counts.replyMaxMs : BucketMiddle(b);
            return std::clamp(middle, r.counts.replyMinMs, r.counts.replyMaxMs);
        }
    }
    return r.counts.replyMaxMs;
}

}  // namespace

int ReadingFailureKind(int rs232Error)
{
    switch (rs232Error) {
    case RS232_ERR_TIMEOUT: return READ_FAIL_TIMEOUT;
    case RS232_ERR_FRAMING: return READ_FAIL_GARBLED;
    case RS232_ERR_DEVICE_GONE: return READ_FAIL_GONE;
    default: return READ_FAIL_OTHER;
    }
}

const char* ReadingFailureWord(int kind)
{
    switch (kind) {
    case READ_FAIL_TIMEOUT: return "time-out";
    case READ_FAIL_GARBLED: return "garbled reply";
    case READ_FAIL_UNUSABLE: return "unusable reply";
    case READ_FAIL_GONE: return "device gone";
    default: return "other serial error";
    }
}

void BeginReadingCount()
{
    readingOpen = true;
    readingError = 0;
}

void EndReadingCount(bool complete, bool cancelled)
{
    const int error = readingError;
    const bool open = readingOpen;
    readingOpen = false;
    readingError = 0;
    if (!open || cancelled)
        return;
    const std::lock_guard lock(recordMutex);
    ++record.counts.readings;
    if (complete)
        return;
    // No serial error said why: a reply came that could not be used.
    const int kind = error != 0 ? ReadingFailureKind(error) : READ_FAIL_UNUSABLE;
    ++record.counts.failed[kind];
}

void NoteSerialError(int rs232Error)
{
    if (readingOpen && readingError == 0 && rs232Error < 0)
        readingError = rs232Error;
}

void NoteReplyTime(double seconds)
{
    const double ms = std::max(0.0, seconds * 1000.0);
    const std::lock_guard lock(recordMutex);
    LinkStatistics& c = record.counts;
    c.replyMinMs = c.replies == 0 ? ms : std::min(c.replyMinMs, ms);
    c.replyMaxMs = c.replies == 0 ? ms : std::max(c.replyMaxMs, ms);
    ++c.replies;
    ++record.buckets[static_cast<size_t>(BucketOf(ms))];
}

LinkStatistics GetLinkStatistics()
{
    const std::lock_guard lock(recordMutex);
    LinkStatistics s = record.counts;
    s.replyMedianMs = Median(record);
    return s;
}

void ResetLinkStatistics()
{
    const std::lock_guard lock(recordMutex);
    record = Record{};
    readingOpen = false;
    readingError = 0;
}
