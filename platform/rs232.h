// RS-232 run-time on POSIX termios. Port numbers map to devices: the text
// value "COMn" of the settings store's subkey "Ports" when present, else
// /dev/ttyS<n-1>. Results are counts or our own negative error codes.
// Each port may be used from any thread, one exchange at a time.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

enum { NO_PARITY = 0, ODD_PARITY = 1, EVEN_PARITY = 2 };
enum {
    RS232_NO_ERROR = 0,
    RS232_ERR_OPEN_FAILED = -2,  // device cannot be opened
    RS232_ERR_PORT_NOT_OPEN = -3,
    RS232_ERR_BAD_PORT = -4,  // number out of range
    RS232_ERR_DEVICE_NOT_FOUND = -6,
    RS232_ERR_BAD_PARAMETER = -7,
    RS232_ERR_WRITE_FAILED = -8,
    RS232_ERR_READ_FAILED = -9,
    RS232_ERR_DEVICE_GONE = -10,  // unplugged or hung up during I/O
    RS232_ERR_CONFIG_FAILED = -11,
    RS232_ERR_CANCELLED = -12,    // ended by CancelComWaits (quit)
    RS232_ERR_PORT_IN_USE = -13,  // another program holds the device
    RS232_ERR_TIMEOUT = -99,
    RS232_ERR_FRAMING = -305,  // framing error / unexpected data
};
enum { RS232_MAX_PORT = 255 };

// Opens and configures the port. The device is locked for this process
// (flock): a device that another instance holds gives RS232_ERR_PORT_IN_USE,
// and the lock goes with the process however it ends.
int OpenComConfig(int port, std::string_view deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
int SetCTSMode(int port, int mode);
int SetComTime(int port, double timeoutSeconds);
int FlushInQ(int port);
int FlushOutQ(int port);
// Returns the bytes written, or a negative error.
int ComWrt(int port, std::span<const unsigned char> bytes);
// Reads up to buffer.size() bytes; returns what arrived by the time-out
// (fewer bytes, possibly 0), or a negative error.
int ComRd(int port, std::span<unsigned char> buffer);
// Ends the read or write waiting on the port now, from any thread, and makes
// every later read and write on it fail at once with RS232_ERR_CANCELLED,
// until the port is opened again or closed. The quit uses it so that an
// exchange in progress (a controller trickling its reply) cannot hold it.
int CancelComWaits(int port);
// 1 while the port's waits are cancelled, else 0.
int ComWaitsCancelled(int port);
// Whether the device that the port number maps to is held open by another
// program of ours (each open port holds an exclusive lock on its device):
// 1 held, 0 free or not there. The port itself is neither opened nor
// configured by it.
int ComPortInUse(int port);
// The status of the last failed RS-232 call on the calling thread.
int ReturnRS232Err();
const char* GetRS232ErrorString(int code);
// Device path that a port number maps to now.
std::string ComPortDevice(int port);
// The device the settings store maps the port to, or empty when it is not
// mapped (the port then reaches /dev/ttyS<n-1>).
std::string ComPortMapping(int port);
// Maps the port to a device in the settings store; an open port keeps its
// device until it is opened again. 0, or a negative error.
int MapComPort(int port, std::string_view device);

// Ports present on the machine, for the settings dialog: what libserialport
// enumerates, each under its stable /dev/serial/by-id name where udev made
// one, and every existing device that COM1..COM16 are mapped to under the
// name it is mapped by (a pseudo-terminal or a link to one included).
struct SerialPortInfo {
    std::string device;       // "/dev/serial/by-id/usb-FTDI_...", "/dev/ttyS0"
    std::string description;  // "FT232R USB UART", or empty
};
std::vector<SerialPortInfo> ListSerialPorts();
