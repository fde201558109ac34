/*
 * Checks FindPattern against a table of searches and against a view that ends inside a larger
 * string. A search is limited to a window of the buffer given by a start and a count. The expected
 * result is an index from the start of the buffer, not of the window, or -1 when nothing is found.
 * Most table rows search one sample reply, so their indexes can be counted off in that one string.
 */
#include "platform/utility.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// One call and its result. A count of -1 means up to the end of the buffer, and caseSensitive and
// fromRight are 0 or 1 flags. Buffer and pattern are views, so NUL bytes can be part of them when
// the literal carries the sv suffix.
struct PatternCase {
    std::string_view buffer;
    int start;
    int count;
    std::string_view pattern;
    int caseSensitive;
    int fromRight;
    int expected;
    const char* why;
};

// A controller reply: "#", address and command echo, value, unit, CR.
constexpr std::string_view kReply = "#01R01  25.0C\r"sv;

// kReply has 14 bytes: "#" at 0, "01" at 1 and again at 4, "R" at 3, "C" at 12 and CR at 13. With
// count 5 the window is bytes 0 to 4, so the "01" at 4 would need byte 5 and the search from the
// right gives 1.
const PatternCase kCases[] = {
    {kReply, 0, -1, "#", 1, 0, 0, "first byte"},
    {kReply, 0, -1, "\r", 1, 0, 13, "last byte"},
    {kReply, 0, -1, "01", 1, 0, 1, "first of two occurrences"},
    {kReply, 0, -1, "01", 1, 1, 4, "from the right: the later occurrence"},
    {kReply, 2, -1, "01", 1, 0, 4, "search starts at start"},
    {kReply, 0, 5, "01", 1, 1, 1, "count limits the window from the right"},
    {kReply, 0, 5, "R01", 1, 0, -1, "pattern crossing the window's end"},
    {kReply, 0, 6, "R01", 1, 0, 3, "pattern ending at the window's end"},
    {kReply, 0, -1, "c", 1, 0, -1, "case-sensitive misses the other case"},
    {kReply, 0, -1, "c", 0, 0, 12, "case-insensitive finds it"},
    {kReply, 0, -1, "r01", 0, 1, 3, "case-insensitive from the right"},
    {kReply, 0, -1, "25.0C\r!", 1, 0, -1, "pattern running past the buffer"},
    {kReply, 0, 100, "\r", 1, 0, 13, "count past the end is clipped"},
    {kReply, 50, -1, "#", 1, 0, -1, "start past the end finds nothing"},
    {kReply, -1, -1, "#", 1, 0, -1, "negative start"},
    {kReply, 0, -2, "#", 1, 0, -1, "negative count other than -1"},
    {kReply, 0, 0, "#", 1, 0, -1, "empty window"},
    {kReply, 3, -1, "", 1, 0, 3, "empty pattern: the start"},
    {kReply, 3, -1, "", 1, 1, 3, "empty pattern from the right: the start too"},
    {kReply, 99, -1, "", 1, 0, 14, "empty pattern, start clipped to the end"},
    {"", 0, -1, "#", 1, 0, -1, "empty buffer"},
    {"abc\xC4\xE4", 0, -1, "\xE4", 0, 0, 4, "Latin-1 byte compares exactly"},
    {"abc\xC4\xE4", 0, -1, "\xC4\xC4", 0, 0, -1, "no folding above 127"},
    {"ab\0cd\0ef"sv, 0, -1, "\0e"sv, 1, 0, 5, "NUL bytes are ordinary bytes"},
    {"[\x1b@", 0, -1, "\x1b@", 0, 0, 1, "punctuation is not folded into letters"},
    {"aaaa", 0, -1, "aa", 1, 1, 2, "overlapping from the right"},
    {"aaaa", 1, 2, "aa", 1, 0, 1, "exact window fit"},
};

TEST(FindPattern, Table)
{
    for (const auto& c : kCases) {
        EXPECT_EQ(FindPattern(c.buffer, c.start, c.count, c.pattern, c.caseSensitive, c.fromRight),
                  c.expected)
            << c.why;
    }
}

TEST(FindPattern, NeverReadsPastAViewIntoALargerBuffer)
{
    // The view ends before "XY"; a search that looked past it would find it.
    const std::string backing = "0123456789XY";
    // "9X" begins inside the view and ends outside it, "XY" lies wholly outside even with a count
    // of 50, and "89" ends on the very last byte and must still be found.
    const std::string_view view(backing.data(), 10);
    EXPECT_EQ(FindPattern(view, 0, -1, "9X", 1, 0), -1);
    EXPECT_EQ(FindPattern(view, 0, 50, "XY", 1, 1), -1);
    EXPECT_EQ(FindPattern(view, 8, -1, "89", 1, 0), 8);
}

}  // namespace
