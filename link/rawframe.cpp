#include "link/rawframe.h"

#include "app/state.h"
#include "link/serial.h"
#include "platform/rs232.h"
#include "platform/utility.h"

namespace {

constexpr double WRITE_TIMEOUT_S = 0.05;
constexpr double READ_TIMEOUT_S = 3.0;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool DecodeTypedFrame(std::string_view typed, std::vector<unsigned char>& frame,
                      std::string& problem)
{
    frame.clear();
    for (size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c != '\\') {
            frame.push_back(static_cast<unsigned char>(c));
            continue;
        }
        const char e = i + 1 < typed.size() ? typed[i + 1] : '\0';
        ++i;
        switch (e) {
        case 'r': frame.push_back('\r'); break;
        case 'n': frame.push_back('\n'); break;
        case 't': frame.push_back('\t'); break;
        case '\\': frame.push_back('\\'); break;
        case 'x': {
            const int high = i + 1 < typed.size() ? HexValue(typed[i + 1]) : -1;
            const int low = i + 2 < typed.size() ? HexValue(typed[i + 2]) : -1;
            if (high < 0 || low < 0) {
                problem = "\\x needs two hexadecimal digits (\\x0D)";
                return false;
            }
            frame.push_back(static_cast<unsigned char>(high * 16 + low));
            i += 2;
            break;
        }
        default:
            problem = e == '\0'
                          ? std::string("a lone \\ at the end")
                          : "\\" + std::string(1, e) + " is no escape (\\r \\n \\t \\\\ \\xHH)";
            return false;
        }
    }
    if (frame.empty()) {
        problem = "nothing to send";
        return false;
    }
    if (frame.back() != '\r')
        frame.push_back('\r');
    return true;
}

std::string VisibleBytes(std::span<const unsigned char> bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const unsigned char b : bytes) {
        switch (b) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\\': text += "\\\\"; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                text += static_cast<char>(b);
            } else {
                text += "\\x";
                text += HEX_DIGITS[b >> 4];
                text += HEX_DIGITS[b & 0x0F];
            }
        }
    }
    return text;
}

RawReply RawControllerExchange(std::span<const unsigned char> frame)
{
    RawReply reply;
    const auto lock = LockControllerExchange();
    const int port = programState.comPort;
    SetComTime(port, WRITE_TIMEOUT_S);
    // As every command: a late reply to an earlier one is not taken for
    // this one's.
    FlushInQ(port);
    FlushOutQ(port);
    const int written = ComWrt(port, frame);
    const double start = Timer();
    if (written != static_cast<int>(frame.size())) {
        reply.status = written < 0 ? written : RS232_ERR_WRITE_FAILED;
        return reply;
    }
    reply.written = true;
    SetComTime(port, READ_TIMEOUT_S);
    reply.status = RS232_ERR_FRAMING;  // no carriage return within RAW_REPLY_MAX bytes
    while (static_cast<int>(reply.bytes.size()) < RAW_REPLY_MAX) {
        unsigned char byte = 0;
        const int got = ComRd(port, std::span<unsigned char>(&byte, 1));
        if (got != 1) {
            reply.status = got < 0 ? got : RS232_ERR_TIMEOUT;
            break;
        }
        reply.bytes.push_back(byte);
        if (byte == '\r') {
            reply.status = 0;
            break;
        }
    }
    reply.seconds = Timer() - start;
    return reply;
}
