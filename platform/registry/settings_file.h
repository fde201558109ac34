// The settings store's file format, as pure functions over text so that the
// parser can be tested and fuzzed without touching the disk.
//
//   # comment (also ; comment)
//   [SOFTWARE\Vantor\RX7300 Programmer]
//   "COM"=dword:00000001
//   "COM1"="/dev/ttyUSB0"
//
// One section per key; a subkey is a section whose name extends its parent's
// with a backslash. Numbers are 32-bit, in hexadecimal. Texts are quoted,
// with \\, \", and \xHH for control bytes; other bytes are kept as they are.
// Key and value names compare without regard to ASCII case, as the names of
// the store they stand in for do. A UTF-8 byte-order mark before the first
// line is not part of it (editors write one).
//
// The file is a person's as much as the program's: the model keeps every
// line as it was read, and a change rewrites only the one value line it
// concerns (or adds one), so comments, blank lines and lines the store does
// not understand stay where they are. A line `"name"=...` of a form not
// known here (a hand edit such as dword:0x3c) is a value of another type, as
// the registry has types beyond these two: it counts as a value of its key
// and reads as neither a number nor a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtsvc {

enum class SettingType { Number, Text, Other };

struct SettingValue {
    std::string name;
    SettingType type = SettingType::Text;
    std::uint32_t number = 0;  // Number only
    std::string text;          // Text only
};

struct SettingKey {
    std::string name;  // full path, without leading or trailing backslash
    std::vector<SettingValue> values;
};

struct SettingsModel {
    // The file's lines, each with the line end it had ("\n", "\r\n", or none
    // for a last line without one): written back exactly as they stand.
    std::vector<std::string> lines;
    // What the lines hold, in the order of first appearance; a name given
    // twice takes its later value. Follows the lines: change it through
    // SetValue only.
    std::vector<SettingKey> keys;
};

// Accepts any bytes; never fails.
SettingsModel ParseSettings(std::string_view text);
// The file's text: the model's lines, so ParseSettings reads it back as the
// same model, and FormatSettings(ParseSettings(text)) == text.
std::string FormatSettings(const SettingsModel& model);
// Whether the bytes can be a settings file at all: text holds no NUL byte,
// while binary data, UTF-16 and a file zero-filled by a crash do. A file
// that is not text is not edited line by line.
bool IsSettingsText(std::string_view text);

// ASCII case-insensitive comparison of key and value names.
bool SameName(std::string_view a, std::string_view b);
// A key as the store keeps it: leading and trailing backslashes removed.
std::string_view NormaliseKey(std::string_view key);

const SettingKey* FindKey(const SettingsModel& model, std::string_view key);
const SettingValue* FindValue(const SettingKey& key, std::string_view name);
// Sets a value, creating its key when missing. The line of an existing value
// of any type is rewritten where it stands (for a name given twice, the later
// line, the one that counts); a new value goes after the last value line of
// its key's last section, a new key at the end of the file. Nothing else in
// the lines changes.
void SetValue(SettingsModel& model, std::string_view key, SettingValue value);

}  // namespace rtsvc
