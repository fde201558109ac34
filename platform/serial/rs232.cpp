// RS-232 run-time on POSIX termios.
//
// Every port is opened non-blocking and waited on with poll(), so that each
// call ends at its time-out whatever the device does. A device that goes
// away (USB adapter pulled, pseudo-terminal hung up) stays readable: poll
// reports POLLHUP and read() gives 0 bytes or EIO. Waiting for data there
// would spin until the deadline, so every such sign ends the call at once
// with RS232_ERR_DEVICE_GONE, and the dead descriptor is closed there and
// then: kept, it would hold the device's lock and its node (a pseudo-
// terminal's number stays taken until every descriptor of it is closed).
// The port stays open in name. The next write tries to open the device
// again, under the name the settings map the port to at that moment, so a
// re-plugged adapter found under its stable /dev/serial/by-id name is picked
// up without reopening the port by hand.
//
// Each port also has an eventfd that every wait polls beside the device: the
// quit writes to it (CancelComWaits) to end an exchange that would otherwise
// hold it for up to 3 s a byte. It is made once per port and never closed,
// so another thread may write to it without taking the port's lock (which a
// waiting read holds).

#include "platform/rs232.h"

#include "platform/registry.h"
#include "platform/serial/cancel.h"
#include "platform/serial/read_timing.h"
#include "platform/util/uiwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <libserialport.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* PORTS_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Ports";
// While the UI thread waits for a byte it keeps its windows painted; this is
// how long it polls between two turns of the event loop.
constexpr int UI_SLICE_MS = 20;
constexpr double DEFAULT_TIMEOUT_S = 5.0;

struct Port {
    std::mutex lock;
    int fd = -1;  // -1 while closed, and while gone
    std::string device;
    bool mapped = false;  // opened by its port number, not a device name
    termios config{};
    bool gone = false;  // open in name, the device went away
    double timeout = DEFAULT_TIMEOUT_S;
    unsigned generation = 0;  // changes on every open and close
    std::atomic<int> cancelFd{-1};
    std::atomic<bool> cancelled{false};
};

std::array<Port, RS232_MAX_PORT + 1> ports;
thread_local int lastError = RS232_NO_ERROR;

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int Fail(int code)
{
    lastError = code;
    return code;
}

bool ValidPort(int port)
{
    return port >= 1 && port <= RS232_MAX_PORT;
}

bool OnUIThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

speed_t BaudConstant(long baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

int OpenDevice(const std::string& device, const termios& config, int& fdOut)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENXIO || errno == ENODEV ? RS232_ERR_DEVICE_NOT_FOUND
                                                                     : RS232_ERR_OPEN_FAILED;
    // Two instances polling one controller would interleave their frames.
    // A lock on the open device keeps a second one off; a file system
    // without locks (ENOLCK) is no reason to refuse the port.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return RS232_ERR_PORT_IN_USE;
    }
    if (!::isatty(fd) || ::tcsetattr(fd, TCSANOW, &config) != 0) {
        ::close(fd);
        return RS232_ERR_CONFIG_FAILED;
    }
    ::tcflush(fd, TCIOFLUSH);
    fdOut = fd;
    return RS232_NO_ERROR;
}

// The port's cancel eventfd, made on first use.
int CancelFd(Port& p)
{
    int fd = p.cancelFd.load();
    if (fd >= 0)
        return fd;
    const int made = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (made < 0)
        return -1;
    if (p.cancelFd.compare_exchange_strong(fd, made))
        return made;
    ::close(made);
    return fd;
}

// Under the port's lock, on open and close: waits are no longer cancelled.
void ClearCancelLocked(Port& p)
{
    p.cancelled = false;
    const int fd = p.cancelFd.load();
    uint64_t count = 0;
    while (fd >= 0 && ::read(fd, &count, sizeof count) > 0) {
    }
}

void CloseLocked(Port& p)
{
    if (p.fd >= 0)
        ::close(p.fd);
    p.fd = -1;
    p.gone = false;
    ++p.generation;
    ClearCancelLocked(p);
}

void Cancel(Port& p)
{
    p.cancelled = true;
    const int fd = p.cancelFd.load();
    const uint64_t one = 1;
    if (fd >= 0)
        (void)!::write(fd, &one, sizeof one);
}

bool IsOpenLocked(const Port& p)
{
    return p.fd >= 0 || p.gone;
}

void MarkGone(Port& p)
{
    if (p.fd >= 0)
        ::close(p.fd);
    p.fd = -1;
    p.gone = true;
}

std::string MappedDevice(int port);

