#include "platform/registry/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <map>

namespace rtsvc {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at the front of `s` (which starts with '"') and
// removes it from `s`. False when the quote is not closed or an escape is
// unknown.
bool TakeQuoted(std::string_view& s, std::string& out)
{
    out.clear();
    std::size_t i = 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= s.size())
            return false;
        // Each escape of kEscaped stands for the byte at its place in kMeant.
        static constexpr std::string_view kEscaped = "\\\"nrt";
        static constexpr std::string_view kMeant = "\\\"\n\r\t";
        if (const std::size_t k = kEscaped.find(s[i + 1]); k != std::string_view::npos) {
            out.push_back(kMeant[k]);
            i += 2;
            continue;
        }
        if (s[i + 1] != 'x' || i + 3 >= s.size())
            return false;
        const int hi = HexDigit(s[i + 2]);
        const int lo = HexDigit(s[i + 3]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 4;
    }
    return false;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

// One `"name"=...` line; false when it is not one. Data of a form not known
// here make a value of another type.
bool ParseValueLine(std::string_view line, SettingValue& value)
{
    if (line.empty() || line.front() != '"')
        return false;
    if (!TakeQuoted(line, value.name) || value.name.empty())
        return false;
    line = Trim(line);
    if (line.empty() || line.front() != '=')
        return false;
    line.remove_prefix(1);
    line = Trim(line);
    value.type = SettingType::Other;
    value.number = 0;
    value.text.clear();
    if (StartsWithNoCase(line, "dword:")) {
        line.remove_prefix(6);
        std::uint32_t number = 0;
        const char* end = line.data() + line.size();
        const auto read = std::from_chars(line.data(), end, number, 16);
        if (line.size() > 8 || read.ec != std::errc{} || read.ptr != end)
            return true;
        value.type = SettingType::Number;
        value.number = number;
        return true;
    }
    if (line.empty() || line.front() != '"')
        return true;
    std::string text;
    if (!TakeQuoted(line, text) || !Trim(line).empty())
        return true;
    value.type = SettingType::Text;
    value.text = std::move(text);
    return true;
}

constexpr char kHex[] = "0123456789abcdef";

void AppendQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xf]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What a line says, without its line end, blanks around it, and (on the
// first line) a byte-order mark.
std::string_view Content(std::string_view line, bool first)
{
    if (first && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return Trim(line);
}

// What one line is to the store.
struct LineRole {
    enum Kind { Nothing, Header, Value } kind = Nothing;
    std::size_t key = 0;  // index in the model's keys
};

// Derives the keys and values from the lines; `roles`, when given, receives
// each line's role.
void Index(SettingsModel& model, std::vector<LineRole>* roles)
{
    model.keys.clear();
    if (roles != nullptr)
        roles->assign(model.lines.size(), LineRole{});
    // Name lookups go through maps of folded names, so a huge or hostile
    // file costs n log n, not n squared.
    std::map<std::string, std::size_t> keyIndex;
    std::vector<std::map<std::string, std::size_t>> valueIndex;
    // Section that value lines go to; none before the first good header or
    // after a bad one, so stray values are not misfiled.
    std::size_t current = 0;
    bool inSection = false;
    for (std::size_t i = 0; i < model.lines.size(); ++i) {
        const std::string_view line = Content(model.lines[i], i == 0);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[') {
            inSection = false;
            if (line.size() < 2 || line.back() != ']')
                continue;
            const std::string_view name = NormaliseKey(line.substr(1, line.size() - 2));
            if (name.empty())
                continue;
            const auto [it, added] = keyIndex.emplace(Folded(name), model.keys.size());
            if (added) {
                model.keys.push_back(SettingKey{std::string(name), {}});
                valueIndex.emplace_back();
            }
            current = it->second;
            inSection = true;
            if (roles != nullptr)
                (*roles)[i] = LineRole{LineRole::Header, current};
            continue;
        }
        SettingValue value;
        if (!inSection || !ParseValueLine(line, value))
            continue;
        auto& values = model.keys[current].values;
        const auto [it, added] = valueIndex[current].emplace(Folded(value.name), values.size());
        if (added)
            values.push_back(std::move(value));
        else
            values[it->second] = std::move(value);
        if (roles != nullptr)
            (*roles)[i] = LineRole{LineRole::Value, current};
    }
}

std::string ValueLine(const SettingValue& v)
{
    std::string out;
    AppendQuoted(out, v.name);
    out.push_back('=');
    if (v.type == SettingType::Number) {
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out.push_back(kHex[(v.number >> shift) & 0xf]);
    } else {
        AppendQuoted(out, v.text);
    }
    return out;
}

// The line end of a line ("" for a last line without one).
std::string_view LineEnd(std::string_view line)
{
    if (line.empty() || line.back() != '\n')
        return {};
    return line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
}

}  // namespace

bool SameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view NormaliseKey(std::string_view key)
{
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    return key;
}

const SettingKey* FindKey(const SettingsModel& model, std::string_view key)
{
    key = NormaliseKey(key);
    for (const auto& k : model.keys) {
        if (SameName(k.name, key))
            return &k;
    }
    return nullptr;
}

const SettingValue* FindValue(const SettingKey& key, std::string_view name)
{
    for (const auto& v : key.values) {
        if (SameName(v.name, name))
            return &v;
    }
    return nullptr;
}

void SetValue(SettingsModel& model, std::string_view key, SettingValue value)
{
    if (value.type == SettingType::Other)
        return;  // only a file brings those
    std::vector<LineRole> roles;
    Index(model, &roles);
    const SettingKey* target = FindKey(model, key);
    const auto keyAt =
        static_cast<std::size_t>(target != nullptr ? target - model.keys.data() : -1);
    // The line that holds the value now (for a name given twice the later,
    // which is the one read), and the line after which a new value of the
    // key goes: the header or the last value line of its last section.
    std::size_t holder = model.lines.size();
    std::size_t anchor = model.lines.size();
    for (std::size_t i = 0; target != nullptr && i < model.lines.size(); ++i) {
        if (roles[i].kind == LineRole::Nothing || roles[i].key != keyAt)
            continue;
        anchor = i;
        if (roles[i].kind == LineRole::Value) {
            SettingValue there;
            ParseValueLine(Content(model.lines[i], i == 0), there);
            if (SameName(there.name, value.name))
                holder = i;
        }
    }
    // New lines follow the file's own line ends.
    const std::string_view eol =
        !model.lines.empty() && LineEnd(model.lines.front()) == "\r\n" ? "\r\n" : "\n";
    const auto endLine = [&](std::size_t i) {
        if (LineEnd(model.lines[i]).empty())
            model.lines[i] += eol;
    };
    const std::string line = ValueLine(value);
    if (holder < model.lines.size()) {
        model.lines[holder] = line + std::string(LineEnd(model.lines[holder]));
    } else if (anchor < model.lines.size()) {
        endLine(anchor);
        model.lines.insert(model.lines.begin() + static_cast<std::ptrdiff_t>(anchor) + 1,
                           line + std::string(eol));
    } else {
        if (model.lines.empty()) {
            model.lines.push_back("# RX7300 Programmer settings. Each [section] is a key; "
                                  "\"name\"=dword:<8 hex digits>\n");
            model.lines.push_back(
                "# is a 32-bit number, \"name\"=\"text\" a text (escapes \\\\ \\\" \\xHH).\n");
        } else {
            endLine(model.lines.size() - 1);
        }
        if (!Content(model.lines.back(), model.lines.size() == 1).empty())
            model.lines.emplace_back(eol);
        model.lines.push_back("[" + std::string(NormaliseKey(key)) + "]" + std::string(eol));
        model.lines.push_back(line + std::string(eol));
    }
    Index(model, nullptr);
}

SettingsModel ParseSettings(std::string_view text)
{
    SettingsModel model;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
        model.lines.emplace_back(text.substr(0, take));
        text.remove_prefix(take);
    }
    Index(model, nullptr);
    return model;
}

std::string FormatSettings(const SettingsModel& model)
{
    std::string out;
    for (const std::string& line : model.lines)
        out += line;
    return out;
}

bool IsSettingsText(std::string_view text) { return text.find('\0') == std::string_view::npos; }

}  // namespace rtsvc
