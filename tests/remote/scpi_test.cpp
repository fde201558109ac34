// The remote-control language on its own: every command in its short and
// long forms, in any case, chained, relative to the path of the header
// before it; the errors a malformed line gets; the replies' number and
// error texts; the error queue and status registers; the line cutter's
// bound.
#include "remote/client.h"
#include "remote/scpi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One parsed command as text: "SOUR_TEMP 37.5", "IDN?", "E-113".
std::string Described(const ScpiCommand& c)
{
    // Indexed by the command's id, so the entries must stand in the order of the SCPI_ command
    // constants. A command added in the middle there needs its name at the same place here.
    static const char* const names[] = {
        "NONE",      "IDN",      "RST",       "CLS",       "ESE",       "ESR",       "SRE",
        "STB",       "OPC",      "WAI",       "MEAS_TEMP", "SOUR_TEMP", "STAB",      "UNIT_TEMP",
        "INIT",      "ABOR",     "OPER_COND", "SYST_ERR",  "ERR_COUN",  "VERS",      "LINK",
        "REM",       "LOC",      "RWL",       "PASS_CEN",  "PASS_CDIS", "PASS_STAT", "PROG_LOAD",
        "PROG_NAME", "PROG_RUN", "PROG_PAUS", "PROG_CONT", "PROG_ABOR", "PROG_STAT", "PROG_STEP",
    };
    // Catches a missing or surplus name at compile time, but not two names that changed places.
    static_assert(std::size(names) == SCPI_COMMAND_COUNT);
    // A failed command is shown by its number alone; the codes are negative, which gives "E-113".
    // Its id and parameters are left out, so the tables below don't check them.
    if (c.error != 0)
        return "E" + std::to_string(c.error);
    std::string text = names[c.id];
    if (c.query)
        text += "?";
    // The three kinds stay distinguishable in the text: a number is printed anew from its value
    // ("+1.25E1" becomes 12.5), a string gets single quotes, and a bare word such as MAX stands as
    // it is. Quotes inside a string are not doubled again, hence 'it's' in the table.
    for (const ScpiParam& p : c.params) {
        text += " ";
        if (p.kind == SCPI_PARAM_NUMBER)
            text += ScpiNumber(static_cast<float>(p.number));
        else if (p.kind == SCPI_PARAM_STRING)
            text += "'" + p.text + "'";
        else
            text += p.text;
    }
    return text;
}

// Joins the commands of a line with " | ", so one comparison checks their count, order and
// contents together. A line without commands gives an empty string.
std::string Parsed(const std::string& line)
{
    std::string out;
    for (const ScpiCommand& c : ParseScpiLine(line)) {
        if (!out.empty())
            out += " | ";
        out += Described(c);
    }
    return out;
}

// A line as a client would send it, without its line end, and the text Parsed must make of it.
struct LineCase {
    const char* line;
    const char* parsed;
};

