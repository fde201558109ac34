/*
 * Reads the text of a run's data file into a RunData and formats a RunData as a duration or as CSV
 * lines. ParseRunFile cuts the text into line views, checks the header and column lines, then
 * reads one sample per line into a local RunData, which replaces the caller's only after the last
 * line has read. The views point into the caller's text, so it must outlive the call; the strings
 * kept are copies. ParseIsoLocalTime turns dates into seconds through DaysFromCivil, and Clock
 * does the reverse.
 */
#include "display/runfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::string_view HEADER_START = "# RX7300 run; controller: ";
constexpr std::string_view PORT_MARK = "; port: COM";
constexpr std::string_view STARTED_MARK = "; started: ";
constexpr std::string_view COLUMNS = "time,seconds,set_value,process_value,unit";
// Longer than any run goes (over 30 years), short enough for whole-second
// arithmetic.
constexpr double MAX_RUN_SECONDS = 1e9;

// The whole text has to be the number: from_chars stops at the first other character, so "12a"
// fails on the end check although value already holds 12.
bool ReadInt(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// from_chars reads "." as the decimal point in every locale. It also accepts "inf" and "nan",
// which the isfinite test refuses, so no such value reaches the samples.
template <typename T>
bool ReadNumber(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d)
{
    // The year is counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down below zero: January of year 0 is y = -1,
    // giving era -1 and yoe 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself era is 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468
    // gives 0.
    return static_cast<long long>(era) * 146097 + doe - 719468;
}

bool Digits(std::string_view text, size_t at, size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    for (size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return ReadInt(text.substr(at, count), value);
}

// Gives one piece more than there are separators: "a,,b" yields three, an empty line one empty
// piece.
std::vector<std::string_view> Split(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        fields.push_back(line.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos)
            return fields;
        start = at + 1;
    }
}

std::string LineError(size_t number, const char* what)
{
    return "line " + std::to_string(number) + ": " + what;
}

void AppendTenths(std::string& out, double value)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    std::string text(buf, ec == std::errc() ? end : buf);
    // A small negative value such as -0.04 rounds to "-0.0"; the sign is dropped so that a zero
    // reads as zero.
    out += text == "-0.0" ? "0.0" : text;
}

std::string Clock(double seconds, bool withDate)
{
    // Times come from the file's own dates (years 0 to 9999) or from
    // seconds the parser bounded; the clamp keeps the conversion defined.
    seconds = std::clamp(seconds, -1e12, 1e12);
    const long long whole = static_cast<long long>(std::floor(seconds));
    // Rounds down for times before 1970 as well: whole = -1 gives days -1 and inDay 86399, that is
    // 23:59:59 of the day before.
    const long long days = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    const long long inDay = whole - days * 86400;
    char buf[128];
    if (!withDate) {
        // Whole days go into the hours, which do not wrap at 24: 90000 seconds read "25:00:00".
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", inDay / 3600 + days * 24,
                      (inDay / 60) % 60, inDay % 60);
        return buf;
    }
    // Civil date from days (inverse of DaysFromCivil).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out the leap days so far, so that dividing by 365 gives the year of the
    // era: doe 135080 gives 134991 / 365 = 369. Below, mp counts months from March, so 10 and 11
    // are January and February.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d,
                  inDay / 3600, (inDay / 60) % 60, inDay % 60);
    return buf;
}

}  // namespace

bool ParseIsoLocalTime(std::string_view text, double& localTime)
{
    // 2026-12-15T16:20:05.123+01:00
    if (text.size() != 29 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' ||
        (text[23] != '+' && text[23] != '-') || text[26] != ':')
        return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0, oh = 0, om = 0;
    if (!Digits(text, 0, 4, y) || !Digits(text, 5, 2, mo) || !Digits(text, 8, 2, d) ||
        !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, s) ||
        !Digits(text, 20, 3, ms) || !Digits(text, 24, 2, oh) || !Digits(text, 27, 2, om))
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || oh > 23 ||
        om > 59)
        return false;
    // The offset is checked for form and range but not applied, which keeps the result on the
    // run's own clock: 16:20:05.123 gives the same number with +01:00 as with -05:00.
    localTime = static_cast<double>(DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) +
                ms / 1000.0;
    return true;
}

