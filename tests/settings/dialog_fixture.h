// What the settings dialog's tests share: opening the dialog as the
// Settings button does, pressing OK, and reading controls back.
#pragma once

#include "tests/settings/settings_fixture.h"

#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "settings/dialog.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace dialogtest {

using namespace settingstest;

inline int IntVal(int panel, int control)
{
    int v = -999;
    GetCtrlVal(panel, control, v);
    return v;
}

inline double FloatVal(int panel, int control)
{
    float v = -999.0f;
    GetCtrlVal(panel, control, v);
    return v;
}

inline bool PanelExists(int panel)
{
    std::string title;
    return panel > 0 && GetPanelAttribute(panel, ATTR_TITLE, title) >= 0;
}

inline int PanelVisible(int panel)
{
    int v = -1;
    GetPanelAttribute(panel, ATTR_VISIBLE, v);
    return v;
}

inline int CtrlDimmed(int panel, int control)
{
    int v = -1;
    GetCtrlAttribute(panel, control, ATTR_DIMMED, v);
    return v;
}

// Waits (turning events) until the fake controller has seen `text`.
inline bool Received(const FakeController& c, std::string_view text, int ms = 2000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (c.received().find(text) != std::string::npos)
            return true;
        testutil::PumpEvents(10);
    }
    return false;
}

class DialogTest : public SettingsTest {
protected:
    int Open()
    {
        SettingsCB(mainPanel, MAIN_SETTINGS, EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_GT(setupPanel, 0);
        return setupPanel;
    }

    static void PressOk(int panel) { FakeCtrlEvent(panel, SETUP_OK, EVENT_COMMIT, 0, 0); }

    // Opens the dialog, lets `change` set controls, presses OK; returns the
    // history lines that OK added.
    template <class F>
    std::vector<std::string> OkWith(F change)
    {
        const size_t before = HistoryLines().size();
        const int panel = Open();
        change(panel);
        PressOk(panel);
        EXPECT_FALSE(PanelExists(panel)) << "OK must discard the dialog";
        std::vector<std::string> lines = HistoryLines();
        return {lines.begin() + static_cast<long>(std::min(before, lines.size())), lines.end()};
    }
};

}  // namespace dialogtest
