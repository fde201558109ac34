/*
 * Checks what switching the temperature unit or the decimal point does to the main panel, and that
 * the preset tables of the two units match. The looks table describes the whole panel once per
 * unit. Tests call ApplyTemperatureUnit, and ExpectLook reads the controls back and compares them
 * with one entry. Switching changes titles, ranges, colours, labels and visibility, but the
 * numbers in programState are shown as they stand. ApplyDecimalPoint is tested separately, on the
 * precision and the step size of the controls.
 */
#include "tests/display/main_panel_fixture.h"

#include "display/unit.h"
#include "platform/userint_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The expected state of the panel for one unit. The two arrays are in control order, which
// ExpectLook relies on when it computes control numbers from their indexes.
struct UnitLook {
    uint8_t celsius;
    double max;
    double min;
    double rampBlue;  // light blue here, grey at rampGrey, red above
    double rampGrey;
    const char* title;
    const char* letter;
    const char* yName;
    std::array<const char*, 10> presetLabels;  // buttons 15 down to 6
    std::array<int, 6> visible;                // controls 23..28
};

// The Fahrenheit numbers are the Celsius ones converted: -10 and 125 become 14 and 257, and the
// colour ramp's 0 and 100, where water freezes and boils, become 32 and 212.
const UnitLook looks[] = {
    {1,
     125.0,
     -10.0,
     0.0,
     100.0,
     "Preset Setpoints (\u00B0C)",
     "C",
     "Process Value (\u00B0C)",
     {"-5", "0", "10", "20", "40", "50", "60", "80", "100", "125"},
     {1, 0, 1, 0, 1, 0}},
    {0,
     257.0,
     14.0,
     32.0,
     212.0,
     "Preset Setpoints (\u00B0F)",
     "F",
     "Process Value (\u00B0F)",
     {"23", "32", "50", "68", "104", "122", "140", "176", "212", "257"},
     {0, 1, 0, 1, 0, 1}},
};

// These controls share one range, so a value valid on one of them is valid on the others.
constexpr std::array rangedControls{MAIN_SV_GAUGE,   MAIN_PV_GAUGE, MAIN_PV_DISPLAY,
                                    MAIN_SV_DISPLAY, MAIN_SETPOINT, MAIN_KNOB};
constexpr std::array unitTexts{MAIN_UNIT_TEXT_1, MAIN_UNIT_TEXT_2, MAIN_UNIT_TEXT_3};

class PresentationTest : public MainPanelTest {
protected:
    // Reads the state back from the controls and changes nothing, so it can be called after any
    // switch. A failed ASSERT ends only this method, not the test that called it.
    void ExpectLook(const UnitLook& look) const
    {
        const std::string unit = look.celsius ? "Celsius" : "Fahrenheit";
        std::string text;
        GetCtrlVal(panel, MAIN_PRESET_TITLE, text);
        EXPECT_EQ(text, look.title) << unit;
        for (int control : unitTexts) {
            GetCtrlVal(panel, control, text);
            EXPECT_EQ(text, look.letter) << unit << " control " << control;
        }
        EXPECT_EQ(TextAttr(MAIN_CHART, ATTR_YNAME), look.yName) << unit;
        for (int control : rangedControls) {
            EXPECT_EQ(DoubleAttr(control, ATTR_MAX_VALUE), look.max)
                << unit << " control " << control;
            EXPECT_EQ(DoubleAttr(control, ATTR_MIN_VALUE), look.min)
                << unit << " control " << control;
        }
        for (int control : {MAIN_SV_GAUGE, MAIN_PV_GAUGE, MAIN_KNOB}) {
            std::vector<ColorMapEntry> ramp;
            int above = -1;
            ASSERT_EQ(GetNumericColorRampForTest(panel, control, ramp, above), 0) << control;
            // Must stop here on a wrong size, because the lines below index both entries.
            ASSERT_EQ(ramp.size(), 2u) << unit << " control " << control;
            EXPECT_EQ(ramp[0].dataValue, look.rampBlue) << unit << " control " << control;
            EXPECT_EQ(ramp[0].color, MakeColor(0, 204, 255)) << unit << " control " << control;
            EXPECT_EQ(ramp[1].dataValue, look.rampGrey) << unit << " control " << control;
            EXPECT_EQ(ramp[1].color, MakeColor(192, 192, 192)) << unit << " control " << control;
            EXPECT_EQ(above, VAL_RED) << unit << " control " << control;
        }
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(TextAttr(MAIN_PRESET_15 - i, ATTR_LABEL_TEXT), look.presetLabels[i])
                << unit << " button " << MAIN_PRESET_15 - i;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(IntAttr(MAIN_CELSIUS_ONLY_1 + i, ATTR_VISIBLE), look.visible[i])
                << unit << " control " << MAIN_CELSIUS_ONLY_1 + i;
    }
};

TEST_F(PresentationTest, EachUnitAfterTheOther)
{
    // Covers the switch in both directions and, at the end, the same unit applied twice, which
    // must not change the look.
    for (const UnitLook& look : {looks[0], looks[1], looks[0], looks[1], looks[1]}) {
        ApplyTemperatureUnit(look.celsius);
        ExpectLook(look);
    }
}

