/*
 * Turns a typed line into controller bytes, sends them and collects the raw reply, and renders
 * bytes as readable text. DecodeTypedFrame yields a non-empty frame ending in a carriage return,
 * which RawControllerExchange writes unchanged. VisibleBytes uses the same escapes the decoder
 * accepts, so displayed bytes can be typed again.
 */
#include "link/rawframe.h"

#include "app/state.h"
#include "link/serial.h"
#include "platform/rs232.h"
#include "platform/utility.h"

#include <charconv>

namespace {

constexpr double WRITE_TIMEOUT_S = 0.05;
constexpr double READ_TIMEOUT_S = 3.0;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

}  // namespace

// On false, problem holds the reason and frame may keep the bytes decoded before the bad escape,
// so use frame only after true. On success problem is left untouched.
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
            // An unsigned parse takes no sign, blank or prefix: both
            // characters are digits exactly when both are taken.
            unsigned byte = 0;
            const char* digits = typed.data() + i + 1;
            // Here i is at the x, so both digits must lie inside typed: for "\x0D", size 4 and i
            // 1, the last digit is at 3 and fits.
            const bool two = i + 2 < typed.size();
            if (!two || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) {
                problem = "\\x needs two hexadecimal digits (\\x0D)";
                return false;
            }
            frame.push_back(static_cast<unsigned char>(byte));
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
    // "#01R01" gains a carriage return and becomes 7 bytes; a line typed with a final \r is not
    // given a second one.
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
                // High half first, always two digits: 0x1B becomes \x1B.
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
    // Held until return, so the flush, write and reply stay one exchange.
    const auto lock = LockControllerExchange();
    const int port = programState.comPort;
    SetComTime(port, WRITE_TIMEOUT_S);
    // As every command: a late reply to an earlier one is not taken for
    // this one's.
    FlushInQ(port);
    FlushOutQ(port);
    const int written = ComWrt(port, frame);
    // Taken after the write, so seconds leaves out the time spent writing.
    const double start = Timer();
    if (written != static_cast<int>(frame.size())) {
        // A negative result is kept as the error; a short count becomes a write failure, with
        // seconds not measured.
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
            // Bytes received before the error or time-out stay in reply.bytes.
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