// Besides spelling, the rows cover nodes that may be left out: SPOINT, IMMediate and NEXT lead to
// the same command as the header without them. In a quoted string the doubled quote stands for
// one. The path in the PROG:LOAD row shows that the parser passes a name on unchanged and doesn't
// judge it.
const LineCase commandForms[] = {
    // IEEE 488.2 common commands.
    {"*IDN?", "IDN?"},
    {"*idn?", "IDN?"},
    {"*RST", "RST"},
    {"*CLS", "CLS"},
    {"*ESE 32", "ESE 32"},
    {"*ESE?", "ESE?"},
    {"*ESR?", "ESR?"},
    {"*SRE 4", "SRE 4"},
    {"*SRE?", "SRE?"},
    {"*STB?", "STB?"},
    {"*OPC", "OPC"},
    {"*OPC?", "OPC?"},
    {"*WAI", "WAI"},
    // Each SCPI header in its short form, its long form and mixed case.
    {"MEAS:TEMP?", "MEAS_TEMP?"},
    {"MEASURE:TEMPERATURE?", "MEAS_TEMP?"},
    {"measure:temp?", "MEAS_TEMP?"},
    {":MeAs:TeMp?", "MEAS_TEMP?"},
    {"SOUR:TEMP 37.5", "SOUR_TEMP 37.5"},
    {"SOURCE:TEMPERATURE:SPOINT 37.5", "SOUR_TEMP 37.5"},
    {"SOUR:TEMP:SPO 37.5", "SOUR_TEMP 37.5"},
    {"sour:temp:spoint?", "SOUR_TEMP?"},
    {"SOUR:TEMP?", "SOUR_TEMP?"},
    {"SOUR:TEMP -5", "SOUR_TEMP -5"},
    {"SOUR:TEMP +1.25E1", "SOUR_TEMP 12.5"},
    {"SOUR:TEMP .5", "SOUR_TEMP 0.5"},
    {"SOUR:TEMP MAX", "SOUR_TEMP MAX"},
    {"SOUR:TEMP:STAB?", "STAB?"},
    {"SOURCE:TEMPERATURE:STABLE?", "STAB?"},
    {"UNIT:TEMP CEL", "UNIT_TEMP CEL"},
    {"unit:temperature far", "UNIT_TEMP FAR"},
    {"UNIT:TEMP?", "UNIT_TEMP?"},
    {"INIT", "INIT"},
    {"INITIATE", "INIT"},
    {"INIT:IMM", "INIT"},
    {"INITiate:IMMediate", "INIT"},
    {"ABOR", "ABOR"},
    {"ABORT", "ABOR"},
    {"STAT:OPER:COND?", "OPER_COND?"},
    {"STATUS:OPERATION:CONDITION?", "OPER_COND?"},
    {"SYST:ERR?", "SYST_ERR?"},
    {"SYST:ERR:NEXT?", "SYST_ERR?"},
    {"SYSTEM:ERROR:NEXT?", "SYST_ERR?"},
    {"SYST:ERR:COUN?", "ERR_COUN?"},
    {"SYST:VERS?", "VERS?"},
    {"SYST:LINK?", "LINK?"},
    {"SYST:REM", "REM"},
    {"SYSTEM:REMOTE", "REM"},
    {"SYST:LOC", "LOC"},
    {"SYST:RWL", "RWL"},
    {"SYSTEM:RWLOCK", "RWL"},
    {"SYST:PASS:CEN \"secret\"", "PASS_CEN 'secret'"},
    {"SYSTEM:PASSWORD:CENABLE 'it''s'", "PASS_CEN 'it's'"},
    {"SYST:PASS:CEN \"say \"\"hi\"\"\"", "PASS_CEN 'say \"hi\"'"},
    {"SYST:PASS:CDIS", "PASS_CDIS"},
    {"SYST:PASS:CEN:STAT?", "PASS_STAT?"},
    {"PROG:LOAD \"ramp-and-soak\"", "PROG_LOAD 'ramp-and-soak'"},
    {"PROGRAM:LOAD 'thermal cycle.rxprog.json'", "PROG_LOAD 'thermal cycle.rxprog.json'"},
    {"prog:load \"../etc/passwd\"", "PROG_LOAD '../etc/passwd'"},
    {"PROG:NAME?", "PROG_NAME?"},
    {"program:name?", "PROG_NAME?"},
    {"PROG:RUN", "PROG_RUN"},
    {"PROGRAM:RUN", "PROG_RUN"},
    {"PROG:PAUS", "PROG_PAUS"},
    {"PROGRAM:PAUSE", "PROG_PAUS"},
    {"PROG:CONT", "PROG_CONT"},
    {"Program:Continue", "PROG_CONT"},
    {"PROG:ABOR", "PROG_ABOR"},
    {"PROGRAM:ABORT", "PROG_ABOR"},
    {"PROG:STAT?", "PROG_STAT?"},
    {"PROGRAM:STATE?", "PROG_STAT?"},
    {"PROG:STEP?", "PROG_STEP?"},
    {"program:step?", "PROG_STEP?"},
};

TEST(ScpiParse, EveryCommandInItsShortLongAndMixedCaseForms)
{
    for (const LineCase& c : commandForms)
        EXPECT_EQ(Parsed(c.line), c.parsed) << c.line;
}

