// The six settings that persist between runs, in the settings store.
#pragma once

constexpr const char* REGISTRY_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer";

void GetRegistrySettings();
void SaveRegistrySettings();
