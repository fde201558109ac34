#include "link/commands.h"

#include "app/state.h"
#include "display/unit.h"
#include "link/serial.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Every setpoint frame written whole, from GO and from remote clients
// (the metrics count them). Any thread.
std::atomic<uint64_t> setpointFrames{0};

}  // namespace

namespace {

// Appends text to out at pos; false when it does not fit.
bool Append(std::span<char, MAX_FRAME> out, int& pos, std::string_view text)
{
    if (pos + static_cast<int>(text.size()) > MAX_FRAME)
        return false;
    std::memcpy(out.data() + pos, text.data(), text.size());
    pos += static_cast<int>(text.size());
    return true;
}

// The 6-character data field of a value write: a sign position, three
// integer digits, the point and one decimal (" 025.0", "-005.0").
//
// The sign comes from the value itself; the zero padding from the magnitude
// as rounded to one decimal. Choosing the padding before rounding would give
// 9.96 the field " 0010.0", one character too long for the controller.
// std::to_chars never looks at the user's locale, so the point stays a point.
bool AppendField(std::span<char, MAX_FRAME> out, int& pos, double v)
{
    if (!std::isfinite(v))
        return false;
    char digits[32];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::fixed, 1);
    if (ec != std::errc())
        return false;
    const std::string_view magnitude(digits, static_cast<size_t>(end - digits));
    const size_t integerDigits = magnitude.size() - 2;  // before ".d"
    if (!Append(out, pos, v < 0.0 ? "-" : " "))
        return false;
    for (size_t i = integerDigits; i < 3; ++i)
        if (!Append(out, pos, "0"))
            return false;
    return Append(out, pos, magnitude);
}

}  // namespace

float UnitChangeSetValue(float v, uint8_t fromCelsius, uint8_t toCelsius)
{
    const bool toC = toCelsius != 0;
    double converted = ConvertTemperature(v, fromCelsius, toCelsius);
    const double lower = toC ? CELSIUS_MIN : FAHRENHEIT_MIN;
    const double upper = toC ? CELSIUS_MAX : FAHRENHEIT_MAX;
    if (converted > upper)
        converted = upper;
    if (converted < lower)
        converted = lower;
    return static_cast<float>(converted);
}

int BuildControllerFrame(int commandIndex, int value, float v, uint8_t tempUnit,
                         std::span<char, MAX_FRAME> out)
{
    int pos = 0;
    bool ok = Append(out, pos, "#");
    switch (commandIndex) {
    case CMD_READ_SV: ok = ok && Append(out, pos, "01R01"); break;
    case CMD_READ_PV: ok = ok && Append(out, pos, "01R00"); break;
    case CMD_IDENTIFY: ok = ok && Append(out, pos, "01?9"); break;
    case CMD_WRITE_SETPOINT:
        ok = ok && Append(out, pos, "01E01") && AppendField(out, pos, v) &&
             Append(out, pos, tempUnit != 0 ? "C" : "F");
        break;
    case CMD_SET_UNIT: {
        // The letter alone switches the controller's unit, and the number
        // beside it becomes its setpoint: it must be the block's own target
        // in the new unit, or the block heads for another temperature.
        const uint8_t toCelsius = value == 1 ? 1 : 0;
        ok = ok && Append(out, pos, "01E01") &&
             AppendField(out, pos, UnitChangeSetValue(v, tempUnit, toCelsius)) &&
             Append(out, pos, toCelsius != 0 ? "C" : "F");
        break;
    }
    default:
        // CMD_SET_DECIMAL and every other index: no frame is known.
        return 0;
    }
    ok = ok && Append(out, pos, "\r");
    return ok ? pos : 0;
}

int SendControllerCommand(int commandIndex, int value)
{
    std::array<char, MAX_FRAME> frame{};
    const float v = commandIndex == CMD_SET_UNIT ? programState.controllerSetValue.load()
                                                 : programState.setValue.load();
    const int count =
        BuildControllerFrame(commandIndex, value, v, programState.tempUnit.load(), frame);
    if (count == 0)
        return 0;
    const int written = WriteComBytes(std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(frame.data()), static_cast<size_t>(count)));
    if (written == count && commandIndex == CMD_WRITE_SETPOINT)
        ++setpointFrames;
    return written == count ? 1 : 0;
}

int SendSetpointFrame(float v, uint8_t celsius)
{
    std::array<char, MAX_FRAME> frame{};
    const int count = BuildControllerFrame(CMD_WRITE_SETPOINT, 0, v, celsius, frame);
    if (count == 0)
        return 0;
    const int written = WriteComBytes(std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(frame.data()), static_cast<size_t>(count)));
    if (written == count)
        ++setpointFrames;
    return written == count ? 1 : 0;
}

uint64_t SetpointFramesWritten() { return setpointFrames.load(); }
