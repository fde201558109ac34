// The settings store's parser on any file text. Checked for every input:
//  - keys have a name without leading or trailing backslash, values a
//    non-empty name; no two keys, and no two values of one key, share a name
//    (names compare without regard to ASCII case), and the lookups find each
//    of them;
//  - a number value has no text, a text value the number 0, a value of
//    another type neither;
//  - the parser keeps the file's text: FormatSettings gives the input back
//    byte for byte, and it reads back as the same store;
//  - through the store's own file operations, with the input as the
//    settings file: the value count of the program's key and the reads of
//    "COM" (a number) and of the port map's "COM1" (a text) give what the
//    parsed store holds, leaving the output untouched when it is missing or
//    of another type; a write of "COM" gives exactly the store read before
//    with that one value set, and every line but the one of "COM" is still
//    in the file, in order (nothing else of a hand-edited file is lost). A
//    file that is not text reads as no store; the write keeps it byte for
//    byte in "<file>.bad" and starts the store afresh.
#include "platform/registry.h"
#include "platform/registry/settings_file.h"
#include "tests/fuzz/work_dir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

namespace {

[[noreturn]] void Fail(const char* what, std::string_view name)
{
    std::fprintf(stderr, "fuzz_settings_file: %s (%zu-byte name)\n", what, name.size());
    std::abort();
}

bool SameModel(const rtsvc::SettingsModel& a, const rtsvc::SettingsModel& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const rtsvc::SettingKey& x = a.keys[k];
        const rtsvc::SettingKey& y = b.keys[k];
        if (x.name != y.name || x.values.size() != y.values.size())
            return false;
        for (size_t v = 0; v < x.values.size(); ++v) {
            const rtsvc::SettingValue& p = x.values[v];
            const rtsvc::SettingValue& q = y.values[v];
            if (p.name != q.name || p.type != q.type || p.number != q.number || p.text != q.text)
                return false;
        }
    }
    return true;
}

void CheckShape(const rtsvc::SettingsModel& model)
{
    for (const rtsvc::SettingKey& key : model.keys) {
        if (key.name.empty() || key.name.front() == '\\' || key.name.back() == '\\')
            Fail("key name not normalised", key.name);
        if (rtsvc::FindKey(model, key.name) != &key)
            Fail("key not found by its own name, or found twice", key.name);
        for (const rtsvc::SettingValue& value : key.values) {
            if (value.name.empty())
                Fail("value without a name", value.name);
            if (rtsvc::FindValue(key, value.name) != &value)
                Fail("value not found by its own name, or found twice", value.name);
            const bool hasText = !value.text.empty();
            const bool hasNumber = value.number != 0;
            if ((hasText && value.type != rtsvc::SettingType::Text) ||
                (hasNumber && value.type != rtsvc::SettingType::Number))
                Fail("value holds data of a type it does not have", value.name);
        }
    }
}

constexpr std::string_view kProgramKey = "SOFTWARE\\Vantor\\RX7300 Programmer";
constexpr std::string_view kPortsKey = "SOFTWARE\\Vantor\\RX7300 Programmer\\Ports";

std::string workDir;
std::string storeFile;

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

const rtsvc::SettingValue* Lookup(const rtsvc::SettingsModel& model, std::string_view key,
                                  std::string_view name)
{
    const rtsvc::SettingKey* k = rtsvc::FindKey(model, key);
    return k == nullptr ? nullptr : rtsvc::FindValue(*k, name);
}

// Whether every line of `before` but the one at `changed` is a line of
// `after`, in the same order.
bool KeepsOtherLines(const std::vector<std::string>& before, const std::vector<std::string>& after,
                     size_t changed)
{
    size_t at = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (i == changed)
            continue;
        // The last line may have gained a line end.
        while (at < after.size() && after[at] != before[i] &&
               !(i + 1 == before.size() && after[at] == before[i] + "\n") &&
               !(i + 1 == before.size() && after[at] == before[i] + "\r\n"))
            ++at;
        if (at == after.size())
            return false;
        ++at;
    }
    return true;
}

