/*
 * Turns JSON text into a tree of JsonValue by recursive descent, and writes single strings back in
 * JSON form. ParseJson sets up one Reader, whose Value looks at the next character and hands over
 * to the method for that type; Array and Object call Value again for what they hold. These methods
 * share the position, the line and the first error, and a false from one of them goes straight up
 * to ParseJson, which then empties the result. The functions after ParseJson work without a
 * Reader.
 */
#include "program/json.h"

#include <charconv>
#include <cmath>

namespace {

// A cursor over borrowed text, which must stay alive during the parse. pos never passes
// text.size(); the subtraction in Hex4 and the substr calls rely on that.
struct Reader {
    std::string_view text;
    size_t pos = 0;
    int line = 1;
    std::string error;

    bool AtEnd() const { return pos >= text.size(); }
    // Gives '\0' at the end, which matches no character the grammar looks for, so callers can test
    // the next character without asking AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : text[pos]; }

    // Keeps the first message and ignores later ones, and returns false so that a caller can fail
    // and return in one statement. The line named is where the reader stands: a missing comma is
    // reported on the line of the token found instead.
    bool Fail(const std::string& what)
    {
        if (error.empty())
            error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    void SkipSpace()
    {
        while (!AtEnd()) {
            const char c = text[pos];
            // Strings refuse raw line breaks, so this is the one place where lines have to be
            // counted. Of a "\r\n" only the '\n' counts.
            if (c == '\n')
                ++line;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos;
        }
    }

    // Takes the word and looks no further: in "truex" the x stays behind, and the caller fails on
    // it because it is no comma, bracket or end.
    bool Literal(std::string_view word)
    {
        if (text.substr(pos, word.size()) != word)
            return Fail("unknown word; expected a value");
        pos += word.size();
        return true;
    }

    // An unsigned parse takes no sign, blank or prefix: four digits exactly
    // when all four are taken.
    bool Hex4(unsigned& out)
    {
        const char* digits = text.data() + pos;
        if (text.size() - pos < 4 || std::from_chars(digits, digits + 4, out, 16).ptr != digits + 4)
            return Fail("a \\u escape needs four hex digits");
        pos += 4;
        return true;
    }

    // Writes a code point as one to four bytes, six bits in each byte after the first. U+00E9
    // takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
    static void Utf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Begins just after the backslash and leaves pos after the whole escape, including both halves
    // of a surrogate pair.
    bool Escape(std::string& out)
    {
        if (AtEnd())
            return Fail("the text ends inside a string");
        const char c = text[pos++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': {
            unsigned cp = 0;
            if (!Hex4(cp))
                return false;
            // A low half that belongs to a pair is read together with its high half below, so one
            // met here stands alone.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return Fail("a lone low surrogate in a \\u escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                unsigned low = 0;
                if (text.substr(pos, 2) != "\\u")
                    return Fail("a high surrogate without its low half");
                pos += 2;
                if (!Hex4(low))
                    return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return Fail("a high surrogate without its low half");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            Utf8(out, cp);
            return true;
        }
        default: return Fail("unknown escape in a string");
        }
    }

