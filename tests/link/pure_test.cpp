// The pure parts of the link: frame building, reply parsing, read timing,
// the history text of a run's start, also under a decimal-comma locale.
#include "link/commands.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/serial/read_timing.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Frame(int index, int value, float setValue, uint8_t celsius)
{
    std::array<char, MAX_FRAME> out{};
    const int n = BuildControllerFrame(index, value, setValue, celsius, out);
    return std::string(out.data(), static_cast<size_t>(n));
}

struct FrameCase {
    int index;
    int value;
    float setValue;
    uint8_t celsius;
    const char* bytes;
};

const FrameCase frameCases[] = {
    {CMD_READ_SV, 0, 0.0f, 1, "#01R01\r"},
    {CMD_READ_PV, 0, 0.0f, 1, "#01R00\r"},
    {CMD_IDENTIFY, 0, 0.0f, 1, "#01?9\r"},
    {CMD_WRITE_SETPOINT, 0, 25.0f, 1, "#01E01 025.0C\r"},
    {CMD_WRITE_SETPOINT, 0, -5.0f, 1, "#01E01-005.0C\r"},
    {CMD_WRITE_SETPOINT, 0, -10.0f, 1, "#01E01-010.0C\r"},
    {CMD_WRITE_SETPOINT, 0, 0.0f, 1, "#01E01 000.0C\r"},
    {CMD_WRITE_SETPOINT, 0, 100.0f, 1, "#01E01 100.0C\r"},
    {CMD_WRITE_SETPOINT, 0, 7.5f, 1, "#01E01 007.5C\r"},
    {CMD_WRITE_SETPOINT, 0, 125.0f, 1, "#01E01 125.0C\r"},
    {CMD_WRITE_SETPOINT, 0, 212.0f, 0, "#01E01 212.0F\r"},
    {CMD_WRITE_SETPOINT, 0, 14.0f, 0, "#01E01 014.0F\r"},
    {CMD_SET_UNIT, 0, 25.0f, 1, "#01E01 077.0F\r"},
    {CMD_SET_UNIT, 0, -10.0f, 1, "#01E01 014.0F\r"},
    {CMD_SET_UNIT, 0, 125.0f, 1, "#01E01 257.0F\r"},
    // A unit change writes the set value converted into the new unit and
    // clamped to its limits, never the old unit's number under the new
    // letter; a set value already in the new unit goes out as it is.
    {CMD_SET_UNIT, 1, 77.0f, 0, "#01E01 025.0C\r"},
    {CMD_SET_UNIT, 1, 122.0f, 0, "#01E01 050.0C\r"},
    {CMD_SET_UNIT, 1, 14.0f, 0, "#01E01-010.0C\r"},
    {CMD_SET_UNIT, 1, 257.0f, 0, "#01E01 125.0C\r"},
    {CMD_SET_UNIT, 1, 300.0f, 0, "#01E01 125.0C\r"},
    {CMD_SET_UNIT, 1, 5.0f, 0, "#01E01-010.0C\r"},
    {CMD_SET_UNIT, 0, 23.0f, 1, "#01E01 073.4F\r"},
    {CMD_SET_UNIT, 0, 130.0f, 1, "#01E01 257.0F\r"},
    {CMD_SET_UNIT, 0, -20.0f, 1, "#01E01 014.0F\r"},
    {CMD_SET_UNIT, 1, 25.0f, 1, "#01E01 025.0C\r"},
    {CMD_SET_UNIT, 0, 77.0f, 0, "#01E01 077.0F\r"},
    {CMD_SET_UNIT, 0, 300.0f, 0, "#01E01 257.0F\r"},
    // Rounding that crosses a padding boundary keeps the field 6 wide.
    {CMD_WRITE_SETPOINT, 0, 9.96f, 1, "#01E01 010.0C\r"},
    {CMD_WRITE_SETPOINT, 0, 99.97f, 1, "#01E01 100.0C\r"},
    {CMD_WRITE_SETPOINT, 0, -9.96f, 1, "#01E01-010.0C\r"},
    {CMD_WRITE_SETPOINT, 0, 24.96f, 1, "#01E01 025.0C\r"},
};

TEST(ControllerFrame, EveryCommandIsFramedByteForByte)
{
    for (const FrameCase& c : frameCases)
        EXPECT_EQ(Frame(c.index, c.value, c.setValue, c.celsius), c.bytes)
            << "index " << c.index << " value " << c.setValue;
}

TEST(ControllerFrame, IndicesWithoutFrameGiveNothing)
{
    for (const int index : {0, static_cast<int>(CMD_SET_DECIMAL), 4, 5, 8, 10, -1, 1000})
        EXPECT_EQ(Frame(index, 1, 25.0f, 1), "") << index;
}