// After the device went away, one attempt to open it again with the same
// line settings: a port opened by its number follows the map as it is now.
// Returns false while it is still gone.
bool ReviveLocked(Port& p, int port)
{
    if (!p.gone)
        return true;
    const std::string device = p.mapped ? MappedDevice(port) : p.device;
    // A pseudo-terminal's number is handed to the next one opened anywhere
    // on the machine: the same path is never the same device again. (A
    // link to one, such as the simulator's --link, is followed anew.)
    if (device == p.device && device.rfind("/dev/pts/", 0) == 0)
        return false;
    int fd = -1;
    if (OpenDevice(device, p.config, fd) != RS232_NO_ERROR)
        return false;
    p.fd = fd;
    p.device = device;
    p.gone = false;
    ++p.generation;
    return true;
}

std::string MappedDevice(int port)
{
    std::string mapped;
    if (RegReadString(REGKEY_HKCU, PORTS_KEY, "COM" + std::to_string(port), mapped) == 0 &&
        !mapped.empty())
        return mapped;
    return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace

std::string ComPortDevice(int port)
{
    if (!ValidPort(port))
        return {};
    return MappedDevice(port);
}

std::string ComPortMapping(int port)
{
    std::string mapped;
    if (ValidPort(port))
        RegReadString(REGKEY_HKCU, PORTS_KEY, "COM" + std::to_string(port), mapped);
    return mapped;
}

int MapComPort(int port, std::string_view device)
{
    if (!ValidPort(port))
        return RS232_ERR_BAD_PORT;
    if (device.empty())
        return RS232_ERR_BAD_PARAMETER;
    return RegWriteString(REGKEY_HKCU, PORTS_KEY, "COM" + std::to_string(port), device) < 0
               ? RS232_ERR_CONFIG_FAILED
               : RS232_NO_ERROR;
}

int OpenComConfig(int port, std::string_view deviceName, long baudRate, int parity,
                  int dataBits, int stopBits, int inputQueueSize, int outputQueueSize)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    const speed_t speed = BaudConstant(baudRate);
    if (speed == B0 || parity < NO_PARITY || parity > EVEN_PARITY || dataBits < 5 ||
        dataBits > 8 || (stopBits != 1 && stopBits != 2) || inputQueueSize < 0 ||
        outputQueueSize < 0)
        return Fail(RS232_ERR_BAD_PARAMETER);

    termios config{};
    cfmakeraw(&config);
    config.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    config.c_cflag |= CLOCAL | CREAD;
    switch (dataBits) {
    case 5: config.c_cflag |= CS5; break;
    case 6: config.c_cflag |= CS6; break;
    case 7: config.c_cflag |= CS7; break;
    default: config.c_cflag |= CS8; break;
    }
    if (parity != NO_PARITY)
        config.c_cflag |= PARENB | (parity == ODD_PARITY ? PARODD : 0);
    if (stopBits == 2)
        config.c_cflag |= CSTOPB;
    config.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    config.c_cc[VMIN] = 0;
    config.c_cc[VTIME] = 0;
    cfsetispeed(&config, speed);
    cfsetospeed(&config, speed);

    const std::string device = deviceName.empty() ? ComPortDevice(port) : std::string(deviceName);
    Port& p = ports[static_cast<size_t>(port)];
    const std::lock_guard<std::mutex> guard(p.lock);
    CloseLocked(p);
    if (CancelFd(p) < 0)
        return Fail(RS232_ERR_OPEN_FAILED);
    int fd = -1;
    const int rc = OpenDevice(device, config, fd);
    if (rc != RS232_NO_ERROR)
        return Fail(rc);
    p.fd = fd;
    p.device = device;
    p.mapped = deviceName.empty();
    p.config = config;
    p.timeout = DEFAULT_TIMEOUT_S;
    return Fail(RS232_NO_ERROR);
}

int CloseCom(int port)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = ports[static_cast<size_t>(port)];
    const std::lock_guard<std::mutex> guard(p.lock);
    if (!IsOpenLocked(p))
        return Fail(RS232_ERR_PORT_NOT_OPEN);
    CloseLocked(p);
    return Fail(RS232_NO_ERROR);
}

int SetCTSMode(int port, int mode)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = ports[static_cast<size_t>(port)];
    const std::lock_guard<std::mutex> guard(p.lock);
    if (!IsOpenLocked(p))
        return Fail(RS232_ERR_PORT_NOT_OPEN);
    if (mode != 0)
        p.config.c_cflag |= CRTSCTS;
    else
        p.config.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    if (!p.gone && ::tcsetattr(p.fd, TCSANOW, &p.config) != 0)
        return Fail(RS232_ERR_CONFIG_FAILED);
    return Fail(RS232_NO_ERROR);
}

