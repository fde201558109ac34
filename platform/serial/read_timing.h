// Time-out arithmetic of the serial reads and writes, kept apart from the
// system calls so that it can be tested on its own.
//
// A time-out set with SetComTime covers one whole ComRd or ComWrt call: the
// call ends at its deadline with what it has. The system reads replies one
// byte per call, so for it the time-out is a per-byte time-out.
#pragma once

#include <cmath>
#include <limits>

namespace rtserial {

// Longest time-out we accept; anything longer (or NaN) is taken as this.
constexpr double MAX_TIMEOUT_S = 24.0 * 3600.0;

// Time-out as set by the caller, made safe: negative or NaN is 0 (one look
// without waiting), beyond MAX_TIMEOUT_S is MAX_TIMEOUT_S.
inline double ClampTimeout(double seconds)
{
    if (!(seconds > 0.0))
        return 0.0;
    return seconds > MAX_TIMEOUT_S ? MAX_TIMEOUT_S : seconds;
}

inline double Deadline(double startSeconds, double timeoutSeconds)
{
    return startSeconds + ClampTimeout(timeoutSeconds);
}

// Milliseconds to hand to poll() now: the time left until the deadline,
// rounded up so that poll never wakes before it (rounding down would make
// the last millisecond a busy loop of zero-length polls), capped at
// maxSliceMs (a negative cap means no cap); 0 when the deadline has passed.
inline int PollWaitMs(double nowSeconds, double deadlineSeconds, int maxSliceMs)
{
    const double left = deadlineSeconds - nowSeconds;
    if (!(left > 0.0))
        return 0;
    // The small allowance keeps decimal noise (5 ms computed as 5.0000001)
    // from adding a millisecond; a wait still left is never 0.
    double ms = std::ceil(left * 1000.0 - 1e-6);
    if (ms < 1.0)
        ms = 1.0;
    const double cap = maxSliceMs < 0 ? static_cast<double>(std::numeric_limits<int>::max())
                                      : static_cast<double>(maxSliceMs);
    if (ms > cap)
        ms = cap;
    return static_cast<int>(ms);
}

// Time on the wire of `bytes` bytes of 8N1 at `baud`: ten bit times a byte.
inline double WireSeconds(long bytes, long baud)
{
    return baud > 0 ? static_cast<double>(bytes) * 10.0 / static_cast<double>(baud) : 0.0;
}

}  // namespace rtserial
