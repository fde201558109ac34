#include "monitor/appearance.h"

#include "app/state.h"
#include "platform/userint.h"
#include "ui/launchexe.h"

#include <array>
#include <string_view>

namespace {

// The operator controls that no run may touch: presets (coldest first),
// setpoint field, knob, the "room temperature" presets, fine-tune buttons and
// the settings, history and about buttons.
constexpr std::array entryControls{
    MAIN_PRESET_15,      MAIN_PRESET_14,         MAIN_PRESET_13, MAIN_PRESET_12,
    MAIN_PRESET_11,      MAIN_PRESET_10,         MAIN_PRESET_9,  MAIN_PRESET_8,
    MAIN_PRESET_7,       MAIN_PRESET_6,          MAIN_SETPOINT,  MAIN_KNOB,
    MAIN_CELSIUS_ONLY_1, MAIN_FAHRENHEIT_ONLY_1, MAIN_FINE_DOWN, MAIN_FINE_UP,
    MAIN_SETTINGS,       MAIN_HISTORY,           MAIN_ABOUT,
};

bool gaugesStale = false;

constexpr int GO_CAPTION_COLOR = 0x008000;
constexpr int STOP_CAPTION_COLOR = 0xFF0000;

void SetButtonLook(std::string_view caption, int color, char key)
{
    SetCtrlAttribute(mainPanel, MAIN_GO, ATTR_LABEL_TEXT, caption);
    SetCtrlAttribute(mainPanel, MAIN_GO, ATTR_LABEL_COLOR, color);
    SetCtrlAttribute(mainPanel, MAIN_GO, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER | key);
}

void DimEntryControls(int dimmed)
{
    for (int control : entryControls)
        SetCtrlAttribute(mainPanel, control, ATTR_DIMMED, dimmed);
}

}  // namespace

void SetBusyAppearance()
{
    SetCtrlAttribute(mainPanel, MAIN_GO, ATTR_DIMMED, 1);
    DimEntryControls(1);
}

void SetStopAppearance()
{
    SetButtonLook("STOP", STOP_CAPTION_COLOR, 'S');
    DimEntryControls(1);
}

// GO is enabled last, so it cannot be pressed while the other controls are
// still dimmed.
void SetGoAppearance()
{
    SetButtonLook("GO", GO_CAPTION_COLOR, 'G');
    DimEntryControls(0);
    SetCtrlAttribute(mainPanel, MAIN_SV_GAUGE, ATTR_DIMMED, gaugesStale ? 1 : 0);
    SetCtrlAttribute(mainPanel, MAIN_PV_GAUGE, ATTR_DIMMED, gaugesStale ? 1 : 0);
    SetCtrlAttribute(mainPanel, MAIN_GO, ATTR_DIMMED, 0);
}

void SetGaugesStale(bool stale)
{
    gaugesStale = stale;
    SetCtrlAttribute(mainPanel, MAIN_SV_GAUGE, ATTR_DIMMED, stale ? 1 : 0);
    SetCtrlAttribute(mainPanel, MAIN_PV_GAUGE, ATTR_DIMMED, stale ? 1 : 0);
}