TEST(ControllerFrame, ValueThatIsNotANumberGivesNoFrame)
{
    EXPECT_EQ(Frame(CMD_WRITE_SETPOINT, 0, std::nanf(""), 1), "");
    EXPECT_EQ(Frame(CMD_WRITE_SETPOINT, 0, INFINITY, 1), "");
    // No set value read yet: a unit change has nothing to convert.
    EXPECT_EQ(Frame(CMD_SET_UNIT, 0, std::nanf(""), 1), "");
    EXPECT_EQ(Frame(CMD_SET_UNIT, 1, std::nanf(""), 0), "");
}

struct ParseCase {
    std::string reply;  // reply text; CR and 0xFF fill are added
    const char* echo;
    bool ok;
    float value;
    uint8_t celsius;
};

std::vector<unsigned char> InBuffer(const std::string& reply)
{
    std::vector<unsigned char> buf(50, 0xFF);
    const size_t n = std::min<size_t>(reply.size(), 50);
    std::copy_n(reply.begin(), n, buf.begin());
    if (n < 50)
        buf[n] = '\r';
    return buf;
}

TEST(ParseValueReply, Table)
{
    const ParseCase cases[] = {
        {"01R01= 025.0C", "01R01=", true, 25.0f, 1},
        {"01R01= 077.0F", "01R01=", true, 77.0f, 0},
        {"01r01= 025.0c", "01R01=", true, 25.0f, 1},
        {"01R01= 077.0f", "01R01=", true, 77.0f, 0},
        {"01R00= 023.4C", "01R00=", true, 23.4f, 1},
        {"01R00=-005.5C", "01R00=", true, -5.5f, 1},
        {"01R00= 130.0C", "01R00=", true, 130.0f, 1},
        {"01R00=   +12.25C", "01R00=", true, 12.25f, 1},
        {"01R00=C", "01R00=", true, 0.0f, 1},      // letter at position 6: empty value
        {"01R00= abcC", "01R00=", true, 0.0f, 1},  // no number reads as 0
        {"01R00= 1e999C", "01R00=", true, INFINITY, 1},
        {"01R00=  -123.4567C", "01R00=", true, -123.4567f, 1},  // 11 value characters
        {"01R00=   -123.4567C", "01R00=", false, 0, 0},         // 12: letter too far
        {"01R01 025.0C", "01R01=", false, 0, 0},                // echo missing
        {"01R00= 025.0C", "01R01=", false, 0, 0},               // the other echo
        {"01R01= 025.0", "01R01=", false, 0, 0},                // no letter
        {"C1R01= 025.0", "01R01=", false, 0, 0},                // letter before position 6
        {"01R01= nanC", "01R01=", false, 0, 0},
        {"", "01R01=", false, 0, 0},
    };
    for (const ParseCase& c : cases) {
        float value = -999.0f;
        uint8_t celsius = 77;
        const std::vector<unsigned char> buf = InBuffer(c.reply);
        EXPECT_EQ(ParseValueReply(buf, c.echo, value, celsius), c.ok) << c.reply;
        if (c.ok && c.ok == ParseValueReply(buf, c.echo, value, celsius)) {
            EXPECT_FLOAT_EQ(value, c.value) << c.reply;
            EXPECT_EQ(celsius, c.celsius) << c.reply;
        }
        if (!c.ok) {
            EXPECT_EQ(value, -999.0f) << "untouched on rejection: " << c.reply;
        }
    }
}

TEST(ParseValueReply, OnlyTheReplysOwnCharactersCount)
{
    // A letter behind the carriage return (stale text of an older reply) is
    // not the reply's letter.
    std::vector<unsigned char> buf = InBuffer("01R01= 025.0");
    buf[20] = 'C';
    float value = 0;
    uint8_t celsius = 0;
    EXPECT_FALSE(ParseValueReply(buf, "01R01=", value, celsius));
    // Without any carriage return the span's end bounds the reply.
    const std::string text = "01R01= 025.0C";
    const std::vector<unsigned char> exact(text.begin(), text.end());
    EXPECT_TRUE(ParseValueReply(exact, "01R01=", value, celsius));
    EXPECT_FLOAT_EQ(value, 25.0f);
}

