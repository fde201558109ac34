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
// the store they stand in for do. Lines that do not parse are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtsvc {

struct SettingValue {
    std::string name;
    bool isNumber = false;
    std::uint32_t number = 0;
    std::string text;
};

struct SettingKey {
    std::string name;  // full path, without leading or trailing backslash
    std::vector<SettingValue> values;
};

struct SettingsModel {
    std::vector<SettingKey> keys;
};

// Accepts any bytes; never fails.
SettingsModel ParseSettings(std::string_view text);
// The text of a file that ParseSettings reads back as the same model.
std::string FormatSettings(const SettingsModel& model);

// ASCII case-insensitive comparison of key and value names.
bool SameName(std::string_view a, std::string_view b);
// A key as the store keeps it: leading and trailing backslashes removed.
std::string_view NormaliseKey(std::string_view key);

SettingKey* FindKey(SettingsModel& model, std::string_view key);
const SettingKey* FindKey(const SettingsModel& model, std::string_view key);
const SettingValue* FindValue(const SettingKey& key, std::string_view name);
// Sets a value, creating its key when missing; an existing value of either
// type is replaced where it stands.
void SetValue(SettingsModel& model, std::string_view key, SettingValue value);

}  // namespace rtsvc
