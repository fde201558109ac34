/*
 * Turns a line of SCPI text into a list of commands, and builds the number, string and error texts
 * used in replies. ParseScpiLine moves a Cursor along the line, looks each header up in TABLE and
 * has CheckForm hold the parameters against the entry found. It carries nothing out: a fault is
 * noted in that command's error field and parsing goes on with the next command. No state outlives
 * a call, so each line starts with an empty header path. The string views used for headers point
 * into the caller's line and last only as long as the call.
 */
#include "remote/scpi.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Bits, so an entry can allow both forms.
enum : uint8_t { FORM_SET = 1, FORM_QUERY = 2 };
// What the setting form takes.
enum : uint8_t { TAKES_NOTHING, TAKES_NUMBER, TAKES_NUMBER_OR_WORD, TAKES_WORD, TAKES_STRING };

// One row of TABLE. The greatest number of parameters is not stored: CheckForm takes it as 0 for
// TAKES_NOTHING and 1 otherwise. A minParams of 0 with another kind makes the parameter optional,
// as for PASSword:CDISable.
struct Entry {
    int id;
    const char* pattern;
    uint8_t forms;
    uint8_t takes;
    uint8_t minParams;  // of the setting form
};

// Nodes in brackets may be left out. Each mnemonic's short form is its
// upper-case letters.
constexpr std::array TABLE{
    Entry{SCPI_IDN, "*IDN", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_RST, "*RST", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_CLS, "*CLS", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_ESE, "*ESE", FORM_SET | FORM_QUERY, TAKES_NUMBER, 1},
    Entry{SCPI_ESR, "*ESR", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_SRE, "*SRE", FORM_SET | FORM_QUERY, TAKES_NUMBER, 1},
    Entry{SCPI_STB, "*STB", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_OPC, "*OPC", FORM_SET | FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_WAI, "*WAI", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_MEAS_TEMP, "MEASure:TEMPerature", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_SOUR_TEMP, "SOURce:TEMPerature[:SPOint]", FORM_SET | FORM_QUERY,
          TAKES_NUMBER_OR_WORD, 1},
    Entry{SCPI_SOUR_TEMP_STAB, "SOURce:TEMPerature:STABle", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_UNIT_TEMP, "UNIT:TEMPerature", FORM_SET | FORM_QUERY, TAKES_WORD, 1},
    Entry{SCPI_INIT, "INITiate[:IMMediate]", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_ABOR, "ABORt", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_STAT_OPER_COND, "STATus:OPERation:CONDition", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_ERR, "SYSTem:ERRor[:NEXT]", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_ERR_COUN, "SYSTem:ERRor:COUNt", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_VERS, "SYSTem:VERSion", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_LINK, "SYSTem:LINK", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_REM, "SYSTem:REMote", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_LOC, "SYSTem:LOCal", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_RWL, "SYSTem:RWLock", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_SYST_PASS_CEN, "SYSTem:PASSword:CENable", FORM_SET, TAKES_STRING, 1},
    Entry{SCPI_SYST_PASS_CDIS, "SYSTem:PASSword:CDISable", FORM_SET, TAKES_STRING, 0},
    Entry{SCPI_SYST_PASS_STAT, "SYSTem:PASSword:CENable:STATe", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_PROG_LOAD, "PROGram:LOAD", FORM_SET, TAKES_STRING, 1},
    Entry{SCPI_PROG_NAME, "PROGram:NAME", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_PROG_RUN, "PROGram:RUN", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_PROG_PAUS, "PROGram:PAUSe", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_PROG_CONT, "PROGram:CONTinue", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_PROG_ABOR, "PROGram:ABORt", FORM_SET, TAKES_NOTHING, 0},
    Entry{SCPI_PROG_STAT, "PROGram:STATe", FORM_QUERY, TAKES_NOTHING, 0},
    Entry{SCPI_PROG_STEP, "PROGram:STEP", FORM_QUERY, TAKES_NOTHING, 0},
};

// Must be at least the node count of the longest pattern, now the four of
// SYSTem:PASSword:CENable:STATe. SplitPattern drops further nodes without a sign, and the pattern
// would then match the wrong headers.
constexpr size_t MAX_NODES = 4;
// Parameters beyond this are still parsed for syntax but not kept; ParseParams reports them
// through tooMany.
constexpr size_t MAX_PARAMS = 4;

struct Node {
    std::string_view name;  // long form, mixed case as in the pattern
    bool optional = false;
};

struct Pattern {
    std::array<Node, MAX_NODES> nodes{};
    size_t count = 0;
};

