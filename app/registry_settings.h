// The six settings that persist between runs, in the settings store
// (platform/registry.h). The key holds exactly these six 32-bit values; the
// serial-port map ("Ports") and the maintenance password hash
// ("Maintenance") are subkeys of it and do not count as its values.
//
// Both operations run on the UI thread: GetRegistrySettings once at start-up,
// after the settings panel's defaults are in programState; SaveRegistrySettings
// as the first step of the quit sequence.
#pragma once

#include <string_view>

constexpr int REGISTRY_ROOT = 1;  // REGKEY_HKLM of the store
constexpr const char* REGISTRY_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer";

void GetRegistrySettings();
void SaveRegistrySettings();

// Test seam: the write that SaveRegistrySettings uses (RegWriteULong unless
// a test puts another in, to make one chosen write fail). nullptr restores.
using RegistryWriteFn = int (*)(int rootKey, std::string_view key, std::string_view name,
                                unsigned value, int bigEndian);
void SetRegistryWriteForTest(RegistryWriteFn fn);
