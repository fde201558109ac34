// Internal to the serial run-time: the quit's end of a port's waits.
//
// One per port number, made with the first open and never closed, so that
// another thread can raise it without the port's lock (which a waiting read
// holds). A wait on a device polls its descriptor beside the device's.
#pragma once

#include <atomic>

namespace rtserial {

class CancelSignal {
public:
    CancelSignal() = default;
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Makes the descriptor on first use; false when none can be had.
    bool Ready();
    // From any thread: every wait ends, and later ones fail at once.
    void Raise();
    // Under the port's lock, on open and close.
    void Clear();
    bool Raised() const { return raised_.load(); }
    // Readable while raised; -1 before Ready().
    int Fd() const { return fd_.load(); }

private:
    std::atomic<int> fd_{-1};
    std::atomic<bool> raised_{false};
};

}  // namespace rtserial
