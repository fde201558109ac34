#include "link/values.h"

#include "app/messages.h"
#include "app/state.h"
#include "display/chart.h"
#include "display/unit.h"
#include "history/Histbuf.h"
#include "link/commands.h"
#include "link/linkstate.h"
#include "link/linkstats.h"
#include "link/serial.h"
#include "monitor/appearance.h"
#include "platform/threadpool.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

bool firstReading = true;

namespace {

constexpr int VALUE_START = 6;  // after the echo "01R01="
constexpr int MAX_VALUE_CHARS = 11;
constexpr int TYPE_START = 4;  // identification: characters 5 to 11
constexpr int TYPE_CHARS = 7;

using Reply = std::array<unsigned char, REPLY_BUFFER_SIZE>;

char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
}

// Case-insensitive search; -1 when absent.
int FindNoCase(std::string_view text, std::string_view pattern)
{
    if (pattern.empty() || pattern.size() > text.size())
        return -1;
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && Lower(static_cast<unsigned char>(text[i + k])) ==
                                         Lower(static_cast<unsigned char>(pattern[k])))
            ++k;
        if (k == pattern.size())
            return static_cast<int>(i);
    }
    return -1;
}

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What strtod reads from the start of text, in the "C" locale: leading
// blanks, an optional sign, a decimal number (or inf/nan); 0 when there is
// no number. Hexadecimal numbers are not read (no controller sends them).
double ReadNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0.0;
    double v = 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // As strtod: too large is infinity, too small is zero.
        const std::string_view number(first, static_cast<size_t>(end - first));
        const size_t e = number.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        v = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -v : v;
}

// One exchange under the exchange lock; the reply is copied out so that it
// is parsed after the lock is given back.
// Returns -1 when the command could not be written, else what
// ReadControllerReply gave (1 or 0).
int Exchange(int command, Reply& reply)
{
    const auto lock = LockControllerExchange();
    if (SendControllerCommand(command, 0) == 0)
        return -1;
    const int got = ReadControllerReply();
    std::memcpy(reply.data(), replyBuffer, reply.size());
    return got;
}

}  // namespace

bool ParseValueReply(std::span<const unsigned char> buf, std::string_view echo, float& value,
                     uint8_t& celsius)
{
    // The reply's own characters: up to its carriage return.
    size_t length = 0;
    while (length < buf.size() && buf[length] != '\r')
        ++length;
    const std::string_view reply(reinterpret_cast<const char*>(buf.data()), length);

    if (FindNoCase(reply, echo) < 0)
        return false;
    int letter = FindNoCase(reply, "F");
    const bool isCelsius = letter < 0;
    if (isCelsius)
        letter = FindNoCase(reply, "C");
    if (letter < VALUE_START || letter > VALUE_START + MAX_VALUE_CHARS)
        return false;
    const double v =
        ReadNumber(reply.substr(VALUE_START, static_cast<size_t>(letter - VALUE_START)));
    if (std::isnan(v))
        return false;
    value = static_cast<float>(v);
    celsius = isCelsius ? 1 : 0;
    return true;
}

namespace {

// The set value last said to lie outside the range (NaN: none), so that a
// run reading the same value every second logs it once.
float loggedOutside = std::numeric_limits<float>::quiet_NaN();

// The set value is shown as read, wherever it lies. Within the program's
// range it also becomes the setpoint, as a reading always made it; outside
// it there is no setpoint until the operator chooses one, since any number
// in its place (the nearest limit, say) would send the block somewhere
// nobody chose.
void ShowSetValue(const Reading& r)
{
    const bool inRange = InUnitRange(r.setValue, r.celsius);
    // The controller switched its unit itself (its own panel): the chart's
    // traces start again in the new one.
    const bool unitChanged = (programState.tempUnit.load() != 0) != (r.celsius != 0);
    programState.tempUnit = r.celsius;
    programState.controllerSetValue = r.setValue;
    programState.setValue = inRange ? r.setValue : std::numeric_limits<float>::quiet_NaN();
    MarkSetValueOutside(!inRange, r.celsius);
    ApplyTemperatureUnit(r.celsius);
    SetCtrlVal(mainPanel, MAIN_SV_GAUGE, r.setValue);
    SetCtrlVal(mainPanel, MAIN_SV_DISPLAY, r.setValue);
    ShowSetpoint(mainPanel, programState.setValue);
    ShowValueLook();
    if (unitChanged)
        RebuildTimeAxis();
    if (inRange) {
        loggedOutside = std::numeric_limits<float>::quiet_NaN();
    } else if (r.setValue != loggedOutside) {
        loggedOutside = r.setValue;
        SendStat(HIST_WARN,
                 "Set value read from the controller: " + DegreesText(r.setValue, r.celsius) +
                     ", outside the range this program sets (" + UnitRangeText(r.celsius) + ")",
                 0, 0);
    }
}

}  // namespace

