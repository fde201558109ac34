// The settings store's parser on any file text. Checked for every input:
//  - keys have a name without leading or trailing backslash, values a
//    non-empty name; no two keys, and no two values of one key, share a name
//    (names compare without regard to ASCII case), and the lookups find each
//    of them;
//  - a number value has no text, a text value the number 0;
//  - what the parser read, written out by FormatSettings, reads back as the
//    same store, and writing that out again gives the same text: a store
//    survives any number of saves unchanged.
#include "platform/registry/settings_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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
            if (p.name != q.name || p.isNumber != q.isNumber || p.number != q.number || p.text != q.text)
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
            if (value.isNumber ? !value.text.empty() : value.number != 0)
                Fail("value holds both a number and a text", value.name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rtsvc::SettingsModel model = rtsvc::ParseSettings(text);
    CheckShape(model);

    const std::string written = rtsvc::FormatSettings(model);
    const rtsvc::SettingsModel reread = rtsvc::ParseSettings(written);
    if (!SameModel(model, reread))
        Fail("the written store reads back differently", {});
    if (rtsvc::FormatSettings(reread) != written)
        Fail("writing the store again changes its text", {});
    return 0;
}
