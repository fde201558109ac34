#include "platform/rs232.h"

// Placeholder: filled in by the module's own work.

int OpenComConfig(int /*port*/, std::string_view /*deviceName*/, long /*baudRate*/, int /*parity*/, int /*dataBits*/, int /*stopBits*/, int /*inputQueueSize*/, int /*outputQueueSize*/) { return 0; }
int CloseCom(int /*port*/) { return 0; }
int SetCTSMode(int /*port*/, int /*mode*/) { return 0; }
int SetComTime(int /*port*/, double /*timeoutSeconds*/) { return 0; }
int FlushInQ(int /*port*/) { return 0; }
int FlushOutQ(int /*port*/) { return 0; }
int ComWrt(int /*port*/, std::span<const unsigned char> /*bytes*/) { return 0; }
int ComRd(int /*port*/, std::span<unsigned char> /*buffer*/) { return 0; }
int ReturnRS232Err() { return 0; }
const char* GetRS232ErrorString(int /*code*/) { return nullptr; }
std::string ComPortDevice(int /*port*/) { return {}; }
std::vector<SerialPortInfo> ListSerialPorts() { return {}; }
