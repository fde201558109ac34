// The event log: SendStat, the line layout, the status LEDs and blink bits.
#include "history/Histbuf.h"
#include "history/history_list.h"

#include "app/state.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/history.h"

#include <algorithm>
#include <charconv>

// Turns each event into one coloured, length-limited label, appends it to the history list and
// updates the status LEDs and blink bits. SendStat makes room first, builds the label through
// BuildHistLine, appends it and then moves the selection to the end. histCount mirrors the list's
// length and supplies the newest line's index, so it changes only when the list call succeeds.
uint32_t histCount = 0;
uint16_t BLINK_REG = 0;
int histErrStat = 0;

namespace {

constexpr std::string_view kWhite = "\033fgFFFFFF";

// A label carries colour, prefix, then after; the two STAT rows leave after empty because their
// text is already white.
struct KindLayout {
    std::string_view colour;
    std::string_view prefix;
    std::string_view after;
};

// Indexed by kind; entry 0 is unused.
constexpr KindLayout kLayouts[] = {
    {},
    {"\033fg00FF00", "DONE: ", kWhite},
    {"\033fgFFFF00", "INFO: ", kWhite},
    {"\033fgFF00FF", "WARN: ", kWhite},
    {"\033fgFF0000", "ERR : ", kWhite},
    {kWhite, "STAT: ", {}},
    {kWhite, "STAT: ", {}},
};

// Pads with zeros and upper-cases hex digits: 5 in base 10 with minDigits 2 gives "05", 31 in base
// 16 gives "1F".
void AppendNumber(std::string& line, unsigned value, int base, int minDigits)
{
    // 16 bytes hold any 32-bit value in the bases used here, 10 and 16.
    char digits[16];
    const auto res = std::to_chars(digits, digits + sizeof digits, value, base);
    const auto count = static_cast<int>(res.ptr - digits);
    for (int i = count; i < minDigits; ++i)
        line += '0';
    for (const char* p = digits; p != res.ptr; ++p)
        line += static_cast<char>(*p >= 'a' && *p <= 'f' ? *p - 'a' + 'A' : *p);
}

void SetLed(int led, int on) { SetCtrlVal(histPanel, led, on); }

}  // namespace

std::string BuildHistLine(int kind, std::string_view text, int value, const HistStamp* stamp)
{
    // Must precede the kLayouts lookup, which has no bounds check of its own.
    if (kind < HIST_DONE || kind > HIST_RESET)
        return {};
    std::string line;
    line.reserve(HIST_MAX_LINE + 1);
    if (stamp != nullptr) {
        // "%d/%d %02d:%02d " without going through the C locale.
        AppendNumber(line, static_cast<unsigned>(stamp->month), 10, 1);
        line += '/';
        AppendNumber(line, static_cast<unsigned>(stamp->day), 10, 1);
        line += ' ';
        AppendNumber(line, static_cast<unsigned>(stamp->hour), 10, 2);
        line += ':';
        AppendNumber(line, static_cast<unsigned>(stamp->minute), 10, 2);
        line += ' ';
    }
    const KindLayout& layout = kLayouts[kind];
    line += layout.colour;
    line += layout.prefix;
    line += layout.after;
    const size_t textStart = line.size();
    line += text;
    // A line break would split the label into two lines of hist.dat.
    std::replace_if(
        line.begin() + static_cast<std::ptrdiff_t>(textStart), line.end(),
        [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // Zero means no value and adds nothing. Others follow the text as hex without a separator, and
    // negatives appear as their unsigned pattern: -1 gives FFFFFFFF with a 32-bit int.
    if (value != 0)
        AppendNumber(line, static_cast<unsigned>(value), 16, 1);
    // The cut falls at the end, so an overlong text loses the value first.
    if (line.size() > static_cast<size_t>(HIST_MAX_LINE))
        line.resize(HIST_MAX_LINE);
    return line;
}

void DropOldestLine()
{
    // Dropping comes before appending, so with single-line events the count settles at 1001: 1001
    // falls to 1000, then the new line restores it.
    if (histCount > 1000 && DeleteListItem(histPanel, HIST_LIST, 0, 1) >= 0)
        --histCount;
}

void AppendLine(std::string_view label)
{
    if (InsertListItem(histPanel, HIST_LIST, -1, label, 0) >= 0)
        ++histCount;
}

void SelectNewestLine()
{
    // Without this guard an empty list would wrap the unsigned subtraction.
    if (histCount > 0)
        SetCtrlIndex(histPanel, HIST_LIST, static_cast<int>(histCount - 1));
}

void SendStat(int kind, std::string_view text, int value, int blink)
{
    DropOldestLine();

    HistStamp stamp{};
    int year = 0;
    int seconds = 0;
    // If either the date or the time fails, the line goes out without a stamp rather than with
    // half of one.
    const bool haveStamp = GetSystemDate(stamp.month, stamp.day, year) == 0 &&
                           CVI_GetSystemTime(stamp.hour, stamp.minute, seconds) == 0;
    const HistStamp* when = haveStamp ? &stamp : nullptr;

    switch (kind) {
    case HIST_DONE:
        SetLed(HIST_DONE_LED, 1);
        AppendLine(BuildHistLine(kind, text, value, when));
        // DONE and ERR put out each other's LED; INFO and WARN leave the others as they are.
        SetLed(HIST_ERR_LED, 0);
        break;
    case HIST_INFO:
        SetLed(HIST_INFO_LED, 1);
        AppendLine(BuildHistLine(kind, text, value, when));
        break;
    case HIST_WARN:
        SetLed(HIST_WARN_LED, 1);
        AppendLine(BuildHistLine(kind, text, value, when));
        break;
    case HIST_ERR: {
        SetLed(HIST_ERR_LED, 1);
        histErrStat = 0;
        const std::string line = BuildHistLine(kind, text, value, when);
        SetLed(HIST_DONE_LED, 0);
        AppendLine(line);
        break;
    }
    case HIST_STAT: AppendLine(BuildHistLine(kind, text, value, when)); break;
    case HIST_RESET:
        if (!text.empty())
            AppendLine(BuildHistLine(kind, text, value, when));
        SetLed(HIST_DONE_LED, 0);
        SetLed(HIST_INFO_LED, 0);
        SetLed(HIST_ERR_LED, 0);
        SetLed(HIST_WARN_LED, 0);
        BLINK_REG = 0;
        // Keeps the shared code below from setting bit 6 in the register just cleared.
        blink = 0;
        break;
    default: break;
    }

    SelectNewestLine();
    // The register has 16 bits; a kind outside them has no bit to set.
    if (blink != 0 && kind >= 0 && kind < 16)
        BLINK_REG = static_cast<uint16_t>(BLINK_REG | (1u << kind));
}

int IsHistErrStat() { return histErrStat; }

void ClearHistErrStat() { histErrStat = 0; }

// Resets variables only; the list's labels and the LEDs stay, so histCount matches the list
// afterwards only if that is empty.
void ResetHistoryState()
{
    histCount = 0;
    BLINK_REG = 0;
    histErrStat = 0;
    histfile = 0;
    histSaveOnClose = 0;
    histLoaded = false;
    histUnreadStatus = 0;
    histSearchText.clear();
    histSearchPos = 0;
    histFileName = "hist.dat";
}
