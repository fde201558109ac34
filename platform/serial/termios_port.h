// Internal to the serial run-time: a port on a tty device through termios.
#pragma once

#include "platform/serial/port_io.h"

#include <string>

namespace rtserial {

// Whether the line settings are ones a tty can be given.
bool ValidLine(const LineSettings& line);

// Opens the device non-blocking, locks it for this process and gives it the
// line settings; nullptr with error set when it cannot.
std::unique_ptr<PortIo> OpenTermiosPort(const std::string& device, const LineSettings& line,
                                        const CancelSignal& cancel, int& error);

// Whether another open port (of any process) holds the device's lock.
bool DeviceHeld(const std::string& device);

}  // namespace rtserial
