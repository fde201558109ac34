// ParseValueReply on any reply text. Besides staying inside its buffer (the
// input lies in a heap block of exactly its own size, so a read past it is an
// AddressSanitizer report), the parser is held to its contract, checked
// against an independent reading of the same text:
//  - only the characters before the first carriage return count;
//  - the echo must be present, the unit letter is the first F, else the
//    first C (either case), and must lie 6 to 17 characters in;
//  - the value is what the C library's strtod reads from position 6 up to
//    the letter in the "C" locale (hexadecimal excepted: controllers never
//    send it and the parser does not read it), NaN is refused;
//  - a refused reply leaves the outputs untouched;
//  - the same reply in replyBuffer's layout (CR, then 0xFF fill) parses the
//    same.
// The process runs under a decimal-comma locale when one is installed, so
// that a parser that follows the user's locale is caught as well.
#include "link/serial.h"
#include "link/values.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

locale_t cLocale = nullptr;

void Fail(const char* what, std::string_view reply)
{
    std::fprintf(stderr, "fuzz_value_reply: %s; reply (%zu bytes):", what, reply.size());
    for (const char c : reply)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t FindNoCase(std::string_view text, std::string_view pattern)
{
    const auto it = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                                [](char a, char b) { return Lower(a) == Lower(b); });
    return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

bool LooksHexadecimal(std::string_view number)
{
    size_t i = 0;
    while (i < number.size() && std::strchr(" \t\n\v\f\r", number[i]) != nullptr &&
           number[i] != '\0')
        ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    return i + 1 < number.size() && number[i] == '0' && Lower(number[i + 1]) == 'x';
}

struct Expected {
    bool ok = false;
    bool compareValue = false;
    float value = 0.0f;
    uint8_t celsius = 0;
};

Expected Reference(std::string_view whole, std::string_view echo)
{
    Expected e;
    const std::string_view reply = whole.substr(0, whole.find('\r'));
    if (FindNoCase(reply, echo) == std::string_view::npos)
        return e;
    size_t letter = FindNoCase(reply, "F");
    e.celsius = 0;
    if (letter == std::string_view::npos) {
        letter = FindNoCase(reply, "C");
        e.celsius = 1;
    }
    if (letter == std::string_view::npos || letter < 6 || letter > 6 + 11)
        return e;
    const std::string number(reply.substr(6, letter - 6));
    // strtod stops at a NUL; so does the text handed to it here, and the
    // parser must read no further than strtod does.
    const double v = strtod_l(number.c_str(), nullptr, cLocale);
    if (std::isnan(v))
        return e;
    e.ok = true;
    e.compareValue = !LooksHexadecimal(number.c_str());
    e.value = static_cast<float>(v);
    return e;
}

void Check(std::string_view reply, std::span<const unsigned char> buf, std::string_view echo)
{
    constexpr float kUntouched = -12345.5f;
    float value = kUntouched;
    uint8_t celsius = 77;
    const bool ok = ParseValueReply(buf, echo, value, celsius);
    const Expected e = Reference(reply, echo);
    if (ok != e.ok)
        Fail(ok ? "accepted a reply the contract refuses" : "refused a reply the contract accepts",
             reply);
    if (!ok) {
        if (value != kUntouched || celsius != 77)
            Fail("a refused reply changed the outputs", reply);
        return;
    }
    if (celsius != e.celsius)
        Fail("wrong unit", reply);
    if (std::isnan(value))
        Fail("NaN accepted", reply);
    if (e.compareValue && !(value == e.value && std::signbit(value) == std::signbit(e.value)))
        Fail("value differs from what strtod reads", reply);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (cLocale == nullptr)
        std::abort();
    // A decimal-comma locale when the machine has one; the C locale otherwise.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::span<const unsigned char> raw(data, size);
    Check(reply, raw, "01R01=");
    Check(reply, raw, "01R00=");

    // The same reply as ReadComReply leaves it: the characters, CR, 0xFF.
    if (size < REPLY_BUFFER_SIZE && reply.find('\r') == std::string_view::npos) {
        std::vector<unsigned char> laidOut(REPLY_BUFFER_SIZE, 0xFF);
        std::copy(data, data + size, laidOut.begin());
        laidOut[size] = '\r';
        for (const std::string_view echo : {"01R01=", "01R00="}) {
            float a = 0.0f;
            float b = 0.0f;
            uint8_t ca = 0;
            uint8_t cb = 0;
            const bool okRaw = ParseValueReply(raw, echo, a, ca);
            const bool okLaid = ParseValueReply(laidOut, echo, b, cb);
            if (okRaw != okLaid || (okRaw && (std::memcmp(&a, &b, sizeof a) != 0 || ca != cb)))
                Fail("the reply parses differently in replyBuffer's layout", reply);
        }
    }
    return 0;
}