namespace {

Reading ReadBothValues()
{
    Reading r;
    Reply reply{};

    int got = Exchange(CMD_READ_SV, reply);
    if (got < 0)
        return r;
    if (got == 1) {
        if (!ParseValueReply(reply, "01R01=", r.setValue, r.celsius))
            return r;
        r.hasSetValue = true;
        r.count = 1;
        // On screen before the process value is asked for: a slow or failing
        // PV reply must not keep the old set value there for seconds. Calls
        // land in the order they were made, so a serial error of the PV
        // exchange comes after it.
        const Reading setValue = r;
        rtthread::Post([setValue] { ShowSetValue(setValue); });
    }

    got = Exchange(CMD_READ_PV, reply);
    if (got < 0)
        return r;
    if (got == 1) {
        uint8_t unused = 0;
        if (!ParseValueReply(reply, "01R00=", r.processValue, unused))
            return r;
        r.hasProcessValue = true;
        ++r.count;
    }
    r.rangeFollows = true;
    return r;
}

}  // namespace

Reading ReadValues()
{
    BeginReadingCount();
    const Reading r = ReadBothValues();
    EndReadingCount(r.count == 2, ControllerExchangesCancelled());
    return r;
}

void ShowReading(const Reading& r)
{
    if (r.hasProcessValue) {
        programState.processValue = r.processValue;
        SetCtrlVal(mainPanel, MAIN_PV_GAUGE, r.processValue);
        SetCtrlVal(mainPanel, MAIN_PV_DISPLAY, r.processValue);
    }
    if (r.rangeFollows) {
        if (std::exchange(firstReading, false))
            InitAutoScale(programState.tempUnit);
        else
            TrackAutoScale();
    }
    if (r.count == 2) {
        SetLinkState(LINK_CONNECTED);
    } else {
        // A serial error has already said what went wrong; an empty or
        // unreadable reply has not.
        const int state = GetLinkState();
        if (state == LINK_CONNECTED || state == LINK_OPEN)
            SetLinkState(LINK_NO_REPLY);
    }
}

int ReadControllerValues(Reading* taken, void (*alsoShow)(const Reading&))
{
    const Reading reading = ReadValues();
    // From the worker the reading is handed over whole and the worker goes
    // on at once; its next cycle starts a second later, long after this.
    rtthread::Post([reading, alsoShow] {
        ShowReading(reading);
        if (alsoShow != nullptr)
            alsoShow(reading);
    });
    if (taken != nullptr)
        *taken = reading;
    return reading.count;
}

void IdentifyController()
{
    Reply reply{};
    if (Exchange(CMD_IDENTIFY, reply) != 1)
        return;
    // Only the reply's own characters: a short reply gives what it has,
    // never its carriage return or the fill behind it.
    int length = 0;
    while (length < REPLY_BUFFER_SIZE && reply[static_cast<size_t>(length)] != '\r')
        ++length;
    const int take = std::clamp(length - TYPE_START, 0, TYPE_CHARS);
    char* type = programState.controllerType;
    std::memset(type, 0, sizeof programState.controllerType);
    std::memcpy(type, reply.data() + TYPE_START, static_cast<size_t>(take));

    ShowLinkStatus();
    ShowStatusOverlay(std::string("_controller type: ") + type);
    Delay(2.0);
    HideStatusOverlay();
}

int RetrieveParameters()
{
    SetBusyAppearance();
    const Reading reading = ReadValues();
    ShowReading(reading);
    if (reading.count == 2) {
        IdentifyController();
        programState.monitorState = 1;
        SetGoAppearance();
        blinkFlags = static_cast<uint8_t>(blinkFlags & ~BLINK_GO);
        SetCtrlAttribute(mainPanel, MAIN_GO, ATTR_CMD_BUTTON_COLOR, MakeColor(0xC0, 0xC0, 0xC0));
        return 0;
    }
    NotifyUser("WARNING", "Could not retrieve some or all of the parameters.", 1, HIST_WARN);
    for (const int control : {MAIN_GO, MAIN_ABOUT, MAIN_HISTORY, MAIN_SETTINGS})
        SetCtrlAttribute(mainPanel, control, ATTR_DIMMED, 0);
    return 1;
}
