// RS-232 run-time: port numbers, time-outs, "gone" and reopening, the
// quit's cancel and the last error, over the device each open port has (a
// PortIo: termios on a tty, or a test's fake).
//
// A device that went away ends the call with RS232_ERR_DEVICE_GONE and is
// dropped there and then; the port stays open in name. The next write tries
// to open the device again, under the name the port is mapped to at that
// moment, so a re-plugged adapter found under its stable /dev/serial/by-id
// name is picked up without reopening the port by hand.
//
// Each port has a cancel signal that every wait polls beside the device: the
// quit raises it (CancelComWaits) to end an exchange that would otherwise
// hold it for up to 3 s a byte, without taking the port's lock (which a
// waiting read holds).

#include "platform/rs232.h"

#include "platform/serial/cancel.h"
#include "platform/serial/hooks.h"
#include "platform/serial/port_table.h"
#include "platform/serial/read_timing.h"
#include "platform/serial/termios_port.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

using rtserial::IoResult;
using rtserial::LineSettings;
using rtserial::PortIo;

// While the UI thread waits for a byte it keeps its windows painted; this is
// how long it polls between two turns of the event loop.
constexpr int UI_SLICE_MS = 20;
constexpr double DEFAULT_TIMEOUT_S = 5.0;

struct Port {
    std::mutex lock;
    // Null while closed and while gone. Shared with a read in progress, which
    // lets go of the lock while events turn: a close meanwhile must not pull
    // the device from under it.
    std::shared_ptr<PortIo> io;
    bool open = false;  // open in name, the device may be gone
    std::string device;
    bool mapped = false;  // opened by its port number, not a device name
    LineSettings line;
    double timeout = DEFAULT_TIMEOUT_S;
    unsigned generation = 0;  // changes on every open, reopen and close
    rtserial::CancelSignal cancel;
    rtserial::PortOpener opener;  // empty: termios
};

std::array<Port, RS232_MAX_PORT + 1> ports;
thread_local int lastError = RS232_NO_ERROR;

std::atomic<bool (*)()> turnsEventsHook{nullptr};
std::atomic<void (*)()> turnHook{nullptr};
std::atomic<rtsvc::ComDeviceLookup> deviceLookup{nullptr};

int Fail(int code)
{
    lastError = code;
    return code;
}

bool ValidPort(int port) { return port >= 1 && port <= RS232_MAX_PORT; }

Port& At(int port) { return ports[static_cast<size_t>(port)]; }

std::string LookedUp(int port)
{
    const rtsvc::ComDeviceLookup lookup = deviceLookup.load();
    return lookup != nullptr ? lookup(port) : std::string();
}

std::unique_ptr<PortIo> OpenIoLocked(Port& p, const std::string& device, int& error)
{
    if (device.empty()) {
        error = RS232_ERR_DEVICE_NOT_FOUND;
        return nullptr;
    }
    return p.opener ? p.opener(device, p.line, p.cancel, error)
                    : rtserial::OpenTermiosPort(device, p.line, p.cancel, error);
}

void CloseLocked(Port& p)
{
    p.io.reset();
    p.open = false;
    ++p.generation;
    p.cancel.Clear();
}

bool GoneLocked(const Port& p) { return p.open && !p.io; }

// After the device went away, one attempt to open it again with the same
// line settings: a port opened by its number follows the map as it is now.
// Returns false while it is still gone.
bool ReviveLocked(Port& p, int port)
{
    if (!GoneLocked(p))
        return true;
    const std::string device = p.mapped ? LookedUp(port) : p.device;
    // A pseudo-terminal's number is handed to the next one opened anywhere
    // on the machine: the same path is never the same device again. (A
    // link to one, such as the simulator's --link, is followed anew.)
    if (device == p.device && device.starts_with("/dev/pts/"))
        return false;
    int error = RS232_NO_ERROR;
    std::unique_ptr<PortIo> io = OpenIoLocked(p, device, error);
    if (!io)
        return false;
    io->SetTimeout(p.timeout);
    p.io = std::move(io);
    p.device = device;
    ++p.generation;
    return true;
}