TEST_F(PresentationTest, AnyNonzeroFlagIsCelsius)
{
    // Starts from Fahrenheit, so a flag of 7 that was ignored or compared with 1 would leave the
    // wrong look behind.
    ApplyTemperatureUnit(0);
    ApplyTemperatureUnit(7);
    ExpectLook(looks[0]);
}

// The numbers are shown as they are, never converted.
TEST_F(PresentationTest, ValuesAreShownUnconverted)
{
    for (const UnitLook& look : looks) {
        programState.setValue = 23.0f;
        programState.controllerSetValue = 23.0f;
        // Differs from the set value, so a control showing the wrong one of the two is noticed.
        programState.processValue = 21.5f;
        ApplyTemperatureUnit(look.celsius);
        // Both values lie in both ranges; a value outside a control's range
        // is the control's own range handling.
        for (int control : {MAIN_SV_GAUGE, MAIN_SV_DISPLAY, MAIN_SETPOINT, MAIN_KNOB})
            EXPECT_EQ(FloatVal(control), 23.0f) << control;
        for (int control : {MAIN_PV_GAUGE, MAIN_PV_DISPLAY})
            EXPECT_EQ(FloatVal(control), 21.5f) << control;
    }
    // 200 and 190 lie only in the Fahrenheit range: coming from Celsius they
    // are shown whole only when the new ranges are in place before them.
    ApplyTemperatureUnit(1);
    // Celsius ends at 125, so a value written before the range was widened to 257 could not be
    // shown as 200.
    programState.setValue = 200.0f;
    programState.controllerSetValue = 200.0f;
    programState.processValue = 190.0f;
    ApplyTemperatureUnit(0);
    for (int control : {MAIN_SV_GAUGE, MAIN_SV_DISPLAY, MAIN_SETPOINT, MAIN_KNOB})
        EXPECT_EQ(FloatVal(control), 200.0f) << control;
    for (int control : {MAIN_PV_GAUGE, MAIN_PV_DISPLAY})
        EXPECT_EQ(FloatVal(control), 190.0f) << control;
}

// The displays and the setpoint controls follow the precision; the gauges
// keep theirs. The knob and the field step by a digit they show.
TEST_F(PresentationTest, DecimalPointSetsTheDisplaysAndTheSetpointControls)
{
    // Taken before the first call, as the gauges must keep whatever precision the layout gave
    // them.
    const int gaugeBefore = IntAttr(MAIN_SV_GAUGE, ATTR_PRECISION);
    const int pvGaugeBefore = IntAttr(MAIN_PV_GAUGE, ATTR_PRECISION);
    // Goes to one decimal and back, then passes 5 to show that any nonzero flag means one decimal,
    // not five.
    for (uint8_t oneDecimal : {0, 1, 0, 5}) {
        const int precision = oneDecimal ? 1 : 0;
        ApplyDecimalPoint(oneDecimal);
        for (int control : {MAIN_PV_DISPLAY, MAIN_SV_DISPLAY, MAIN_SETPOINT, MAIN_KNOB})
            EXPECT_EQ(IntAttr(control, ATTR_PRECISION), precision) << control;
        for (int control : {MAIN_SETPOINT, MAIN_KNOB}) {
            // Expresses the step in units of the last digit shown. With one decimal, an increment
            // of 0.1 gives 1 and passes, while 0.25 gives 2.5 and fails because the readout would
            // have to round it.
            const double step = DoubleAttr(control, ATTR_INCREMENT) * (precision == 1 ? 10.0 : 1.0);
            EXPECT_GE(step, 1.0) << control;
            EXPECT_EQ(step, std::round(step)) << control << ": a step the readout cannot show";
        }
        EXPECT_EQ(IntAttr(MAIN_SV_GAUGE, ATTR_PRECISION), gaugeBefore);
        EXPECT_EQ(IntAttr(MAIN_PV_GAUGE, ATTR_PRECISION), pvGaugeBefore);
    }
}

TEST(PresetTable, FahrenheitIsCelsiusConverted)
{
    const auto& c = PresetTable(1);
    const auto& f = PresetTable(0);
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].button, f[i].button);
        // The index fixes the button, counting down from 15, so reordering a table would put
        // values on the wrong buttons.
        EXPECT_EQ(c[i].button, MAIN_PRESET_15 - static_cast<int>(i));
        // Row i must be the same temperature in both tables: -5 pairs with 23 and 40 with 104. The
        // comparison allows for float rounding in the conversion.
        EXPECT_FLOAT_EQ(f[i].value, c[i].value * 9.0f / 5.0f + 32.0f) << c[i].label;
        // The label is what the operator reads and the value is what gets stored, so they must be
        // the same number.
        EXPECT_EQ(std::stof(c[i].label), c[i].value);
        EXPECT_EQ(std::stof(f[i].label), f[i].value);
    }
}

}  // namespace
