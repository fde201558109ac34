#include "app/registry_settings.h"

#include "app/messages.h"
#include "app/state.h"
#include "app/window_settings.h"
#include "display/atsetpoint.h"
#include "history/Histbuf.h"
#include "platform/registry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

static_assert(REGISTRY_ROOT == REGKEY_HKLM);

namespace {

RegistryWriteFn registryWrite = RegWriteULong;

// A value that is missing or not a number leaves `out` as it was: the read
// starts from the field's own value and only the store may change it.
unsigned ReadOver(std::string_view name, unsigned current)
{
    unsigned value = current;
    RegReadULong(REGISTRY_ROOT, REGISTRY_KEY, name, value, 0);
    return value;
}

// Writes the band and hold time only where the store does not hold them
// already, and not at all while they are the defaults and were never set:
// a store the operator keeps by hand is not changed for nothing.
int SaveAtSetpointSettings()
{
    const struct {
        const char* name;
        unsigned value;
        unsigned fallback;
    } values[] = {
        {"BAND", static_cast<unsigned>(std::lround(AtSetpointBandCelsius() * 1000.0f)),
         static_cast<unsigned>(std::lround(AT_DEFAULT_BAND_C * 1000.0f))},
        {"HOLD", static_cast<unsigned>(AtSetpointHoldSeconds()),
         static_cast<unsigned>(AT_DEFAULT_HOLD_S)},
    };
    int firstFailure = 0;
    for (const auto& v : values) {
        unsigned stored = v.fallback;
        RegReadULong(REGISTRY_ROOT, AT_SETPOINT_KEY, v.name, stored, 0);
        if (stored == v.value)
            continue;
        const int status = RegWriteULong(REGISTRY_ROOT, AT_SETPOINT_KEY, v.name, v.value, 0);
        if (status < 0 && firstFailure == 0)
            firstFailure = status;
    }
    return firstFailure;
}

}  // namespace

void SetRegistryWriteForTest(RegistryWriteFn fn)
{
    registryWrite = fn != nullptr ? fn : RegWriteULong;
}

void GetRegistrySettings()
{
    // Missing or absurd values keep the defaults (SetAtSetpointSettings
    // brings a value into its range).
    unsigned band = static_cast<unsigned>(std::lround(AtSetpointBandCelsius() * 1000.0f));
    unsigned hold = static_cast<unsigned>(AtSetpointHoldSeconds());
    RegReadULong(REGISTRY_ROOT, AT_SETPOINT_KEY, "BAND", band, 0);
    RegReadULong(REGISTRY_ROOT, AT_SETPOINT_KEY, "HOLD", hold, 0);
    SetAtSetpointSettings(static_cast<float>(std::min(band, 1000000u)) / 1000.0f,
                          static_cast<int>(std::min(hold, 1000000u)));
    GetWindowSettings();

    unsigned subkeys = 0;
    unsigned values = 0;
    const int status = RegQueryInfoOnKey(REGISTRY_ROOT, REGISTRY_KEY, &subkeys, &values, nullptr,
                                         nullptr, nullptr);
    // A hand-edited key with an extra or a missing value is not trusted at
    // all: every setting falls back to the panel's defaults for this run.
    if (status < 0 || values != 6) {
        NotifyUser("WARNING",
                   "Some program information could not be retrieved. Defaults will be used.", 1,
                   HIST_WARN);
        return;
    }

    ProgramState& s = programState;
    // Each field keeps the low bits of its own width.
    s.comPort = static_cast<uint8_t>(ReadOver("COM", s.comPort));
    s.logToFile = static_cast<uint8_t>(ReadOver("LOGTF", s.logToFile));
    s.chartTime = static_cast<uint16_t>(ReadOver("CHRTT", s.chartTime));
    s.showHistory = static_cast<int32_t>(ReadOver("HIST", static_cast<unsigned>(s.showHistory)));
    s.soundEnabled = static_cast<int32_t>(ReadOver("INTRO", static_cast<unsigned>(s.soundEnabled)));
    s.startMaximized =
        static_cast<int32_t>(ReadOver("MAXIMIZE", static_cast<unsigned>(s.startMaximized)));
}

void SaveRegistrySettings()
{
    const ProgramState& s = programState;
    const struct {
        const char* name;
        unsigned value;
    } writes[] = {
        {"COM", s.comPort},
        {"LOGTF", s.logToFile},
        {"CHRTT", s.chartTime},
        {"HIST", static_cast<unsigned>(s.showHistory)},
        {"INTRO", static_cast<unsigned>(s.soundEnabled)},
        {"MAXIMIZE", static_cast<unsigned>(s.startMaximized)},
    };

    // All six are written whatever the earlier writes returned; the operator
    // hears about the first failure only.
    int firstFailure = 0;
    for (const auto& w : writes) {
        const int status = registryWrite(REGISTRY_ROOT, REGISTRY_KEY, w.name, w.value, 0);
        if (status < 0 && firstFailure == 0)
            firstFailure = status;
    }
    const int atSetpoint = SaveAtSetpointSettings();
    if (atSetpoint < 0 && firstFailure == 0)
        firstFailure = atSetpoint;
    const int window = SaveWindowSettings(mainPanel);
    if (window < 0 && firstFailure == 0)
        firstFailure = window;
    if (firstFailure == 0)
        return;

    const char* reason = GetGeneralErrorString(firstFailure);
    std::string text = reason != nullptr ? reason : "";
    text += ". Some program information could not be saved.";
    NotifyUser("ERROR", text, 1, HIST_ERR);
}