    // Needs pos on the opening quote, which both callers have checked. Decoded text is appended to
    // out, so out has to be empty at the start.
    bool String(std::string& out)
    {
        ++pos;  // the opening quote
        while (true) {
            if (AtEnd())
                return Fail("the text ends inside a string");
            const char c = text[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            // Without the cast, a signed char would make the bytes of UTF-8 letters negative and
            // refuse them as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail(c == '\n' ? "a string goes past the end of its line"
                                      : "a control character in a string");
            ++pos;
            if (c == '\\') {
                if (!Escape(out))
                    return false;
            } else {
                out += c;
            }
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // Walks the JSON grammar first and converts afterwards, because from_chars alone would also
    // take forms JSON does not have, such as "inf" or "1.".
    bool Number(double& out)
    {
        const size_t start = pos;
        if (Peek() == '-')
            ++pos;
        // A leading zero stands alone: of "012" only the 0 is taken, and the caller then fails on
        // the 1.
        if (Peek() == '0') {
            ++pos;
        } else if (Digit(Peek())) {
            while (Digit(Peek()))
                ++pos;
        } else {
            return Fail("expected a value");
        }
        if (Peek() == '.') {
            ++pos;
            if (!Digit(Peek()))
                return Fail("a number needs digits after its decimal point");
            while (Digit(Peek()))
                ++pos;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos;
            if (Peek() == '+' || Peek() == '-')
                ++pos;
            if (!Digit(Peek()))
                return Fail("a number needs digits in its exponent");
            while (Digit(Peek()))
                ++pos;
        }
        // The conversion must use up exactly the characters scanned above. A value such as 1e999
        // fits the grammar but no double, and is refused here.
        const auto [end, ec] = std::from_chars(text.data() + start, text.data() + pos, out);
        if (ec != std::errc() || end != text.data() + pos || !std::isfinite(out))
            return Fail("a number too large to read");
        return true;
    }

    // depth counts the lists and objects around this value, 0 at the top. JSON_MAX_DEPTH of them
    // may lie inside each other and one more is refused, which bounds the recursion.
    bool Value(JsonValue& v, int depth)
    {
        SkipSpace();
        // Taken after the blanks, so it is the line of the value itself and not that of the colon
        // or comma before it.
        v.line = line;
        if (AtEnd())
            return Fail("the text ends where a value should be");
        const char c = Peek();
        if (c == '{' || c == '[') {
            if (depth >= JSON_MAX_DEPTH)
                return Fail("values nested too deep");
            return c == '{' ? Object(v, depth + 1) : Array(v, depth + 1);
        }
        if (c == '"') {
            v.type = JSON_STRING;
            return String(v.text);
        }
        if (c == 't' || c == 'f') {
            v.type = JSON_BOOL;
            v.boolean = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            v.type = JSON_NULL;
            return Literal("null");
        }
        // Whatever is left has to be a number; a character that begins none gets the "expected a
        // value" message from Number.
        v.type = JSON_NUMBER;
        return Number(v.number);
    }

    bool Array(JsonValue& v, int depth)
    {
        v.type = JSON_ARRAY;
        ++pos;
        SkipSpace();
        if (Peek() == ']') {
            ++pos;
            return true;
        }
        // A comma always asks for another value, so "[1,]" fails in Value at the closing bracket.
        while (true) {
            JsonValue item;
            if (!Value(item, depth))
                return false;
            v.items.push_back(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++pos;
                continue;
            }
            if (Peek() == ']') {
                ++pos;
                return true;
            }
            return Fail("expected ',' or ']' in a list");
        }
    }

    bool Object(JsonValue& v, int depth)
    {
        v.type = JSON_OBJECT;
        ++pos;
        SkipSpace();
        if (Peek() == '}') {
            ++pos;
            return true;
        }
        while (true) {
            SkipSpace();
            if (Peek() != '"')
                return Fail("expected a name in quotes");
            std::string name;
            if (!String(name))
                return false;
            for (const std::string& known : v.names)
                if (known == name)
                    return Fail("\"" + name + "\" is given twice");
            SkipSpace();
            if (Peek() != ':')
                return Fail("expected ':' after a name");
            ++pos;
            JsonValue item;
            if (!Value(item, depth))
                return false;
            // Read now because item is moved away before the comma is looked at.
            const bool number = item.type == JSON_NUMBER;
            // Both lists grow together, which keeps names[i] beside items[i] as JsonMember needs.
            v.names.push_back(std::move(name));
            v.items.push_back(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++pos;
                // "25,5": what a desktop set to a decimal comma writes; in an
                // object a name must follow, so this is never valid anyway.
                if (number && Digit(Peek()))
                    return Fail("a number with a decimal comma; numbers take a point (25.5)");
                continue;
            }
            if (Peek() == '}') {
                ++pos;
                return true;
            }
            return Fail("expected ',' or '}' after a value");
        }
    }
};

}  // namespace

int ParseJson(std::string_view text, JsonValue& out, std::string* error)
{
    // Emptied before the size check, so the caller sees no old values after any failure.
    out = JsonValue{};
    Reader r;
    r.text = text;
    if (text.size() > JSON_MAX_TEXT) {
        if (error != nullptr)
            *error = "the file is larger than " + std::to_string(JSON_MAX_TEXT / 1024) + " KiB";
        return -1;
    }
    // A byte order mark is what some editors put first; it is no value.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        r.pos = 3;
    bool ok = r.Value(out, 0);
    if (ok) {
        r.SkipSpace();
        // One value is the whole text: "{} {}" is refused at the second brace.
        if (!r.AtEnd())
            ok = r.Fail("more text after the end of the value");
    }
    if (!ok) {
        out = JsonValue{};
        if (error != nullptr)
            *error = r.error;
        return -1;
    }
    return 0;
}

// The pointer leads into object.items, so it lasts only as long as object is neither changed nor
// destroyed. nullptr also comes back when object is of another type.
const JsonValue* JsonMember(const JsonValue& object, std::string_view name)
{
    if (object.type != JSON_OBJECT)
        return nullptr;
    for (size_t i = 0; i < object.names.size(); ++i)
        if (object.names[i] == name)
            return &object.items[i];
    return nullptr;
}

const char* JsonTypeName(int type)
{
    switch (type) {
    case JSON_BOOL: return "true or false";
    case JSON_NUMBER: return "a number";
    case JSON_STRING: return "a string";
    case JSON_ARRAY: return "a list";
    case JSON_OBJECT: return "an object";
    default: return "null";
    }
}

// Reader::String reads the result back to the same text. Bytes from 0x80 up are copied as they
// are, so UTF-8 letters stay readable.
std::string JsonQuoted(std::string_view text)
{
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}