// The path is the previous header without its last node. After SOUR:TEMP it is SOUR, so TEMP?
// means SOUR:TEMP?; after SOUR:TEMP:SPO it is SOUR:TEMP, so STAB? means SOUR:TEMP:STAB?. The
// separator counts only outside quotes, as the row with 'a;b' shows.
const LineCase chains[] = {
    {"*IDN?;*OPC?", "IDN? | OPC?"},
    {"*CLS ; *ESR?", "CLS | ESR?"},
    // A header after another is relative to its path...
    {"SOUR:TEMP 30;TEMP?", "SOUR_TEMP 30 | SOUR_TEMP?"},
    {"SOUR:TEMP:SPO 30;STAB?", "SOUR_TEMP 30 | STAB?"},
    {"SYST:ERR?;LINK?;VERS?", "SYST_ERR? | LINK? | VERS?"},
    {"PROG:LOAD 'a';RUN;STAT?;STEP?", "PROG_LOAD 'a' | PROG_RUN | PROG_STAT? | PROG_STEP?"},
    // ABORt below PROGram is the program's; from the root, the run's.
    {"PROG:PAUS;ABOR", "PROG_PAUS | PROG_ABOR"},
    {"PROG:PAUS;:ABOR", "PROG_PAUS | ABOR"},
    {"PROG:RUN;STAT:OPER:COND?", "PROG_RUN | OPER_COND?"},
    // ...a leading colon starts at the root...
    {"SOUR:TEMP 30;:MEAS:TEMP?", "SOUR_TEMP 30 | MEAS_TEMP?"},
    // ...as does, for a header unknown below the path, the root itself.
    {"SOUR:TEMP 30;MEAS:TEMP?", "SOUR_TEMP 30 | MEAS_TEMP?"},
    // Common commands leave the path alone.
    {"SOUR:TEMP 30;*OPC;TEMP?", "SOUR_TEMP 30 | OPC | SOUR_TEMP?"},
    // An error in one command leaves the others as they are.
    {"*IDN?;BOGUS;*OPC?", "IDN? | E-113 | OPC?"},
    {"SOUR:TEMP abc%;*OPC?", "E-102 | OPC?"},
    {"SYST:PASS:CEN \"a;b\";*OPC?", "PASS_CEN 'a;b' | OPC?"},
    // Empty commands and blanks are nothing.
    {";;*IDN?;", "IDN?"},
    {"   ", ""},
    {"", ""},
};

TEST(ScpiParse, ChainedCommandsAndTheHeaderPath)
{
    for (const LineCase& c : chains)
        EXPECT_EQ(Parsed(c.line), c.parsed) << c.line;
}

// Where a line breaks several rules, the rows also fix which error wins. PROG:LOAD? 'a' gets -113
// for the missing query form before its parameter matters, and PROG:NAME 'a' gets -100 for the
// missing question mark, not -108 for the surplus parameter. A number too large to represent,
// 1e999, is a syntax error and not an out-of-range value. Six nodes in a header give -102, while
// four with an unknown last one give -113.
const LineCase errors[] = {
    {"FOO?", "E-113"},
    {"MEAS:FOO?", "E-113"},
    {"*FOO", "E-113"},
    {"MEAS:TEMPE?", "E-113"},  // neither short nor long form
    {"SYST:ERR:NEXT:MORE?", "E-113"},
    {"UNIT:TEMP:SPO?", "E-113"},
    {"INIT?", "E-113"},      // no query form
    {"MEAS:TEMP", "E-100"},  // query only
    {"*IDN", "E-100"},
    {"*IDN? 5", "E-108"},
    {"INIT 5", "E-108"},
    {"SOUR:TEMP 1,2", "E-108"},
    {"SOUR:TEMP", "E-109"},
    {"SOUR:TEMP \"30\"", "E-104"},
    {"UNIT:TEMP 1", "E-104"},
    {"SYST:PASS:CEN secret", "E-104"},
    {"*ESE CEL", "E-104"},
    {"*IDN?x", "E-102"},
    {"SOUR:TEMP 30x", "E-102"},
    {"SOUR:TEMP 1e", "E-102"},
    {"SOUR:TEMP 1e999", "E-102"},
    {"SOUR:TEMP -", "E-102"},
    {"SYST:PASS:CEN \"open", "E-102"},
    {"SOUR::TEMP 1", "E-102"},
    {"SOUR:TEMP:", "E-102"},
    {"?", "E-102"},
    {"*", "E-102"},
    {":", "E-102"},
    {"\x01\x02\xff", "E-102"},
    {"A:B:C:D:E:F", "E-102"},
    {"PROG:LOAD", "E-109"},
    {"PROG:LOAD ramp", "E-104"},
    {"PROG:LOAD 5", "E-104"},
    {"PROG:LOAD 'a','b'", "E-108"},
    {"PROG:LOAD? 'a'", "E-113"},
    {"PROG:NAME 'a'", "E-100"},
    {"PROG:STAT RUN", "E-100"},
    {"PROG:STEP", "E-100"},
    {"PROG:RUN 1", "E-108"},
    {"PROG:RUN?", "E-113"},
    {"PROG:PAU", "E-113"},
    {"PROG:STOP", "E-113"},
};

