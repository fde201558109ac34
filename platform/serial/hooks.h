// Internal to the run-time services: what the serial layer asks of the rest
// of the run-time, installed when the run-time starts (InstallSerialHooks).
// The serial layer itself knows neither Qt nor the settings store.
#pragma once

#include <string>

namespace rtsvc {

// A read on a thread that must keep its events turning (the UI thread)
// waits in short slices and lets go of the port between them for one turn.
struct ComWaitHook {
    // Whether the calling thread is such a thread.
    bool (*turnsEvents)() = nullptr;
    // One turn of the events, without user input.
    void (*turn)() = nullptr;
};
void SetComWaitHook(ComWaitHook hook);

// The device a port opened by its number reaches now (ComPortDevice); asked
// at the open and again when a gone device is looked for.
using ComDeviceLookup = std::string (*)(int port);
void SetComDeviceLookup(ComDeviceLookup lookup);

}  // namespace rtsvc