int SetComTime(int port, double timeoutSeconds)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    if (timeoutSeconds != timeoutSeconds || timeoutSeconds < 0.0)
        return Fail(RS232_ERR_BAD_PARAMETER);
    Port& p = ports[static_cast<size_t>(port)];
    const std::lock_guard<std::mutex> guard(p.lock);
    if (!IsOpenLocked(p))
        return Fail(RS232_ERR_PORT_NOT_OPEN);
    p.timeout = rs232timing::ClampTimeout(timeoutSeconds);
    return Fail(RS232_NO_ERROR);
}

static int Flush(int port, int queue)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = ports[static_cast<size_t>(port)];
    const std::lock_guard<std::mutex> guard(p.lock);
    if (!IsOpenLocked(p))
        return Fail(RS232_ERR_PORT_NOT_OPEN);
    if (p.gone)
        return Fail(RS232_ERR_DEVICE_GONE);
    if (::tcflush(p.fd, queue) != 0)
        return Fail(errno == EIO ? RS232_ERR_DEVICE_GONE : RS232_ERR_CONFIG_FAILED);
    return Fail(RS232_NO_ERROR);
}

int FlushInQ(int port)
{
    return Flush(port, TCIFLUSH);
}

int FlushOutQ(int port)
{
    return Flush(port, TCOFLUSH);
}

int ComWrt(int port, std::span<const unsigned char> bytes)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = ports[static_cast<size_t>(port)];
    const std::lock_guard<std::mutex> guard(p.lock);
    if (!IsOpenLocked(p))
        return Fail(RS232_ERR_PORT_NOT_OPEN);
    if (p.cancelled)
        return Fail(RS232_ERR_CANCELLED);
    if (!ReviveLocked(p, port))
        return Fail(RS232_ERR_DEVICE_GONE);

    const double deadline = rs232timing::Deadline(Now(), p.timeout);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(p.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            if (errno == EIO || errno == ENXIO || errno == ENODEV) {
                MarkGone(p);
                return Fail(RS232_ERR_DEVICE_GONE);
            }
            return Fail(RS232_ERR_WRITE_FAILED);
        }
        // Output queue full: wait for room until the deadline.
        const int waitMs = rs232timing::PollWaitMs(Now(), deadline, -1);
        if (waitMs == 0) {
            lastError = RS232_ERR_TIMEOUT;
            return static_cast<int>(done);
        }
        pollfd pfd[2] = {{p.fd, POLLOUT, 0}, {p.cancelFd.load(), POLLIN, 0}};
        const int rc = ::poll(pfd, 2, waitMs);
        if (rc < 0 && errno != EINTR)
            return Fail(RS232_ERR_WRITE_FAILED);
        if (p.cancelled)
            return Fail(RS232_ERR_CANCELLED);
        if (rc > 0 && (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            MarkGone(p);
            return Fail(RS232_ERR_DEVICE_GONE);
        }
    }
    lastError = RS232_NO_ERROR;
    return static_cast<int>(done);
}