TEST(ScpiParse, MalformedCommandsGetTheirStandardErrors)
{
    for (const LineCase& c : errors)
        EXPECT_EQ(Parsed(c.line), c.parsed) << c.line;
}

TEST(ScpiParse, ALongChainIsCutWithAnError)
{
    // Five commands over the bound must add a single error entry, not five: the result holds
    // SCPI_MAX_COMMANDS commands and then the error. The semicolon after the last command adds
    // nothing.
    std::string line;
    for (size_t i = 0; i < SCPI_MAX_COMMANDS + 5; ++i)
        line += "*OPC;";
    const std::vector<ScpiCommand> parsed = ParseScpiLine(line);
    ASSERT_EQ(parsed.size(), SCPI_MAX_COMMANDS + 1);
    EXPECT_EQ(parsed.back().error, SCPI_ERR_COMMAND);
}

TEST(ScpiReplies, NumbersAreShortestAndLocaleFree)
{
    // 0.1f must come out as "0.1" and not with the digits of its nearest binary value. NaN and
    // infinity share 9.91E+37, the number SCPI uses for "not a number", so a client can still
    // parse the reply.
    const struct {
        float v;
        const char* text;
    } cases[] = {{37.5f, "37.5"}, {-10.0f, "-10"},   {23.4f, "23.4"},
                 {0.1f, "0.1"},   {NAN, "9.91E+37"}, {INFINITY, "9.91E+37"}};
    for (const auto& c : cases)
        EXPECT_EQ(ScpiNumber(c.v), c.text);
}

TEST(ScpiReplies, ErrorEntriesCarryNumberTextAndReason)
{
    EXPECT_EQ(ScpiErrorReply(0, {}), "0,\"No error\"");
    // The reason goes inside the quotes after a semicolon; with an empty reason the semicolon is
    // left out too.
    EXPECT_EQ(ScpiErrorReply(-222, "limits -10.0 to 125.0 C"),
              "-222,\"Data out of range;limits -10.0 to 125.0 C\"");
    EXPECT_EQ(ScpiErrorReply(-363, {}), "-363,\"Input buffer overrun\"");
    // Each of these codes must have a text of its own, not the bare "Error".
    for (const int code :
         {-100, -102, -108, -113, -200, -203, -213, -221, -222, -224, -250, -256, -284, -285, -350})
        EXPECT_STRNE(ScpiErrorText(code), "Error") << code;
    // Quotes are doubled, the same rule the parser undoes when it reads a string.
    EXPECT_EQ(ScpiQuoted("a\"b"), "\"a\"\"b\"");
}

