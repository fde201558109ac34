// Internal to the run-time services: the ports the settings dialog offers.
#pragma once

#include "platform/rs232.h"

#include <span>
#include <string>
#include <vector>

namespace rtserial {

// ListSerialPorts, given the devices that ports are mapped to in the
// settings store (in port order; the serial layer does not read it).
std::vector<SerialPortInfo> ListSerialPortsBeside(std::span<const std::string> mappedDevices);

}  // namespace rtserial
