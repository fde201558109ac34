// The six settings that persist between runs, in the settings store
// (platform/registry.h). The key holds exactly these six 32-bit values; the
// serial-port map ("Ports"), the maintenance password hash ("Maintenance")
// and the main window's size (app/window_settings.h) are subkeys of it and
// do not count as its values.
//
// Both operations run on the UI thread: GetRegistrySettings once at start-up,
// after the settings panel's defaults are in programState; SaveRegistrySettings
// as the first step of the quit sequence.
#pragma once

#include <string_view>

constexpr int REGISTRY_ROOT = 1;  // REGKEY_HKLM of the store
constexpr const char* REGISTRY_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer";
// The at-setpoint indicator's band ("BAND", thousandths of a degree Celsius)
// and hold time ("HOLD", seconds) live in a subkey of their own, so the six
// values of the program's key (and the start-up check of their count) stay
// as they are. They are read at start-up whatever the count check says, and
// written with the six at quit.
constexpr const char* AT_SETPOINT_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\AtSetpoint";

void GetRegistrySettings();
void SaveRegistrySettings();

// Test seam: the write that SaveRegistrySettings uses (RegWriteULong unless
// a test puts another in, to make one chosen write fail). nullptr restores.
using RegistryWriteFn = int (*)(int rootKey, std::string_view key, std::string_view name,
                                unsigned value, int bigEndian);
void SetRegistryWriteForTest(RegistryWriteFn fn);
