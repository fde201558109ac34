// A port on a tty through termios.
//
// The device is opened non-blocking and waited on with poll(), so that each
// call ends at its deadline whatever the device does. A device that goes
// away (USB adapter pulled, pseudo-terminal hung up) stays readable: poll
// reports POLLHUP and read() gives 0 bytes or EIO. Waiting for data there
// would spin until the deadline, so every such sign ends the call at once
// with RS232_ERR_DEVICE_GONE; the caller then drops the object, which closes
// the dead descriptor there and then: kept, it would hold the device's lock
// and its node (a pseudo-terminal's number stays taken until every
// descriptor of it is closed).
//
// Every wait also polls the port's cancel signal, which the quit raises.

#include "platform/serial/termios_port.h"

#include "platform/rs232.h"
#include "platform/serial/read_timing.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace rtserial {
namespace {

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

termios Config(const LineSettings& line)
{
    termios config{};
    cfmakeraw(&config);
    config.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    config.c_cflag |= CLOCAL | CREAD;
    constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    config.c_cflag |= line.dataBits >= 5 && line.dataBits <= 8 ? kSizes[line.dataBits - 5] : CS8;
    if (line.parity != NO_PARITY)
        config.c_cflag |= PARENB | (line.parity == ODD_PARITY ? PARODD : 0);
    if (line.stopBits == 2)
        config.c_cflag |= CSTOPB;
    if (line.cts)
        config.c_cflag |= CRTSCTS;
    config.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    config.c_cc[VMIN] = 0;
    config.c_cc[VTIME] = 0;
    cfsetispeed(&config, BaudConstant(line.baud));
    cfsetospeed(&config, BaudConstant(line.baud));
    return config;
}

bool GoneErrno(int e) { return e == EIO || e == ENXIO || e == ENODEV; }

int WaitMs(double deadline, int sliceMs)
{
    return rtserial::PollWaitMs(SteadySeconds(), deadline, sliceMs);
}

class TermiosPort final : public PortIo {
public:
    TermiosPort(int fd, const termios& config, const CancelSignal& cancel)
        : fd_(fd), config_(config), cancel_(cancel)
    {}
    ~TermiosPort() override { ::close(fd_); }
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    IoResult Write(std::span<const unsigned char> bytes, double deadline) override;
    IoResult Read(std::span<unsigned char> buffer, double deadline, const WaitTurn* turn,
                  int sliceMs) override;
    int FlushInput() override { return Flush(TCIFLUSH); }
    int FlushOutput() override { return Flush(TCOFLUSH); }
    void SetTimeout(double) override {}
    int SetCts(bool on) override
    {
        if (on)
            config_.c_cflag |= CRTSCTS;
        else
            config_.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        return ::tcsetattr(fd_, TCSANOW, &config_) == 0 ? RS232_NO_ERROR : RS232_ERR_CONFIG_FAILED;
    }

private:
    int Flush(int queue)
    {
        if (::tcflush(fd_, queue) != 0)
            return errno == EIO ? RS232_ERR_DEVICE_GONE : RS232_ERR_CONFIG_FAILED;
        return RS232_NO_ERROR;
    }

    int fd_;
    termios config_;
    const CancelSignal& cancel_;
};

IoResult TermiosPort::Write(std::span<const unsigned char> bytes, double deadline)
{
    size_t done = 0;
    const auto end = [&done](int status) { return IoResult{static_cast<int>(done), status}; };
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return end(GoneErrno(errno) ? RS232_ERR_DEVICE_GONE : RS232_ERR_WRITE_FAILED);
        // Output queue full: wait for room until the deadline.
        const int waitMs = WaitMs(deadline, -1);
        if (waitMs == 0)
            return end(RS232_ERR_TIMEOUT);
        pollfd pfd[2] = {{fd_, POLLOUT, 0}, {cancel_.Fd(), POLLIN, 0}};
        const int rc = ::poll(pfd, 2, waitMs);
        if (rc < 0 && errno != EINTR)
            return end(RS232_ERR_WRITE_FAILED);
        if (cancel_.Raised())
            return end(RS232_ERR_CANCELLED);
        if (rc > 0 && (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return end(RS232_ERR_DEVICE_GONE);
    }
    return end(RS232_NO_ERROR);
}

IoResult TermiosPort::Read(std::span<unsigned char> buffer, double deadline, const WaitTurn* turn,
                           int sliceMs)
{
    size_t got = 0;
    const auto end = [&got](int status) { return IoResult{static_cast<int>(got), status}; };
    while (got < buffer.size()) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {cancel_.Fd(), POLLIN, 0}};
        const int rc = ::poll(fds, 2, WaitMs(deadline, turn != nullptr ? sliceMs : -1));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return end(RS232_ERR_READ_FAILED);
        }
        if (cancel_.Raised())
            return end(RS232_ERR_CANCELLED);
        if (rc > 0) {
            if ((fds[0].revents & POLLIN) != 0) {
                const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
                if (n > 0) {
                    got += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                // Readable but nothing to read: the far end is gone.
                return end(n == 0 || GoneErrno(errno) ? RS232_ERR_DEVICE_GONE
                                                      : RS232_ERR_READ_FAILED);
            }
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                return end(RS232_ERR_DEVICE_GONE);
        }
        if (SteadySeconds() >= deadline)
            return end(RS232_ERR_TIMEOUT);
        if (turn != nullptr) {
            if (const int stop = (*turn)(); stop != RS232_NO_ERROR)
                return end(stop);
        }
    }
    return end(RS232_NO_ERROR);
}

int OpenLocked(const std::string& device, int& fdOut)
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
    fdOut = fd;
    return RS232_NO_ERROR;
}

}  // namespace

bool ValidLine(const LineSettings& line)
{
    return BaudConstant(line.baud) != B0 && line.parity >= NO_PARITY &&
           line.parity <= EVEN_PARITY && line.dataBits >= 5 && line.dataBits <= 8 &&
           (line.stopBits == 1 || line.stopBits == 2);
}

std::unique_ptr<PortIo> OpenTermiosPort(const std::string& device, const LineSettings& line,
                                        const CancelSignal& cancel, int& error)
{
    int fd = -1;
    error = OpenLocked(device, fd);
    if (error != RS232_NO_ERROR)
        return nullptr;
    const termios config = Config(line);
    if (!::isatty(fd) || ::tcsetattr(fd, TCSANOW, &config) != 0) {
        ::close(fd);
        error = RS232_ERR_CONFIG_FAILED;
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    return std::make_unique<TermiosPort>(fd, config, cancel);
}

bool DeviceHeld(const std::string& device)
{
    int fd = -1;
    const int rc = OpenLocked(device, fd);
    if (rc == RS232_NO_ERROR)
        ::close(fd);
    return rc == RS232_ERR_PORT_IN_USE;
}

}  // namespace rtserial