// Cuts a pattern into its nodes. SOURce:TEMPerature[:SPOint] gives SOURce, TEMPerature and an
// optional SPOint. The optional mark covers one node, so each node that may be left out needs its
// own pair of brackets.
Pattern SplitPattern(std::string_view p)
{
    Pattern out;
    size_t i = 0;
    while (i < p.size() && out.count < MAX_NODES) {
        bool optional = false;
        if (p[i] == '[') {
            optional = true;
            ++i;
        }
        if (i < p.size() && p[i] == ':')
            ++i;
        size_t end = i;
        while (end < p.size() && p[end] != ':' && p[end] != '[' && p[end] != ']')
            ++end;
        out.nodes[out.count++] = Node{p.substr(i, end - i), optional};
        i = end;
        if (i < p.size() && p[i] == ']')
            ++i;
    }
    return out;
}

// ASCII only and independent of the locale, so headers match the same way on every machine.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// IEEE 488.2 white space: the control characters but the terminator, and
// the blank.
bool IsSpace(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as white space.
    const auto u = static_cast<unsigned char>(c);
    return (u <= 0x20 && u != '\n') || u == 0x7F;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Upper(x) == Upper(y); });
}

// A mnemonic given in a header matches a pattern node in its short form
// (the node's upper-case letters) or its long form, in any case.
bool MatchesNode(std::string_view given, const Node& node)
{
    if (EqualNoCase(given, node.name))
        return true;
    // The short form ends at the first lower-case letter: TEMPerature gives TEMP. Nothing between
    // the two forms matches, so TEMPER is refused.
    size_t shortLength = 0;
    while (shortLength < node.name.size() &&
           !(node.name[shortLength] >= 'a' && node.name[shortLength] <= 'z'))
        ++shortLength;
    return EqualNoCase(given, node.name.substr(0, shortLength));
}

// Matches the given mnemonics, from the g-th, against the pattern from node
// `at`; a node in brackets may be matched or left out.
bool MatchFrom(const std::vector<std::string_view>& given, size_t g, const Pattern& p, size_t at)
{
    // The given mnemonics are used up, so the match holds only if every node left over is
    // optional: SYST:ERR matches SYSTem:ERRor[:NEXT].
    if (g == given.size()) {
        for (size_t k = at; k < p.count; ++k)
            if (!p.nodes[k].optional)
                return false;
        return true;
    }
    if (at == p.count)
        return false;
    if (MatchesNode(given[g], p.nodes[at]) && MatchFrom(given, g + 1, p, at + 1))
        return true;
    // Tries the same mnemonic against the node after an optional one. For SOUR:TEMP:STAB against
    // SOURce:TEMPerature[:SPOint], STAB is not SPOint, the pattern then ends, and the match fails,
    // leaving the header to the STABle entry.
    return p.nodes[at].optional && MatchFrom(given, g, p, at + 1);
}

// Needs the complete path from the root and returns the first entry that matches, or null. Star
// commands are passed over because they have no nodes; FindCommon looks those up.
const Entry* FindEntry(const std::vector<std::string_view>& given)
{
    for (const Entry& e : TABLE) {
        if (e.pattern[0] == '*')
            continue;
        if (MatchFrom(given, 0, SplitPattern(e.pattern), 0))
            return &e;
    }
    return nullptr;
}

const Entry* FindCommon(std::string_view name)
{
    for (const Entry& e : TABLE)
        if (e.pattern[0] == '*' && EqualNoCase(name, e.pattern))
            return &e;
    return nullptr;
}

