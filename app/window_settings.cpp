#include "app/window_settings.h"

#include "app/registry_settings.h"
#include "platform/registry.h"
#include "platform/userint.h"

#include <cstdint>

namespace {

// 0: not stored (or not taken).
int storedWidth = 0;
int storedHeight = 0;
bool storedMaximized = false;

// A dword read as the signed size it was written from; anything past what a
// screen can show is no size.
int SizeFrom(unsigned value)
{
    const auto v = static_cast<int32_t>(value);
    return v > 0 && v <= 32767 ? v : 0;
}

bool ReadValue(const char* name, unsigned& value)
{
    return RegReadULong(REGISTRY_ROOT, WINDOW_KEY, name, value, 0) >= 0;
}

}  // namespace

void GetWindowSettings()
{
    ResetWindowSettings();
    unsigned width = 0;
    unsigned height = 0;
    unsigned maximized = 0;
    // A size is a pair: half of one is not taken.
    if (ReadValue("WIDTH", width) && ReadValue("HEIGHT", height) && SizeFrom(width) != 0 &&
        SizeFrom(height) != 0) {
        storedWidth = SizeFrom(width);
        storedHeight = SizeFrom(height);
    }
    if (ReadValue("MAXIMIZED", maximized))
        storedMaximized = maximized == 1;
}

void ApplyWindowSettings(int panel)
{
    int designWidth = 0;
    int designHeight = 0;
    if (GetPanelAttribute(panel, ATTR_WIDTH, designWidth) < 0 ||
        GetPanelAttribute(panel, ATTR_HEIGHT, designHeight) < 0)
        return;
    // Smaller than a quarter of the panel file's size (the least a scaling
    // window can be made) is a store edited by hand or gone wrong.
    if (storedWidth * 4 >= designWidth && storedHeight * 4 >= designHeight) {
        SetPanelAttribute(panel, ATTR_SCALED_WIDTH, storedWidth);
        SetPanelAttribute(panel, ATTR_SCALED_HEIGHT, storedHeight);
    }
    if (storedMaximized)
        SetPanelAttribute(panel, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
}

int SaveWindowSettings(int panel)
{
    int shown = 0;
    int width = 0;
    int height = 0;
    int zoom = VAL_NO_ZOOM;
    if (panel <= 0 || GetPanelAttribute(panel, ATTR_VISIBLE, shown) < 0 || shown == 0 ||
        GetPanelAttribute(panel, ATTR_SCALED_WIDTH, width) < 0 ||
        GetPanelAttribute(panel, ATTR_SCALED_HEIGHT, height) < 0 ||
        GetPanelAttribute(panel, ATTR_WINDOW_ZOOM, zoom) < 0)
        return 0;
    const struct {
        const char* name;
        unsigned value;
    } values[] = {
        {"WIDTH", static_cast<unsigned>(width)},
        {"HEIGHT", static_cast<unsigned>(height)},
        {"MAXIMIZED", zoom == VAL_MAXIMIZE ? 1u : 0u},
    };
    int firstFailure = 0;
    for (const auto& v : values) {
        unsigned stored = ~v.value;
        if (ReadValue(v.name, stored) && stored == v.value)
            continue;
        const int status = RegWriteULong(REGISTRY_ROOT, WINDOW_KEY, v.name, v.value, 0);
        if (status < 0 && firstFailure == 0)
            firstFailure = status;
    }
    return firstFailure;
}

void ResetWindowSettings()
{
    storedWidth = 0;
    storedHeight = 0;
    storedMaximized = false;
}
