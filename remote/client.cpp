/*
 * Keeps one client's error queue and status registers, and cuts its byte stream into lines.
 * PushScpiError marks the error's class in esr and queues the entry, TakeScpiError hands entries
 * back oldest first, and ScpiStatusByte works its bits out afresh from queue and registers. Taking
 * an error leaves esr as it is. ScpiLineBuffer shares no state with these functions.
 */
#include "remote/client.h"

#include "remote/scpi.h"

void PushScpiError(ScpiClientState& s, int code, std::string_view info)
{
    if (code <= -100 && code > -200)
        s.esr |= ESR_CME;
    else if (code <= -200 && code > -300)
        s.esr |= ESR_EXE;
    else if (code <= -300 && code > -400)
        s.esr |= ESR_DDE;
    else if (code <= -400 && code > -500)
        s.esr |= ESR_QYE;
    // The class bit is already set here, so esr records an error even when the queue is full.
    if (s.errors.size() >= SCPI_ERROR_QUEUE_SIZE) {
        s.errors.back() = ScpiErrorEntry{SCPI_ERR_QUEUE_OVERFLOW, {}};
        return;
    }
    s.errors.push_back(ScpiErrorEntry{code, std::string(info)});
}

std::string TakeScpiError(ScpiClientState& s)
{
    if (s.errors.empty())
        return ScpiErrorReply(0, {});
    const ScpiErrorEntry e = std::move(s.errors.front());
    s.errors.pop_front();
    return ScpiErrorReply(e.code, e.info);
}

uint8_t ScpiStatusByte(const ScpiClientState& s)
{
    uint8_t stb = 0;
    if (!s.errors.empty())
        stb |= STB_EAV;
    if ((s.esr & s.ese) != 0)
        stb |= STB_ESB;
    // Comes last because sre selects among the bits set above: a queued error with sre 4 gives 4 +
    // 64 = 68.
    if ((stb & s.sre) != 0)
        stb |= STB_MSS;
    return stb;
}

void ClearScpiStatus(ScpiClientState& s)
{
    s.errors.clear();
    s.esr = 0;
}

void ScpiLineBuffer::Feed(std::string_view bytes, std::vector<Item>& out)
{
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!dropping_) {
            // A CR counts towards the limit: with limit 4, "ABCD\r\n" fed whole is an overrun.
            if (pending_.size() + piece.size() > limit_) {
                // Reported when the line starts overflowing, so a client that
                // never ends its line still hears of it.
                dropping_ = true;
                pending_.clear();
                out.push_back(Item{true, {}});
            } else {
                pending_.append(piece);
            }
        }
        if (end == std::string_view::npos)
            return;
        if (!dropping_) {
            if (!pending_.empty() && pending_.back() == '\r')
                pending_.pop_back();
            out.push_back(Item{false, std::move(pending_)});
        }
        pending_.clear();
        dropping_ = false;
        bytes.remove_prefix(end + 1);
    }
}
