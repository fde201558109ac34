// Port numbers and the devices they reach: the settings store's subkey
// "Ports" holds "COMn" → device path for the ports the operator mapped.
// The serial layer is handed the path (through ComPortDevice, installed as
// its device lookup when the run-time starts) and never reads the store.

#include "platform/registry.h"
#include "platform/rs232.h"
#include "platform/serial/port_list.h"

namespace {

constexpr const char* PORTS_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Ports";
// The ports whose mapped devices the settings dialog lists as well.
constexpr int LISTED_PORTS = 16;

bool ValidPort(int port) { return port >= 1 && port <= RS232_MAX_PORT; }

std::string PortName(int port) { return "COM" + std::to_string(port); }

}  // namespace

std::string ComPortMapping(int port)
{
    std::string mapped;
    if (ValidPort(port))
        RegReadString(REGKEY_HKCU, PORTS_KEY, PortName(port), mapped);
    return mapped;
}

std::string ComPortDevice(int port)
{
    if (!ValidPort(port))
        return {};
    std::string mapped = ComPortMapping(port);
    return !mapped.empty() ? mapped : "/dev/ttyS" + std::to_string(port - 1);
}

int MapComPort(int port, std::string_view device)
{
    if (!ValidPort(port))
        return RS232_ERR_BAD_PORT;
    if (device.empty())
        return RS232_ERR_BAD_PARAMETER;
    return RegWriteString(REGKEY_HKCU, PORTS_KEY, PortName(port), device) < 0
               ? RS232_ERR_CONFIG_FAILED
               : RS232_NO_ERROR;
}

std::vector<SerialPortInfo> ListSerialPorts()
{
    std::vector<std::string> mapped;
    for (int port = 1; port <= LISTED_PORTS; ++port)
        mapped.push_back(ComPortMapping(port));
    return rtserial::ListSerialPortsBeside(mapped);
}