// Random and mutated replies, each in a buffer of exactly its own size, so
// that a read past it is caught by the address sanitizer.
TEST(ParseValueReply, FuzzedRepliesNeverFault)
{
    std::mt19937 rng(7300);
    const std::string seeds[] = {"01R01= 025.0C", "01R00=-005.0F", "01r01= 1e5c", "01R00="};
    const char alphabet[] = "01R=E?9 .-+eCFcfnaNinf#\r\xff";
    std::uniform_int_distribution<int> byte(0, 255);
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        std::vector<unsigned char> buf;
        if (i % 2 == 0) {
            const std::string& s = seeds[static_cast<size_t>(i / 2) % std::size(seeds)];
            buf.assign(s.begin(), s.end());
            const int edits = 1 + byte(rng) % 4;
            for (int k = 0; k < edits; ++k) {
                const unsigned char c = static_cast<unsigned char>(
                    byte(rng) % 3 == 0
                        ? byte(rng)
                        : alphabet[static_cast<size_t>(byte(rng)) % (sizeof alphabet - 1)]);
                const size_t at =
                    buf.empty() ? 0 : static_cast<size_t>(byte(rng)) % (buf.size() + 1);
                switch (byte(rng) % 3) {
                case 0: buf.insert(buf.begin() + static_cast<long>(at), c); break;
                case 1:
                    if (at < buf.size())
                        buf.erase(buf.begin() + static_cast<long>(at));
                    break;
                default:
                    if (at < buf.size())
                        buf[at] = c;
                    break;
                }
            }
        } else {
            buf.resize(static_cast<size_t>(byte(rng)) % 51);
            for (unsigned char& c : buf)
                c = static_cast<unsigned char>(
                    byte(rng) % 2
                        ? byte(rng)
                        : alphabet[static_cast<size_t>(byte(rng)) % (sizeof alphabet - 1)]);
        }
        float value = 0;
        uint8_t celsius = 9;
        if (ParseValueReply(buf, i % 4 < 2 ? "01R01=" : "01R00=", value, celsius)) {
            ++accepted;
            EXPECT_FALSE(std::isnan(value));
            EXPECT_TRUE(celsius == 0 || celsius == 1);
        }
    }
    EXPECT_GT(accepted, 100);  // the mutations do reach the accepting path
}

TEST(ReadTiming, PollWaitRoundsUpAndStopsAtTheDeadline)
{
    using namespace rtserial;
    EXPECT_EQ(PollWaitMs(10.0, 13.0, -1), 3000);
    EXPECT_EQ(PollWaitMs(10.0, 10.0004, -1), 1);  // never 0 before the deadline
    EXPECT_EQ(PollWaitMs(10.0, 10.0, -1), 0);
    EXPECT_EQ(PollWaitMs(11.0, 10.0, -1), 0);
    EXPECT_EQ(PollWaitMs(10.0, 13.0, 20), 20);
    EXPECT_EQ(PollWaitMs(10.0, 10.005, 20), 5);
    EXPECT_EQ(PollWaitMs(0.0, 1e12, -1), std::numeric_limits<int>::max());
    EXPECT_EQ(PollWaitMs(0.0, std::nan(""), -1), 0);
}

TEST(ReadTiming, DeadlineOfASafeTimeout)
{
    using namespace rtserial;
    EXPECT_DOUBLE_EQ(Deadline(5.0, 3.0), 8.0);
    EXPECT_DOUBLE_EQ(Deadline(5.0, -1.0), 5.0);
    EXPECT_DOUBLE_EQ(Deadline(5.0, std::nan("")), 5.0);
    EXPECT_DOUBLE_EQ(Deadline(0.0, 1e300), MAX_TIMEOUT_S);
    EXPECT_NEAR(WireSeconds(14, 9600), 0.014583, 1e-6);
    EXPECT_EQ(WireSeconds(14, 0), 0.0);
}

TEST(MonitoringText, FilledWithOneDecimal)
{
    EXPECT_EQ(MonitoringStartedText(25.0f, 23.4f),
              "Monitoring started, Set Value: 25.0 Process Value: 23.4 celsius");
    EXPECT_EQ(MonitoringStartedText(-10.0f, 77.04f),
              "Monitoring started, Set Value: -10.0 Process Value: 77.0 celsius");
}

// The user's locale must not reach the wire: under a decimal comma printf
// writes "25,0" and strtod stops at the point.
TEST(DecimalCommaLocale, FramesAndRepliesKeepThePoint)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 25.0);
    const std::string printed = probe;

    const std::string frame = Frame(CMD_WRITE_SETPOINT, 0, 25.0f, 1);
    const std::string unitFrame = Frame(CMD_SET_UNIT, 0, 25.0f, 1);
    float value = 0;
    uint8_t celsius = 0;
    const bool parsed = ParseValueReply(InBuffer("01R00= 023.4C"), "01R00=", value, celsius);
    const std::string text = MonitoringStartedText(25.0f, 23.4f);
    std::setlocale(LC_ALL, saved.c_str());

    ASSERT_EQ(printed, "25,0") << "the locale did not switch to a decimal comma";
    EXPECT_EQ(frame, "#01E01 025.0C\r");
    EXPECT_EQ(unitFrame, "#01E01 077.0F\r");
    ASSERT_TRUE(parsed);
    EXPECT_FLOAT_EQ(value, 23.4f);
    EXPECT_EQ(text, "Monitoring started, Set Value: 25.0 Process Value: 23.4 celsius");
}

}  // namespace
