/*
 * Checks how the busy, stop and go looks change the main window's controls. One table gives the
 * expected dimming per control and look, and a second pairs each look's function with its column,
 * so one loop covers them. Further tests compare the GO button's caption, colour and shortcut, and
 * check that the busy look leaves these three alone.
 */
#include "tests/display/main_panel_fixture.h"

#include "monitor/appearance.h"

#include <gtest/gtest.h>

namespace {

// Must differ from 0 and 1, the real dimmed values.
constexpr int UNTOUCHED = -1;

struct DimRow {
    int control;
    int busy;
    int stop;
    int go;
};

// Dimmed state each look leaves; UNTOUCHED keeps whatever was there.
const DimRow dimTable[] = {
    {MAIN_GO, 1, UNTOUCHED, 0},
    {MAIN_PRESET_15, 1, 1, 0},
    {MAIN_PRESET_14, 1, 1, 0},
    {MAIN_PRESET_13, 1, 1, 0},
    {MAIN_PRESET_12, 1, 1, 0},
    {MAIN_PRESET_11, 1, 1, 0},
    {MAIN_PRESET_10, 1, 1, 0},
    {MAIN_PRESET_9, 1, 1, 0},
    {MAIN_PRESET_8, 1, 1, 0},
    {MAIN_PRESET_7, 1, 1, 0},
    {MAIN_PRESET_6, 1, 1, 0},
    {MAIN_SETPOINT, 1, 1, 0},
    {MAIN_KNOB, 1, 1, 0},
    {MAIN_CELSIUS_ONLY_1, 1, 1, 0},
    {MAIN_FAHRENHEIT_ONLY_1, 1, 1, 0},
    {34, 1, 1, 0},
    {35, 1, 1, 0},
    {43, 1, 1, 0},
    {44, 1, 1, 0},
    {45, 1, 1, 0},
    {MAIN_SV_GAUGE, UNTOUCHED, UNTOUCHED, 0},
    {MAIN_PV_GAUGE, UNTOUCHED, UNTOUCHED, 0},
    {MAIN_CHART, UNTOUCHED, UNTOUCHED, UNTOUCHED},
    {MAIN_PV_DISPLAY, UNTOUCHED, UNTOUCHED, UNTOUCHED},
    {MAIN_QUIT, UNTOUCHED, UNTOUCHED, UNTOUCHED},
};

struct Look {
    const char* name;
    void (*apply)();
    // Picks the field of DimRow that holds this look's expectations.
    int DimRow::*column;
};

const Look lookTable[] = {
    {"busy", SetBusyAppearance, &DimRow::busy},
    {"stop", SetStopAppearance, &DimRow::stop},
    {"go", SetGoAppearance, &DimRow::go},
};

using AppearanceTest = MainPanelTest;

TEST_F(AppearanceTest, DimmingOfEachLook)
{
    for (const Look& look : lookTable) {
        // Both starting states are needed: if controls began only at 0, a look that wrote 0 to one
        // it should leave alone would still pass.
        for (int before : {0, 1}) {
            for (const DimRow& row : dimTable)
                SetCtrlAttribute(panel, row.control, ATTR_DIMMED, before);
            look.apply();
            for (const DimRow& row : dimTable) {
                // MAIN_GO under the stop look is UNTOUCHED, so dimmed before 1 expects 1; under
                // the go look it expects 0 from either start.
                const int expected = row.*look.column == UNTOUCHED ? before : row.*look.column;
                EXPECT_EQ(IntAttr(row.control, ATTR_DIMMED), expected)
                    << look.name << " look, control " << row.control << ", dimmed before "
                    << before;
            }
        }
    }
}

struct ButtonCase {
    void (*apply)();
    const char* caption;
    int color;
    int shortcut;
};

// The stop look comes twice so that it is also checked after the go look, when it must replace the
// values that look set.
const ButtonCase buttonCases[] = {
    {SetStopAppearance, "STOP", 0xFF0000, VAL_MENUKEY_MODIFIER | 'S'},
    {SetGoAppearance, "GO", 0x008000, VAL_MENUKEY_MODIFIER | 'G'},
    {SetStopAppearance, "STOP", 0xFF0000, VAL_MENUKEY_MODIFIER | 'S'},
};

TEST_F(AppearanceTest, GoButtonCaptionColourAndShortcut)
{
    for (const ButtonCase& c : buttonCases) {
        c.apply();
        EXPECT_EQ(TextAttr(MAIN_GO, ATTR_LABEL_TEXT), c.caption);
        EXPECT_EQ(IntAttr(MAIN_GO, ATTR_LABEL_COLOR), c.color) << c.caption;
        EXPECT_EQ(IntAttr(MAIN_GO, ATTR_SHORTCUT_KEY), c.shortcut) << c.caption;
    }
}

TEST_F(AppearanceTest, BusyLookKeepsTheCaption)
{
    for (void (*look)() : {SetGoAppearance, SetStopAppearance}) {
        look();
        // Read before the busy look is applied, so the comparison needs no fixed values.
        const std::string caption = TextAttr(MAIN_GO, ATTR_LABEL_TEXT);
        const int color = IntAttr(MAIN_GO, ATTR_LABEL_COLOR);
        const int shortcut = IntAttr(MAIN_GO, ATTR_SHORTCUT_KEY);
        SetBusyAppearance();
        EXPECT_EQ(TextAttr(MAIN_GO, ATTR_LABEL_TEXT), caption);
        EXPECT_EQ(IntAttr(MAIN_GO, ATTR_LABEL_COLOR), color);
        EXPECT_EQ(IntAttr(MAIN_GO, ATTR_SHORTCUT_KEY), shortcut);
    }
}

}  // namespace