int ParseRunFile(std::string_view text, RunData& run, std::string& error)
{
    RunData parsed;
    std::vector<std::string_view> lines = Split(text, '\n');
    // The file ends with a line break, which leaves one empty piece.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (std::string_view& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

    const std::string_view header = lines.empty() ? std::string_view() : lines[0];
    // The first port mark and the last start mark bound the port part, so a device name that holds
    // "; started: " itself stays whole.
    const size_t portAt = header.find(PORT_MARK);
    const size_t startedAt = header.rfind(STARTED_MARK);
    if (header.substr(0, HEADER_START.size()) != HEADER_START || portAt == std::string_view::npos ||
        startedAt == std::string_view::npos || startedAt < portAt) {
        error = LineError(1, "not the header of a run file");
        return RUNFILE_ERR_HEADER;
    }
    parsed.controllerType =
        std::string(header.substr(HEADER_START.size(), portAt - HEADER_START.size()));
    const std::string_view portPart =
        header.substr(portAt + PORT_MARK.size(), startedAt - portAt - PORT_MARK.size());
    // For "1 (/dev/ttyUSB0)" open is 1 and the device takes 16 - 1 - 3 = 12 characters. An empty
    // part has no " (", so back() is not reached for it.
    const size_t open = portPart.find(" (");
    if (open == std::string_view::npos || portPart.back() != ')' ||
        !ReadInt(portPart.substr(0, open), parsed.port)) {
        error = LineError(1, "the port does not read");
        return RUNFILE_ERR_HEADER;
    }
    parsed.device = std::string(portPart.substr(open + 2, portPart.size() - open - 3));
    parsed.started = std::string(header.substr(startedAt + STARTED_MARK.size()));
    if (!ParseIsoLocalTime(parsed.started, parsed.startLocalTime)) {
        error = LineError(1, "the start time does not read");
        return RUNFILE_ERR_HEADER;
    }

    // Columns after the unit are later additions; the first five stay.
    if (lines.size() < 2 || lines[1].substr(0, COLUMNS.size()) != COLUMNS ||
        (lines[1].size() > COLUMNS.size() && lines[1][COLUMNS.size()] != ',')) {
        error = LineError(2, "not the column names of a run file");
        return RUNFILE_ERR_COLUMNS;
    }
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string_view> f = Split(lines[i], ',');
        RunSample sample;
        const char* what = nullptr;
        if (f.size() < 5)
            what = "fewer than five columns";
        else if (!ParseIsoLocalTime(f[0], sample.localTime))
            what = "the time does not read";
        else if (!ReadNumber(f[1], sample.secondsSinceGo) || sample.secondsSinceGo < 0 ||
                 sample.secondsSinceGo > MAX_RUN_SECONDS)
            what = "the seconds do not read";
        else if (!ReadNumber(f[2], sample.setValue))
            what = "the set value does not read";
        else if (!ReadNumber(f[3], sample.processValue))
            what = "the process value does not read";
        else if (f[4] != "C" && f[4] != "F")
            what = "the unit is neither C nor F";
        if (what != nullptr) {
            error = LineError(i + 1, what);
            return RUNFILE_ERR_LINE;
        }
        sample.celsius = f[4] == "C" ? 1 : 0;
        parsed.samples.push_back(sample);
    }
    run = std::move(parsed);
    error.clear();
    return 0;
}

std::string RunDuration(const RunData& run)
{
    // Rounded before Clock, which rounds down: 724.6 seconds read "0:12:05" and not "0:12:04".
    return Clock(run.samples.empty() ? 0.0 : std::round(run.samples.back().secondsSinceGo), false);
}

std::vector<std::string> RunCsvLines(const RunData& run)
{
    // A unit change during a run leaves rows of both units, so each row
    // names its own.
    std::vector<std::string> lines;
    lines.push_back("seconds,time,set value,process value,unit,clock");
    for (const RunSample& s : run.samples) {
        char seconds[64];
        const auto [end, ec] = std::to_chars(seconds, seconds + sizeof seconds, s.secondsSinceGo,
                                             std::chars_format::fixed, 3);
        std::string line(seconds, ec == std::errc() ? end : seconds);
        line += ',' + Clock(std::round(s.secondsSinceGo), false) + ',';
        AppendTenths(line, s.setValue);
        line += ',';
        AppendTenths(line, s.processValue);
        line += s.celsius != 0 ? ",\u00B0C," : ",\u00B0F,";
        // The wall-clock time loses its fraction by rounding down, while the elapsed time above is
        // rounded to the nearest second.
        line += Clock(s.localTime, true);
        lines.push_back(line);
    }
    return lines;
}