// A read position in the line that only moves forward. Peek and Take give a null character at the
// end, so loops that test for a letter or digit stop there by themselves. A null can also stand in
// the text, so AtEnd is what tells the end for certain.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    char Take() { return AtEnd() ? '\0' : text_[pos_++]; }
    size_t Pos() const { return pos_; }
    void SkipSpace()
    {
        while (!AtEnd() && IsSpace(text_[pos_]))
            ++pos_;
    }
    std::string_view Slice(size_t from) const { return text_.substr(from, pos_ - from); }
    // To the next ";" outside a quoted string (or the end), and past it.
    void SkipCommand()
    {
        char quote = '\0';
        while (!AtEnd()) {
            const char c = text_[pos_++];
            // A doubled quote needs no special case: it closes the string and opens it again at
            // once, so the semicolon in "a"";b" still counts as quoted.
            if (quote != '\0') {
                if (c == quote)
                    quote = '\0';
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ';') {
                return;
            }
        }
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Walks over the number's characters first and converts the slice afterwards, so the grammar is
// decided here and not by from_chars. On failure the cursor stays where it stopped; the caller
// skips the rest of the command.
bool ParseNumber(Cursor& in, ScpiParam& out)
{
    const size_t from = in.Pos();
    if (in.Peek() == '+' || in.Peek() == '-')
        in.Take();
    size_t digits = 0;
    while (IsDigit(in.Peek())) {
        in.Take();
        ++digits;
    }
    if (in.Peek() == '.') {
        in.Take();
        while (IsDigit(in.Peek())) {
            in.Take();
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "." and "+" are not.
    if (digits == 0)
        return false;
    if (in.Peek() == 'e' || in.Peek() == 'E') {
        in.Take();
        if (in.Peek() == '+' || in.Peek() == '-')
            in.Take();
        if (!IsDigit(in.Peek()))
            return false;
        while (IsDigit(in.Peek()))
            in.Take();
    }
    std::string_view text = in.Slice(from);
    // from_chars takes no leading "+".
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A value too large for a double, such as 1e999, comes back with an error code and is refused.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return false;
    out.kind = SCPI_PARAM_NUMBER;
    out.number = v;
    return true;
}

// Either quote character may open the string, and the same one must close it. Returns false if the
// line ends first.
bool ParseString(Cursor& in, ScpiParam& out)
{
    const char quote = in.Take();
    out.kind = SCPI_PARAM_STRING;
    for (;;) {
        if (in.AtEnd())
            return false;
        const char c = in.Take();
        if (c == quote) {
            // A quote followed by the same quote stands for one such character in the text: "a""b"
            // gives a"b.
            if (in.Peek() != quote)
                return true;
            in.Take();
        }
        out.text.push_back(c);
    }
}

// The word is stored in upper case, so code that compares it needs only one spelling.
bool ParseWord(Cursor& in, ScpiParam& out)
{
    if (!IsLetter(in.Peek()))
        return false;
    out.kind = SCPI_PARAM_CHARACTER;
    while (IsWordChar(in.Peek()))
        out.text.push_back(Upper(in.Take()));
    return true;
}

// One parameter list, up to the ";" or the end. False on a syntax error.
bool ParseParams(Cursor& in, std::vector<ScpiParam>& params, bool& tooMany)
{
    // Each turn reads one parameter and then needs a comma, a semicolon or the end. After a
    // trailing comma, as in "1,", the next turn finds no number and fails. A unit straight after a
    // number, as in 2.5C, fails at the comma test.
    for (;;) {
        in.SkipSpace();
        ScpiParam p;
        const char c = in.Peek();
        bool ok = false;
        if (c == '"' || c == '\'')
            ok = ParseString(in, p);
        else if (IsLetter(c))
            ok = ParseWord(in, p);
        else
            ok = ParseNumber(in, p);
        if (!ok)
            return false;
        if (params.size() < MAX_PARAMS)
            params.push_back(std::move(p));
        else
            tooMany = true;
        in.SkipSpace();
        if (in.AtEnd() || in.Peek() == ';')
            return true;
        if (in.Take() != ',')
            return false;
    }
}

bool TakesKind(uint8_t takes, int kind)
{
    switch (takes) {
    case TAKES_NUMBER: return kind == SCPI_PARAM_NUMBER;
    case TAKES_NUMBER_OR_WORD: return kind == SCPI_PARAM_NUMBER || kind == SCPI_PARAM_CHARACTER;
    case TAKES_WORD: return kind == SCPI_PARAM_CHARACTER;
    case TAKES_STRING: return kind == SCPI_PARAM_STRING;
    default: return false;
    }
}

// Compares a parsed command with what its entry allows and records the first mismatch in cmd. It
// changes neither the id nor the parameters, so the caller can still tell which command was
// refused.
void CheckForm(const Entry& e, ScpiCommand& cmd, bool tooMany)
{
    if (cmd.query) {
        // The query form takes no parameters here. tooMany needs no test of its own, since it is
        // set only once params is full.
        if ((e.forms & FORM_QUERY) == 0) {
            cmd.error = SCPI_ERR_UNDEFINED_HEADER;
            cmd.info = "no query form";
        } else if (!cmd.params.empty()) {
            cmd.error = SCPI_ERR_PARAMETER_NOT_ALLOWED;
        }
        return;
    }
    if ((e.forms & FORM_SET) == 0) {
        cmd.error = SCPI_ERR_COMMAND;
        cmd.info = "query only";
        return;
    }
    // With this limit *RST 1 has a parameter too many, *ESE alone has one missing, and *ESE ON has
    // one of the wrong kind.
    const size_t most = e.takes == TAKES_NOTHING ? 0 : 1;
    if (tooMany || cmd.params.size() > most) {
        cmd.error = SCPI_ERR_PARAMETER_NOT_ALLOWED;
    } else if (cmd.params.size() < e.minParams) {
        cmd.error = SCPI_ERR_MISSING_PARAMETER;
    } else if (!cmd.params.empty() && !TakesKind(e.takes, cmd.params[0].kind)) {
        cmd.error = SCPI_ERR_DATA_TYPE;
    }
}

}  // namespace

const char* ScpiErrorText(int code)
{
    switch (code) {
    case 0: return "No error";
    case SCPI_ERR_COMMAND: return "Command error";
    case SCPI_ERR_INVALID_CHARACTER: return "Invalid character";
    case SCPI_ERR_SYNTAX: return "Syntax error";
    case SCPI_ERR_DATA_TYPE: return "Data type error";
    case SCPI_ERR_PARAMETER_NOT_ALLOWED: return "Parameter not allowed";
    case SCPI_ERR_MISSING_PARAMETER: return "Missing parameter";
    case SCPI_ERR_UNDEFINED_HEADER: return "Undefined header";
    case SCPI_ERR_EXECUTION: return "Execution error";
    case SCPI_ERR_COMMAND_PROTECTED: return "Command protected";
    case SCPI_ERR_INIT_IGNORED: return "Init ignored";
    case SCPI_ERR_SETTINGS_CONFLICT: return "Settings conflict";
    case SCPI_ERR_DATA_OUT_OF_RANGE: return "Data out of range";
    case SCPI_ERR_ILLEGAL_PARAMETER: return "Illegal parameter value";
    case SCPI_ERR_MASS_STORAGE: return "Mass storage error";
    case SCPI_ERR_FILE_NOT_FOUND: return "File name not found";
    case SCPI_ERR_PROGRAM_RUNNING: return "Program currently running";
    case SCPI_ERR_PROGRAM_SYNTAX: return "Program syntax error";
    case SCPI_ERR_QUEUE_OVERFLOW: return "Queue overflow";
    case SCPI_ERR_INPUT_OVERRUN: return "Input buffer overrun";
    default: return "Error";
    }
}

// Returns the commands in the order given, refused ones included, so errors can be reported in
// their place. Empty commands, as between the semicolons of ";;", add nothing.
std::vector<ScpiCommand> ParseScpiLine(std::string_view line)
{
    std::vector<ScpiCommand> out;
    // The path of the last SCPI header, for the headers after it.
    std::vector<std::string_view> path;
    Cursor in(line);
    for (;;) {
        in.SkipSpace();
        if (in.AtEnd())
            break;
        if (in.Peek() == ';') {
            in.Take();
            continue;
        }
        // One refusal is added after the last accepted command, so the list can hold
        // SCPI_MAX_COMMANDS + 1 entries. The rest of the line is not parsed.
        if (out.size() == SCPI_MAX_COMMANDS) {
            ScpiCommand refused;
            refused.error = SCPI_ERR_COMMAND;
            refused.info = "too many commands in one line";
            out.push_back(refused);
            break;
        }
        ScpiCommand cmd;
        const Entry* entry = nullptr;
        bool headerOk = true;
        std::vector<std::string_view> given;
        bool fromRoot = false;
        bool common = false;
        if (in.Peek() == '*') {
            common = true;
            const size_t from = in.Pos();
            in.Take();
            while (IsLetter(in.Peek()))
                in.Take();
            const std::string_view name = in.Slice(from);
            // The slice includes the star, so a length of 1 means a star with no name.
            headerOk = name.size() > 1;
            entry = headerOk ? FindCommon(name) : nullptr;
        } else {
            if (in.Peek() == ':') {
                in.Take();
                fromRoot = true;
            }
            for (;;) {
                const size_t from = in.Pos();
                if (!IsLetter(in.Peek())) {
                    headerOk = false;
                    break;
                }
                while (IsWordChar(in.Peek()))
                    in.Take();
                // One mnemonic more than a pattern can have is let through, so a header of five
                // ends as an undefined header and one of six as a syntax error.
                if (given.size() == MAX_NODES + 1) {
                    headerOk = false;
                    break;
                }
                given.push_back(in.Slice(from));
                if (in.Peek() != ':')
                    break;
                in.Take();
            }
        }
        // The question mark must follow the header directly. In "*IDN ?" it is read as a parameter
        // and gives a syntax error.
        if (headerOk && in.Peek() == '?') {
            in.Take();
            cmd.query = true;
        }
        // After the header: white space before parameters, or the end.
        bool tooMany = false;
        if (headerOk && !in.AtEnd() && in.Peek() != ';') {
            // Something is stuck to the header, as the digit in *RST1, where only letters belong
            // to a star command's name.
            if (!IsSpace(in.Peek())) {
                headerOk = false;
            } else {
                in.SkipSpace();
                if (!in.AtEnd() && in.Peek() != ';' && !ParseParams(in, cmd.params, tooMany)) {
                    cmd.error = SCPI_ERR_SYNTAX;
                    out.push_back(cmd);
                    // Parsing resumes after the next semicolon, so one malformed command does not
                    // cost the rest of the line.
                    in.SkipCommand();
                    continue;
                }
            }
        }
        if (!headerOk) {
            cmd.error = SCPI_ERR_SYNTAX;
            cmd.params.clear();
            out.push_back(cmd);
            in.SkipCommand();
            continue;
        }
        // Star commands skip this block and leave the path alone, so in PROG:LOAD "a";*CLS;RUN the
        // last header is still looked up below PROG.
        if (!common) {
            std::vector<std::string_view> full;
            // A leading colon leaves full without the earlier path, so the header is taken from
            // the root.
            if (!fromRoot)
                full = path;
            full.insert(full.end(), given.begin(), given.end());
            // Relative to the path first, then (as many instruments do) from
            // the root.
            entry = FindEntry(full);
            // Keeps the complete header, since the path is taken from it below. With RUN alone
            // after PROG:LOAD "a", the path would become empty and a following STAT? would no
            // longer be found.
            if (entry != nullptr)
                given = full;
            else if (!fromRoot && !path.empty())
                entry = FindEntry(given);
            if (entry != nullptr) {
                // The path is the header without its last mnemonic: after SOUR:TEMP it is SOUR, so
                // TEMP:STAB? finds SOURce:TEMPerature:STABle. An unknown header leaves the path as
                // it was.
                path = given;
                path.pop_back();
            }
        }
        if (entry == nullptr) {
            cmd.error = SCPI_ERR_UNDEFINED_HEADER;
            cmd.params.clear();
        } else {
            cmd.id = entry->id;
            CheckForm(*entry, cmd, tooMany);
        }
        out.push_back(std::move(cmd));
        if (!in.AtEnd() && in.Peek() == ';')
            in.Take();
    }
    return out;
}

// Gives an empty string for an id that is not in TABLE, so the result is never null.
const char* ScpiCommandPattern(int id)
{
    for (const Entry& e : TABLE)
        if (e.id == id)
            return e.pattern;
    return "";
}

std::string ScpiNumber(float v)
{
    // 9.91E+37 is SCPI's value for not-a-number. Infinities are sent as it too, so a client's
    // number parser does not meet "inf" or "nan".
    if (!std::isfinite(v))
        return "9.91E+37";
    char buf[32];
    // Gives the shortest text that reads back as the same float. The value must stay a float: 0.1f
    // goes out as 0.1, but widened to double it would show the digits of its rounding error.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("9.91E+37");
}

// Doubles each quote in the text, which ParseString undoes on reading.
std::string ScpiQuoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        out.push_back(c);
        if (c == '"')
            out.push_back('"');
    }
    out.push_back('"');
    return out;
}

