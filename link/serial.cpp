#include "link/serial.h"

// Placeholder: filled in by the module's own work.

unsigned char replyBuffer[REPLY_BUFFER_SIZE]{};
int OpenComPort(int /*port*/) { return 0; }
int WriteComBytes(std::span<const unsigned char> /*bytes*/) { return 0; }
int ReadComReply(int /*maxCount*/) { return 0; }
int ReadControllerReply() { return 0; }
void ReportComError(std::string_view /*title*/, int /*errorCode*/, int /*log*/) {  }
std::recursive_mutex& ControllerExchangeMutex()
{
    static std::recursive_mutex m;
    return m;
}
