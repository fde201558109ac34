// Faults: what a test asks the controller to do wrong, and how they bend
// the next replies.

#include "sim/sim.h"

#include <cstdio>

namespace rxsim {

// w[0] names the fault; a number that is missing or does not parse takes the fallback. Counts are
// replaced, not added: "silence 3" and then "silence 1" leaves one.
void ApplyFault(Sim& s, const std::vector<std::string>& w)
{
    if (w.empty())
        return;
    const auto arg = [&](size_t i, int fallback) {
        return i < w.size() ? ToInt(w[i], fallback) : fallback;
    };
    Faults& f = s.faults;
    const std::string& kind = w[0];
    if (kind == "silence") {
        f.silence = arg(1, 1);
    } else if (kind == "garbage") {
        f.garbageBytes = arg(1, 1);
        f.garbageCount = arg(2, 1);
    } else if (kind == "nocr") {
        f.nocr = arg(1, 1);
    } else if (kind == "trickle") {
        f.trickleMs = arg(1, 0);
        f.trickleCount = arg(2, 1);
    } else if (kind == "echo") {
        f.echo = arg(1, 1);
    } else if (kind == "nounit") {
        f.nounit = arg(1, 1);
    } else if (kind == "empty") {
        f.empty = arg(1, 1);
    } else if (kind == "stall") {
        f.stall = true;
    } else if (kind == "hangup") {
        f.hangupAfter = arg(1, 0);
        f.reopenMs = arg(2, -1);
        // Zero hangs up at once; a positive count is run down by Request, one per request. -1 is
        // the idle value, and a negative reopenMs leaves the line closed.
        if (f.hangupAfter == 0) {
            HangUp(s);
            f.hangupAfter = -1;
            if (f.reopenMs >= 0)
                s.reopenAt = Clock::now() + std::chrono::milliseconds(f.reopenMs);
        }
    } else if (kind == "clear") {
        // Also drops queued scripted replies and ends a stall, but a reopening already scheduled
        // in s.reopenAt still happens.
        f = Faults{};
    } else {
        std::fprintf(stderr, "rx7300-sim: unknown fault %s\n", kind.c_str());
    }
}

std::string Garble(Sim& s, std::string reply)
{
    Faults& f = s.faults;
    if (f.empty > 0) {
        --f.empty;
        reply = "#\r";
    }
    if (f.echo > 0 && reply.size() > 5) {
        --f.echo;
        reply[5] = reply[5] == '9' ? '8' : '9';  // "01R01" becomes "01R09"
    }
    // The letter is looked for just before the CR, so this has to run before nocr takes the CR
    // away. A "#01E01\r" reply has no letter there, yet still uses up one count.
    if (f.nounit > 0 && reply.size() >= 3) {
        --f.nounit;
        const char letter = reply[reply.size() - 2];
        if (letter == 'C' || letter == 'F')
            reply.erase(reply.size() - 2, 1);
    }
    if (f.nocr > 0 && !reply.empty() && reply.back() == '\r') {
        --f.nocr;
        reply.pop_back();
    }
    if (f.garbageCount > 0) {
        --f.garbageCount;
        std::string stray;
        // Repeats five bytes, none of them '#' or CR; a length of 7 takes the first two again.
        for (int i = 0; i < f.garbageBytes; ++i)
            stray.push_back(static_cast<char>("x?~0\x7f"[i % 5]));
        reply = stray + reply;
    }
    return reply;
}

}  // namespace rxsim