int ComRd(int port, std::span<unsigned char> buffer)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Port& p = ports[static_cast<size_t>(port)];
    std::unique_lock<std::mutex> guard(p.lock);
    if (!IsOpenLocked(p))
        return Fail(RS232_ERR_PORT_NOT_OPEN);
    if (p.cancelled)
        return Fail(RS232_ERR_CANCELLED);
    if (p.gone)
        return Fail(RS232_ERR_DEVICE_GONE);

    const bool ui = OnUIThread();
    const unsigned generation = p.generation;
    const double deadline = rs232timing::Deadline(Now(), p.timeout);
    size_t got = 0;
    while (got < buffer.size()) {
        const int waitMs = rs232timing::PollWaitMs(Now(), deadline, ui ? UI_SLICE_MS : -1);
        pollfd fds[2] = {{p.fd, POLLIN, 0}, {p.cancelFd.load(), POLLIN, 0}};
        const pollfd& pfd = fds[0];
        const int rc = ::poll(fds, 2, waitMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return Fail(RS232_ERR_READ_FAILED);
        }
        if (p.cancelled)
            return Fail(RS232_ERR_CANCELLED);
        if (rc > 0) {
            if ((pfd.revents & POLLIN) != 0) {
                const ssize_t n = ::read(p.fd, buffer.data() + got, buffer.size() - got);
                if (n > 0) {
                    got += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                // Readable but nothing to read: the far end is gone.
                if (n == 0 || errno == EIO || errno == ENXIO || errno == ENODEV) {
                    MarkGone(p);
                    return Fail(RS232_ERR_DEVICE_GONE);
                }
                return Fail(RS232_ERR_READ_FAILED);
            }
            if ((pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                MarkGone(p);
                return Fail(RS232_ERR_DEVICE_GONE);
            }
        }
        if (Now() >= deadline) {
            lastError = RS232_ERR_TIMEOUT;
            return static_cast<int>(got);
        }
        if (ui) {
            // Keep the windows painted and the timers ticking, without user
            // input, and without holding the port while events run.
            guard.unlock();
            {
                const rtsvc::EventTurnScope turning;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            guard.lock();
            if (p.gone)
                return Fail(RS232_ERR_DEVICE_GONE);
            if (p.generation != generation || p.fd < 0)
                return Fail(RS232_ERR_PORT_NOT_OPEN);
            if (p.cancelled)
                return Fail(RS232_ERR_CANCELLED);
        }
    }
    lastError = RS232_NO_ERROR;
    return static_cast<int>(got);
}

int CancelComWaits(int port)
{
    if (!ValidPort(port))
        return Fail(RS232_ERR_BAD_PORT);
    Cancel(ports[static_cast<size_t>(port)]);
    return RS232_NO_ERROR;
}

int ComWaitsCancelled(int port)
{
    if (!ValidPort(port))
        return 0;
    return ports[static_cast<size_t>(port)].cancelled.load() ? 1 : 0;
}

int ComPortInUse(int port)
{
    if (!ValidPort(port))
        return 0;
    const std::string device = ComPortDevice(port);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held ? 1 : 0;
}

namespace rtsvc {

void CancelAllComWaits()
{
    for (Port& p : ports)
        Cancel(p);
}

}  // namespace rtsvc

int ReturnRS232Err()
{
    return lastError;
}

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

namespace {

// Where udev keeps the stable names of serial devices: one link per adapter,
// named by its vendor, product and serial number, that does not change
// with the order in which adapters were plugged in (ttyUSB0 does). Tests
// and odd systems name another folder with RX7300_SERIAL_BY_ID_DIR.
std::string ByIdFolder()
{
    const char* dir = std::getenv("RX7300_SERIAL_BY_ID_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/dev/serial/by-id";
}

std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool IsCharDevice(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string PseudoTerminalNote(const std::string& resolved)
{
    return std::string_view(resolved).starts_with("/dev/pts/") ? "pseudo-terminal" : "";
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts()
{
    std::vector<SerialPortInfo> found;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) == SP_OK && list != nullptr) {
        for (sp_port** it = list; *it != nullptr; ++it) {
            const char* name = sp_get_port_name(*it);
            const char* description = sp_get_port_description(*it);
            if (name != nullptr)
                found.push_back({name, description != nullptr ? description : ""});
        }
        sp_free_port_list(list);
    }

    // A device with a stable name is listed under it (with the description
    // libserialport gave its kernel name), so that a mapping made from this
    // list still finds the adapter after a re-plug.
    std::vector<std::string> links;
    if (DIR* dir = ::opendir(ByIdFolder().c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                links.push_back(ByIdFolder() + "/" + entry->d_name);
        ::closedir(dir);
    }
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        const std::string target = Resolved(link);
        if (target.empty() || !IsCharDevice(target))
            continue;
        bool renamed = false;
        for (SerialPortInfo& p : found)
            if (p.device == target) {
                p.device = link;
                renamed = true;
                break;
            }
        if (!renamed)
            found.push_back({link, PseudoTerminalNote(target)});
    }

    // libserialport lists only devices with a sysfs entry: a port mapped to
    // a symlink (the simulator's link) or to a pseudo-terminal would look
    // absent although it opens. Add every mapped device that exists, under
    // the name it is mapped by.
    for (int port = 1; port <= 16; ++port) {
        const std::string mapped = ComPortMapping(port);
        if (mapped.empty() || !IsCharDevice(mapped))
            continue;
        const std::string resolved = Resolved(mapped);
        bool listed = false;
        std::string description;
        for (const SerialPortInfo& p : found) {
            if (p.device == mapped)
                listed = true;
            else if (!resolved.empty() && Resolved(p.device) == resolved)
                description = p.description;
        }
        if (listed)
            continue;
        if (description.empty())
            description = PseudoTerminalNote(resolved);
        found.push_back({mapped, description});
    }
    return found;
}
