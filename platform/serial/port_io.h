// Internal to the serial run-time: the one open port under the RS-232 calls.
//
// rs232.cpp keeps what every port has in common (numbers, time-outs, the
// lock, "gone" and reopening, cancelling, the last error); a PortIo is the
// device behind one open port. The device on a tty is TermiosPort; tests put
// a FakePort in its place (tests/common/fake_port.h) to make any single
// operation fail and watch what the program does about it.
//
// Closing is the end of the object. Every call is made under the port's
// lock, on whichever thread makes the RS-232 call.
#pragma once

#include "platform/serial/cancel_signal.h"

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace rtserial {

struct LineSettings {
    long baud = 9600;
    int parity = 0;  // NO_PARITY, ODD_PARITY, EVEN_PARITY
    int dataBits = 8;
    int stopBits = 1;
    bool cts = false;
};

// Bytes moved and why the call ended: RS232_NO_ERROR when all of them were
// moved, RS232_ERR_TIMEOUT at the deadline, else the error that ended it
// (RS232_ERR_DEVICE_GONE, RS232_ERR_CANCELLED, RS232_ERR_READ_FAILED, ...).
struct IoResult {
    int count = 0;
    int status = 0;
};

// Called by a read that must keep the UI thread's events turning, between
// two short slices of its wait; the port's lock is let go meanwhile.
// 0 to wait on, or the error that ends the read.
using WaitTurn = std::function<int()>;

class PortIo {
public:
    virtual ~PortIo() = default;
    // Deadlines are seconds of SteadySeconds().
    virtual IoResult Write(std::span<const unsigned char> bytes, double deadline) = 0;
    // Until the buffer is full or the deadline has passed; turn, when given,
    // is called every sliceMs of waiting.
    virtual IoResult Read(std::span<unsigned char> buffer, double deadline, const WaitTurn* turn,
                          int sliceMs) = 0;
    // 0, or RS232_ERR_DEVICE_GONE / RS232_ERR_CONFIG_FAILED.
    virtual int FlushInput() = 0;
    virtual int FlushOutput() = 0;
    // The time-out the next calls' deadlines come from (the deadline itself
    // is what counts; a device may use it as a hint).
    virtual void SetTimeout(double seconds) = 0;
    virtual int SetCts(bool on) = 0;
};

// Opens a device for a port number: a PortIo, or nullptr with error set
// (RS232_ERR_DEVICE_NOT_FOUND, RS232_ERR_PORT_IN_USE, ...). The cancel
// signal outlives every PortIo opened with it.
using PortOpener = std::function<std::unique_ptr<PortIo>(
    const std::string& device, const LineSettings& line, CancelSignal& cancel, int& error)>;

inline double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace rtserial