// The port's lock held and the port open: the error that ends the call at
// once, or 0.
int RefusalLocked(const Port& p)
{
    if (!p.open)
        return RS232_ERR_PORT_NOT_OPEN;
    return p.cancel.Raised() ? RS232_ERR_CANCELLED : RS232_NO_ERROR;
}

// A port's setting or queue: what `change` returns for the open port, its
// lock held, or why the port could not be reached.
template <typename Change>
int ChangeOpenPort(int port, Change change)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = At(port);
    const std::lock_guard<std::mutex> guard(p.lock);
    if (!p.open)
        return Fail(RS232_ERR_PORT_NOT_OPEN);
    return Fail(change(p));
}

// The end of a write or read on `io`: a time-out still gives the count; a
// device that went away is dropped, unless the port has another by now.
int Transferred(Port& p, const PortIo* io, const IoResult& r)
{
    if (r.status == RS232_NO_ERROR || r.status == RS232_ERR_TIMEOUT) {
        lastError = r.status;
        return r.count;
    }
    if (r.status == RS232_ERR_DEVICE_GONE && p.io.get() == io)
        p.io.reset();
    return Fail(r.status);
}

}  // namespace

namespace rtsvc {

void SetComWaitHook(ComWaitHook hook)
{
    turnHook = hook.turn;
    turnsEventsHook = hook.turnsEvents;
}

void SetComDeviceLookup(ComDeviceLookup lookup) { deviceLookup = lookup; }

void CancelAllComWaits()
{
    for (Port& p : ports)
        p.cancel.Raise();
}

}  // namespace rtsvc

namespace rtserial {

void SetPortOpener(int port, PortOpener opener)
{
    if (!ValidPort(port))
        return;
    Port& p = At(port);
    const std::lock_guard<std::mutex> guard(p.lock);
    p.opener = std::move(opener);
}

}  // namespace rtserial

int OpenComConfig(int port, std::string_view deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    const LineSettings line{baudRate, parity, dataBits, stopBits, false};
    if (!rtserial::ValidLine(line) || inputQueueSize < 0 || outputQueueSize < 0)
        return Fail(RS232_ERR_BAD_PARAMETER);

    const std::string device = deviceName.empty() ? LookedUp(port) : std::string(deviceName);
    Port& p = At(port);
    const std::lock_guard<std::mutex> guard(p.lock);
    CloseLocked(p);
    if (!p.cancel.Ready())
        return Fail(RS232_ERR_OPEN_FAILED);
    p.line = line;
    p.timeout = DEFAULT_TIMEOUT_S;
    int error = RS232_NO_ERROR;
    std::unique_ptr<PortIo> io = OpenIoLocked(p, device, error);
    if (!io)
        return Fail(error);
    io->SetTimeout(p.timeout);
    p.io = std::move(io);
    p.open = true;
    p.device = device;
    p.mapped = deviceName.empty();
    return Fail(RS232_NO_ERROR);
}

int CloseCom(int port)
{
    return ChangeOpenPort(port, [](Port& p) {
        CloseLocked(p);
        return RS232_NO_ERROR;
    });
}

int SetCTSMode(int port, int mode)
{
    return ChangeOpenPort(port, [mode](Port& p) -> int {
        p.line.cts = mode != 0;
        if (p.io && p.io->SetCts(p.line.cts) != RS232_NO_ERROR)
            return RS232_ERR_CONFIG_FAILED;
        return RS232_NO_ERROR;
    });
}

int SetComTime(int port, double timeoutSeconds)
{
    // A bad port number is reported before a bad time-out.
    if (ValidPort(port) && (timeoutSeconds != timeoutSeconds || timeoutSeconds < 0.0))
        return Fail(RS232_ERR_BAD_PARAMETER);
    return ChangeOpenPort(port, [timeoutSeconds](Port& p) {
        p.timeout = rtserial::ClampTimeout(timeoutSeconds);
        if (p.io)
            p.io->SetTimeout(p.timeout);
        return RS232_NO_ERROR;
    });
}