TEST(ScpiStatus, QueueKeepsOrderAndOverflowsIntoMinus350)
{
    ScpiClientState s;
    PushScpiError(s, SCPI_ERR_SYNTAX);
    PushScpiError(s, SCPI_ERR_DATA_OUT_OF_RANGE, "x");
    EXPECT_EQ(ScpiStatusByte(s) & STB_EAV, STB_EAV);
    // Each push also sets the event bit of its error class, command error for -102 and execution
    // error for -222, and the bits add up.
    EXPECT_EQ(s.esr, ESR_CME | ESR_EXE);
    EXPECT_EQ(TakeScpiError(s), "-102,\"Syntax error\"");
    EXPECT_EQ(TakeScpiError(s), "-222,\"Data out of range;x\"");
    // Taking from an empty queue is not a failure: it answers with code 0, and the error-available
    // bit is clear by then.
    EXPECT_EQ(TakeScpiError(s), "0,\"No error\"");
    EXPECT_EQ(ScpiStatusByte(s) & STB_EAV, 0);

    // The count has to exceed SCPI_ERROR_QUEUE_SIZE for the overflow to show. The oldest entries
    // survive and the last place holds the overflow code, so a client still reads the first cause
    // first.
    for (int i = 0; i < 100; ++i)
        PushScpiError(s, SCPI_ERR_UNDEFINED_HEADER);
    EXPECT_EQ(s.errors.size(), SCPI_ERROR_QUEUE_SIZE);
    EXPECT_EQ(s.errors.back().code, SCPI_ERR_QUEUE_OVERFLOW);
    EXPECT_EQ(s.errors.front().code, SCPI_ERR_UNDEFINED_HEADER);
    ClearScpiStatus(s);
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(s.esr, 0);
}

TEST(ScpiStatus, EventStatusReachesTheStatusByteThroughItsEnableMask)
{
    // Two masks in a row: an event bit shows in the status byte once ese enables it, and that
    // summary bit raises STB_MSS once sre enables it. With both masks at 0 the set event leaves
    // the byte at 0.
    ScpiClientState s;
    s.esr = ESR_OPC;
    EXPECT_EQ(ScpiStatusByte(s), 0);
    s.ese = ESR_OPC;
    EXPECT_EQ(ScpiStatusByte(s), STB_ESB);
    s.sre = STB_ESB;
    EXPECT_EQ(ScpiStatusByte(s), STB_ESB | STB_MSS);
}

// Feeds one chunk, as one read from a socket might deliver it, and shows the items it completed.
// The buffer belongs to the caller, so an unfinished line carries over to the next call.
std::string Cut(ScpiLineBuffer& b, const std::string& bytes)
{
    std::vector<ScpiLineBuffer::Item> items;
    b.Feed(bytes, items);
    std::string out;
    for (const auto& item : items)
        out += item.overrun ? "[overrun]" : "[" + item.line + "]";
    return out;
}

TEST(ScpiLines, HalfLinesWaitCrlfEndsALineAndALongLineIsDroppedOnce)
{
    // A bound of 8 bytes keeps the cases short; the steps below build on each other, each starting
    // from the state the last one left.
    ScpiLineBuffer b(8);
    EXPECT_EQ(Cut(b, "*ID"), "");
    EXPECT_EQ(b.Pending(), 3u);
    EXPECT_EQ(Cut(b, "N?\r\n*OPC?\n"), "[*IDN?][*OPC?]");
    // An empty line is still an item here; it is the parser that makes no command of it.
    EXPECT_EQ(Cut(b, "\n"), "[]");
    // Longer than the bound: reported once, the rest of it dropped, and the
    // next line is taken as usual.
    EXPECT_EQ(Cut(b, "123456789"), "[overrun]");
    // While the long line goes on, its bytes are neither stored nor reported again, so memory
    // stays bounded however much is sent.
    EXPECT_EQ(Cut(b, std::string(10000, 'x')), "");
    EXPECT_EQ(b.Pending(), 0u);
    // The LF after "yyy" ends the dropped line without producing an item, and cutting resumes with
    // the byte after it.
    EXPECT_EQ(Cut(b, "yyy\n*OPC?\n"), "[*OPC?]");
    // Exactly the bound is a line.
    EXPECT_EQ(Cut(b, "12345678\n"), "[12345678]");
}

TEST(ScpiAddresses, LoopbackIsTheWholeOf127AndTheV6One)
{
    for (const char* yes :
         {"127.0.0.1", "127.1.2.3", "127.255.255.255", "::1", "[::1]", "localhost", "LOCALHOST"})
        EXPECT_TRUE(IsLoopbackAddress(yes)) << yes;
    for (const char* no : {"0.0.0.0", "192.168.1.5", "128.0.0.1", "127.0.0", "127.0.0.1.5",
                           "127.0.0.256", "127.0.0.x", "::", "", "127..0.1", "localhost.example"})
        EXPECT_FALSE(IsLoopbackAddress(no)) << no;
}

}  // namespace
