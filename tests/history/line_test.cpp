// The bytes of one history line, for every kind.
#include "history/Histbuf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the exact bytes BuildHistLine returns: an optional date and time, a colour code, a
// six-character prefix, the text and a hex suffix for a value other than 0. A table of cases runs
// through one parameterised test, and two further tests check the prefix width and the cut at 199
// bytes. No panel or clock is involved, so the expected strings are fixed. The table is built
// during static initialisation, so the constants it uses must stay above it in this file.
const std::string ESC = "\x1B";
// Month, day, hour, minute. Month and day are printed without padding, hour and minute with two
// digits: "3/14 09:05 ".
const HistStamp kMarch14{3, 14, 9, 5};

// One call and its result. The stamp is a pointer because null means a line without date and time;
// it must point to something that outlives the table, such as the constants here.
struct LineCase {
    const char* name;
    int kind;
    std::string text;
    int value;
    const HistStamp* stamp;
    std::string expected;
};

std::string PrintCase(const testing::TestParamInfo<LineCase>& info) { return info.param.name; }

class LineLayout : public testing::TestWithParam<LineCase> {};

TEST_P(LineLayout, IsByteExact)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(BuildHistLine(c.kind, c.text, c.value, c.stamp), c.expected);
}

const HistStamp kDec1{12, 1, 9, 5};
const HistStamp kDec31{12, 31, 23, 59};
const HistStamp kMidnight{1, 2, 0, 0};

// Negative values appear as their 32-bit two's complement: -305 is 0x100000000 - 0x131 = FFFFFECF.
// The smallest int is written as a subtraction because 2147483648 does not fit an int. CR LF
// becomes two blanks, one for each byte, and an unknown kind gives an empty string even with a
// stamp.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LineLayout,
    testing::Values(
        LineCase{"Done", HIST_DONE, "ok", 0, &kMarch14,
                 "3/14 09:05 " + ESC + "fg00FF00DONE: " + ESC + "fgFFFFFFok"},
        LineCase{"Info", HIST_INFO, "Global unit", 0, &kMarch14,
                 "3/14 09:05 " + ESC + "fgFFFF00INFO: " + ESC + "fgFFFFFFGlobal unit"},
        LineCase{"Warn", HIST_WARN, "w", 0, &kMarch14,
                 "3/14 09:05 " + ESC + "fgFF00FFWARN: " + ESC + "fgFFFFFFw"},
        LineCase{"Err", HIST_ERR, "e", 0, &kMarch14,
                 "3/14 09:05 " + ESC + "fgFF0000ERR : " + ESC + "fgFFFFFFe"},
        LineCase{"Stat", HIST_STAT, "Program started!", 0, &kMarch14,
                 "3/14 09:05 " + ESC + "fgFFFFFFSTAT: Program started!"},
        LineCase{"Reset", HIST_RESET, "r", 0, &kMarch14, "3/14 09:05 " + ESC + "fgFFFFFFSTAT: r"},
        LineCase{"NoDate", HIST_STAT, "x", 0, nullptr, ESC + "fgFFFFFFSTAT: x"},
        LineCase{"December1", HIST_STAT, "", 0, &kDec1, "12/1 09:05 " + ESC + "fgFFFFFFSTAT: "},
        LineCase{"December31", HIST_STAT, "", 0, &kDec31, "12/31 23:59 " + ESC + "fgFFFFFFSTAT: "},
        LineCase{"Midnight", HIST_STAT, "", 0, &kMidnight, "1/2 00:00 " + ESC + "fgFFFFFFSTAT: "},
        LineCase{"ValueTen", HIST_STAT, "t", 10, nullptr, ESC + "fgFFFFFFSTAT: tA"},
        LineCase{"Value255", HIST_ERR, "t", 255, nullptr,
                 ESC + "fgFF0000ERR : " + ESC + "fgFFFFFFtFF"},
        LineCase{"ValueMinusOne", HIST_STAT, "t", -1, nullptr, ESC + "fgFFFFFFSTAT: tFFFFFFFF"},
        LineCase{"ValueMinus305", HIST_STAT, "t", -305, nullptr, ESC + "fgFFFFFFSTAT: tFFFFFECF"},
        LineCase{"ValueIntMin", HIST_STAT, "", -2147483647 - 1, nullptr,
                 ESC + "fgFFFFFFSTAT: 80000000"},
        LineCase{
            "LineBreaksBecomeBlanks", HIST_ERR,
            "Could not retrieve some or all of the parameters.\nMonitoring stopped!", 0, nullptr,
            ESC + "fgFF0000ERR : " + ESC +
                "fgFFFFFFCould not retrieve some or all of the parameters. Monitoring stopped!"},
        LineCase{"CarriageReturns", HIST_INFO, "a\r\nb\r", 0, nullptr,
                 ESC + "fgFFFF00INFO: " + ESC + "fgFFFFFFa  b "},
        LineCase{"HighBytesKept", HIST_STAT,
                 "25\xB0"
                 "C \xC2\xAE",
                 0, nullptr,
                 ESC + "fgFFFFFFSTAT: 25\xB0"
                       "C \xC2\xAE"},
        LineCase{"KindZero", 0, "x", 0, &kMarch14, ""},
        LineCase{"KindSeven", 7, "x", 0, &kMarch14, ""},
        LineCase{"KindNegative", -4, "x", 0, &kMarch14, ""}),
    PrintCase);

TEST(LineLayout, AllPrefixesAreSixCharactersWide)
{
    for (int kind = HIST_DONE; kind <= HIST_RESET; ++kind) {
        const std::string line = BuildHistLine(kind, "|", 0, nullptr);
        // colour code (9 bytes), six-character prefix, then the white code for
        // kinds 1 to 4.
        const size_t bar = line.find('|');
        // 9 + 6 + 9 = 24 for the kinds with a second colour code, 9 + 6 = 15 for the two STAT
        // kinds.
        EXPECT_EQ(bar, kind <= HIST_ERR ? 24u : 15u) << "kind " << kind;
    }
}

TEST(LineLayout, IsCutAt199Bytes)
{
    const std::string text(300, 'x');
    // Date, colour code and prefix take 12 + 9 + 6 = 27 bytes, leaving room for 172 of the 300
    // x's. The suffix 1234 falls behind the cut, so the line ends in 'x'.
    const std::string line = BuildHistLine(HIST_STAT, text, 0x1234, &kDec31);
    ASSERT_EQ(line.size(), 199u);
    EXPECT_EQ(line.substr(0, 12), "12/31 23:59 ");
    EXPECT_EQ(line.back(), 'x');

    // A text that just fits keeps its value suffix.
    const std::string prefix = BuildHistLine(HIST_STAT, "", 0, nullptr);
    // 199 - 15 - 2 = 182 letters leave just enough room for "AB". One letter more makes 200 bytes,
    // and the last byte is cut.
    const std::string fits(199 - prefix.size() - 2, 'y');
    EXPECT_EQ(BuildHistLine(HIST_STAT, fits, 0xAB, nullptr), prefix + fits + "AB");
    EXPECT_EQ(BuildHistLine(HIST_STAT, fits + "y", 0xAB, nullptr).size(), 199u);
}

}  // namespace