void CheckStore(std::string_view text, const rtsvc::SettingsModel& parsed)
{
    WriteFile(storeFile, text);
    std::remove((storeFile + ".bad").c_str());
    const bool isText = rtsvc::IsSettingsText(text);
    // A file that is not text is no store at all.
    const rtsvc::SettingsModel model = isText ? parsed : rtsvc::SettingsModel{};

    unsigned values = 12345;
    const int queried =
        RegQueryInfoOnKey(REGKEY_HKLM, kProgramKey, nullptr, &values, nullptr, nullptr, nullptr);
    const rtsvc::SettingKey* own = rtsvc::FindKey(model, kProgramKey);
    if (own != nullptr && (queried != 0 || values != own->values.size()))
        Fail("value count of the program's key differs from the parsed store", kProgramKey);
    if (!isText && queried >= 0)
        Fail("a file that is not text reads as a store", kProgramKey);

    const rtsvc::SettingValue* com = Lookup(model, kProgramKey, "COM");
    unsigned number = 0xDEADBEEF;
    const int readNumber = RegReadULong(REGKEY_HKLM, kProgramKey, "COM", number, 0);
    if (com != nullptr && com->type == rtsvc::SettingType::Number
            ? (readNumber != 0 || number != com->number)
            : (readNumber >= 0 || number != 0xDEADBEEF))
        Fail("RegReadULong differs from the parsed store", "COM");

    const rtsvc::SettingValue* port = Lookup(model, kPortsKey, "COM1");
    std::string device = "untouched";
    const int readText = RegReadString(REGKEY_HKCU, kPortsKey, "COM1", device);
    if (port != nullptr && port->type == rtsvc::SettingType::Text
            ? (readText != 0 || device != port->text)
            : (readText >= 0 || device != "untouched"))
        Fail("RegReadString differs from the parsed store", "COM1");

    rtsvc::SettingsModel expected = model;
    rtsvc::SetValue(expected, kProgramKey,
                    rtsvc::SettingValue{"COM", rtsvc::SettingType::Number, 0x2A, {}});
    if (RegWriteULong(REGKEY_HKLM, kProgramKey, "COM", 0x2A, 0) != 0)
        Fail("RegWriteULong failed", "COM");
    const std::string after = ReadFile(storeFile);
    if (!SameModel(rtsvc::ParseSettings(after), expected) ||
        after != rtsvc::FormatSettings(expected))
        Fail("a write lost or changed other contents of the store", "COM");
    if (!isText) {
        if (ReadFile(storeFile + ".bad") != text)
            Fail("a file that is not text was not kept beside the new store", "COM");
        return;
    }
    // A rewritten "COM" line is the one line that differs; otherwise lines
    // were only added.
    size_t changed = model.lines.size();
    const rtsvc::SettingsModel afterModel = rtsvc::ParseSettings(after);
    for (size_t i = 0; afterModel.lines.size() == model.lines.size() && i < model.lines.size();
         ++i) {
        if (model.lines[i] != afterModel.lines[i]) {
            changed = i;
            break;
        }
    }
    if (!KeepsOtherLines(model.lines, afterModel.lines, changed))
        Fail("a write lost or moved a line it does not own", "COM");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workDir = fuzzwork::MakeWorkDir();
    storeFile = workDir + "/settings.ini";
    setenv("RX7300_SETTINGS_FILE", storeFile.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rtsvc::SettingsModel model = rtsvc::ParseSettings(text);
    CheckShape(model);

    const std::string written = rtsvc::FormatSettings(model);
    if (written != text)
        Fail("the store's text is not kept as it was read", {});
    const rtsvc::SettingsModel reread = rtsvc::ParseSettings(written);
    if (!SameModel(model, reread))
        Fail("the written store reads back differently", {});
    CheckStore(text, model);
    return 0;
}
