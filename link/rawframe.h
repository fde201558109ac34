// Raw frames for the maintenance console: a frame the operator typed goes to
// the controller as it is, and the reply comes back as it came, byte for
// byte, with nothing parsed, checked or reported on the way.
//
// Typed text and shown bytes use one notation: printable ASCII stands for
// itself, and \r, \n, \t, \\ and \xHH stand for the other bytes.
//
// Threads: RawControllerExchange on the UI thread only; the rest is pure.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a typed frame, with a carriage return added unless the text
// already ends with one. False, with the reason in `problem`, for an escape
// that is not one of the five or a text that holds no byte.
bool DecodeTypedFrame(std::string_view typed, std::vector<unsigned char>& frame,
                      std::string& problem);
// The bytes in that notation: "#01R00= 023.4C\r".
std::string VisibleBytes(std::span<const unsigned char> bytes);

struct RawReply {
    // 0 when the reply ended with its carriage return; otherwise the
    // RS-232 error that ended it (RS232_ERR_TIMEOUT when the controller
    // fell silent, with what came before it in `bytes`).
    int status = 0;
    // Whether the whole frame went out (when not, status is the write's).
    bool written = false;
    std::vector<unsigned char> bytes;
    // From the end of the write to the last byte read (or the error).
    double seconds = 0.0;
};

// Longest reply kept; a controller's reply is far shorter.
constexpr int RAW_REPLY_MAX = 64;

// One exchange under the exchange lock: the queues are emptied, the frame
// is written, and bytes are read one at a time until a carriage return,
// RAW_REPLY_MAX bytes, or a pause of the read time-out (3 s). The link
// state, the history and the popups are left alone: the caller shows what
// happened.
RawReply RawControllerExchange(std::span<const unsigned char> frame);
