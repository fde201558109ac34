// What one remote-control client has of its own, apart from the socket: the
// line it is sending (bounded), its error queue (bounded) and its IEEE 488.2
// status registers. Pure code; the session keeps one per connection on the
// UI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Standard event status register bits (*ESR?).
enum : uint8_t {
    ESR_OPC = 0x01,  // operation complete (*OPC)
    ESR_QYE = 0x04,  // query error
    ESR_DDE = 0x08,  // device-specific error (-3xx)
    ESR_EXE = 0x10,  // execution error (-2xx)
    ESR_CME = 0x20,  // command error (-1xx)
};
// Status byte bits (*STB?).
enum : uint8_t {
    STB_EAV = 0x04,  // the error queue holds an entry
    STB_ESB = 0x20,  // *ESR & *ESE is not zero
    STB_MSS = 0x40,  // *STB & *SRE is not zero
};

// Entries the error queue holds; a further error replaces the newest with
// -350 "Queue overflow".
constexpr size_t SCPI_ERROR_QUEUE_SIZE = 16;

struct ScpiErrorEntry {
    int code = 0;
    std::string info;
};

struct ScpiClientState {
    std::deque<ScpiErrorEntry> errors;
    uint8_t esr = 0;
    uint8_t ese = 0;
    uint8_t sre = 0;
};

// Records an error: into the queue, and its class into the event status
// register.
void PushScpiError(ScpiClientState& s, int code, std::string_view info = {});
// SYSTem:ERRor? — the oldest entry, taken out; 0,"No error" when empty.
std::string TakeScpiError(ScpiClientState& s);
uint8_t ScpiStatusByte(const ScpiClientState& s);
// *CLS: the queue and the event status register emptied.
void ClearScpiStatus(ScpiClientState& s);

// Cuts the bytes a client sends into lines (LF ends one, a CR before it is
// dropped). A line longer than the limit is dropped whole, up to its end,
// and reported once, as an overrun; what has not yet ended is kept, never
// more than the limit.
class ScpiLineBuffer {
public:
    explicit ScpiLineBuffer(size_t limit) : limit_(limit) {}
    struct Item {
        bool overrun = false;
        std::string line;
    };
    // Takes bytes; complete lines (and overruns) are appended to out.
    void Feed(std::string_view bytes, std::vector<Item>& out);
    size_t Pending() const { return pending_.size(); }

private:
    size_t limit_;
    std::string pending_;
    bool dropping_ = false;
};