// The extra information goes inside the quoted text after a semicolon, so a reply keeps two
// fields, as in 0,"No error".
std::string ScpiErrorReply(int code, std::string_view info)
{
    std::string text = ScpiErrorText(code);
    if (!info.empty()) {
        text += ';';
        text += info;
    }
    return std::to_string(code) + "," + ScpiQuoted(text);
}

// Judges the spelling only and looks no name up. RemoteSettingsProblem asks for a password when
// this is false, so an unusual form such as 127.1, with two parts instead of four, falls on the
// strict side.
bool IsLoopbackAddress(std::string_view a)
{
    if (EqualNoCase(a, "localhost") || a == "::1" || a == "[::1]")
        return true;
    // 127.x.y.z, each part a number up to 255.
    if (a.substr(0, 4) != "127.")
        return false;
    int parts = 0;
    size_t i = 0;
    // Running up to and including the size lets a trailing dot produce an empty last part, so
    // 127.0.0. is refused.
    while (i <= a.size()) {
        size_t end = a.find('.', i);
        if (end == std::string_view::npos)
            end = a.size();
        const std::string_view part = a.substr(i, end - i);
        unsigned value = 0;
        const auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character that is no digit, so the end pointer must be
        // compared as well; otherwise 1a would pass as 1.
        if (part.empty() || part.size() > 3 || ec != std::errc() ||
            p != part.data() + part.size() || value > 255)
            return false;
        ++parts;
        i = end + 1;
    }
    return parts == 4;
}