static int Flush(int port, bool input)
{
    return ChangeOpenPort(port, [input](Port& p) -> int {
        if (!p.io)
            return RS232_ERR_DEVICE_GONE;
        return input ? p.io->FlushInput() : p.io->FlushOutput();
    });
}

int FlushInQ(int port) { return Flush(port, true); }

int FlushOutQ(int port) { return Flush(port, false); }

int ComWrt(int port, std::span<const unsigned char> bytes)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = At(port);
    const std::lock_guard<std::mutex> guard(p.lock);
    if (const int refused = RefusalLocked(p); refused != RS232_NO_ERROR)
        return Fail(refused);
    if (!ReviveLocked(p, port))
        return Fail(RS232_ERR_DEVICE_GONE);

    const double deadline = rtserial::Deadline(rtserial::SteadySeconds(), p.timeout);
    return Transferred(p, p.io.get(), p.io->Write(bytes, deadline));
}

int ComRd(int port, std::span<unsigned char> buffer)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = At(port);
    std::unique_lock<std::mutex> guard(p.lock);
    if (const int refused = RefusalLocked(p); refused != RS232_NO_ERROR)
        return Fail(refused);
    if (!p.io)
        return Fail(RS232_ERR_DEVICE_GONE);

    const std::shared_ptr<PortIo> io = p.io;
    const unsigned generation = p.generation;
    bool (*const turnsEvents)() = turnsEventsHook.load();
    const bool ui = turnsEvents != nullptr && turnsEvents();
    // Keep the windows painted and the timers ticking, without user input,
    // and without holding the port while events run. The worker reads one
    // byte per call, so it builds no turn it would never take.
    rtserial::WaitTurn turn;
    if (ui)
        turn = [&]() -> int {
            guard.unlock();
            if (void (*const turnEvents)() = turnHook.load())
                turnEvents();
            guard.lock();
            if (GoneLocked(p))
                return RS232_ERR_DEVICE_GONE;
            if (p.generation != generation || !p.io)
                return RS232_ERR_PORT_NOT_OPEN;
            return p.cancel.Raised() ? RS232_ERR_CANCELLED : RS232_NO_ERROR;
        };

    const double deadline = rtserial::Deadline(rtserial::SteadySeconds(), p.timeout);
    return Transferred(p, io.get(), io->Read(buffer, deadline, ui ? &turn : nullptr, UI_SLICE_MS));
}

int CancelComWaits(int port)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    At(port).cancel.Raise();
    return RS232_NO_ERROR;
}

int ComWaitsCancelled(int port)
{
    if (!ValidPort(port))
        return 0;
    return At(port).cancel.Raised() ? 1 : 0;
}

int ComPortInUse(int port)
{
    if (!ValidPort(port))
        return 0;
    const std::string device = LookedUp(port);
    return !device.empty() && rtserial::DeviceHeld(device) ? 1 : 0;
}

int ReturnRS232Err() { return lastError; }

const char* GetRS232ErrorString(int code)
{
    switch (code) {
    case RS232_NO_ERROR: return "No error.";
    case RS232_ERR_OPEN_FAILED: return "The serial port could not be opened.";
    case RS232_ERR_PORT_NOT_OPEN: return "The serial port is not open.";
    case RS232_ERR_BAD_PORT: return "Invalid serial port number.";
    case RS232_ERR_DEVICE_NOT_FOUND: return "The serial device was not found.";
    case RS232_ERR_BAD_PARAMETER: return "Invalid serial port parameter.";
    case RS232_ERR_WRITE_FAILED: return "Writing to the serial port failed.";
    case RS232_ERR_READ_FAILED: return "Reading from the serial port failed.";
    case RS232_ERR_DEVICE_GONE: return "The serial device was disconnected.";
    case RS232_ERR_CONFIG_FAILED: return "The serial port could not be configured.";
    case RS232_ERR_CANCELLED: return "The serial exchange was ended by the quit.";
    case RS232_ERR_PORT_IN_USE: return "The serial port is in use by another program.";
    case RS232_ERR_TIMEOUT: return "Timeout error: the controller did not answer in time.";
    case RS232_ERR_FRAMING: return "Framing error: unexpected data from the controller.";
    default: return "Unknown serial port error.";
    }
}
