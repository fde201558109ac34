/*
 * Drives the ways an operator can change the setpoint: fine-tune arrows, knob, typed entry, the
 * field's own spin arrows and the preset buttons. UseMode first puts unit and precision into
 * programState and onto the panel. A test then calls a handler directly or sends keys through
 * FakeCtrlEvent, and compares the places that have to agree: programState.setValue, the setpoint
 * field and the knob. In whole-degree mode values are floored, and a value beyond the unit's range
 * ends at its limit. A preset label foreign to the current unit leaves the setpoint alone and
 * raises an error popup and one history line.
 */
#include "tests/display/main_panel_fixture.h"

#include "display/setpoint.h"
#include "display/unit.h"
#include "history/Histbuf.h"
#include "platform/userint_testing.h"
#include "ui/history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace {

class SetpointTest : public MainPanelTest {
protected:
    // Sets the state and the panel together, because the handlers depend on both: programState
    // says which unit is in force, while the Apply calls set labels, ranges and precision.
    // LabelOfTheOtherUnitIsAnError changes only the state afterwards to make the two disagree.
    void UseMode(uint8_t celsius, int oneDecimal)
    {
        programState.tempUnit = celsius;
        programState.decimalPoint = oneDecimal;
        ApplyTemperatureUnit(celsius);
        ApplyDecimalPoint(static_cast<uint8_t>(oneDecimal));
    }
};

// One press of a fine-tune arrow: start is placed in the field, up chooses the arrow, and expected
// is compared exactly, without a tolerance.
struct FineTuneCase {
    uint8_t celsius;
    int oneDecimal;
    bool up;
    float start;
    float expected;
};

// The one-decimal step is summed in double and kept as a float.
float Step(float v, double step) { return static_cast<float>(static_cast<double>(v) + step); }

// In whole degrees the results are those of stepping by one, flooring, then limiting: 23.6 up is
// 24.6, floored to 24, and 23.6 down is 22.6, floored to 22. From -9.5 down, -10.5 floors to -11
// and is held at -10. With one decimal there is no floor: 124.95 up gives 125.05, held at 125.
const FineTuneCase fineTuneCases[] = {
    {1, 0, true, 124.6f, 125.0f},
    {1, 0, true, 125.0f, 125.0f},
    {1, 0, true, 23.6f, 24.0f},
    {1, 0, false, 23.6f, 22.0f},
    {1, 0, false, -9.5f, -10.0f},
    {1, 0, false, -10.0f, -10.0f},
    {1, 1, true, 124.95f, 125.0f},
    {1, 1, false, -9.95f, -10.0f},
    {1, 1, true, 23.4f, Step(23.4f, 0.1)},
    {1, 1, false, 23.4f, Step(23.4f, -0.1)},
    {1, 1, true, 124.9f, Step(124.9f, 0.1)},
    {0, 0, true, 256.5f, 257.0f},
    {0, 0, false, 14.2f, 14.0f},
    {0, 0, true, 125.0f, 126.0f},  // Celsius limit means nothing in Fahrenheit
    {0, 1, true, 256.95f, 257.0f},
    {0, 1, false, 14.05f, 14.0f},
};

TEST_F(SetpointTest, FineTuneStepsAndClamps)
{
    for (const FineTuneCase& c : fineTuneCases) {
        UseMode(c.celsius, c.oneDecimal);
        SetCtrlVal(panel, MAIN_SETPOINT, c.start);
        // Far outside both ranges and different from the field, so the case passes only if the
        // step starts from the field and the result is stored.
        programState.setValue = -999.0f;
        if (c.up)
            UpArrowFineTune(panel, MAIN_FINE_UP, EVENT_COMMIT, nullptr, 0, 0);
        else
            DnArrowFineTune(panel, MAIN_FINE_DOWN, EVENT_COMMIT, nullptr, 0, 0);
        const std::string what = std::string(c.up ? "up" : "down") + " from " +
                                 std::to_string(c.start) + (c.celsius ? " C" : " F") +
                                 (c.oneDecimal ? " one decimal" : " whole");
        EXPECT_EQ(programState.setValue, c.expected) << what;
        EXPECT_EQ(FloatVal(MAIN_SETPOINT), c.expected) << what;
        EXPECT_EQ(FloatVal(MAIN_KNOB), c.expected) << what;
    }
}

// Repeated tenth steps keep the float's rounding rather than snapping to the
// tenth.
TEST_F(SetpointTest, RepeatedTenthStepsCarryFloatRounding)
{
    UseMode(1, 1);
    SetCtrlVal(panel, MAIN_SETPOINT, 20.0f);
    float expected = 20.0f;
    for (int i = 0; i < 10; ++i) {
        UpArrowFineTune(panel, MAIN_FINE_UP, EVENT_COMMIT, nullptr, 0, 0);
        // Rounds to float after every step, as each press starts from the float the last one left.
        // Adding 1.0 once could end on a different float.
        expected = Step(expected, 0.1);
    }
    EXPECT_EQ(programState.setValue, expected);
}

TEST_F(SetpointTest, FineTuneIgnoresOtherEvents)
{
    UseMode(1, 0);
    SetCtrlVal(panel, MAIN_SETPOINT, 30.0f);
    programState.setValue = 30.0f;
    // Neither event is a commit, so both arrows must leave the stored value and the field alone.
    UpArrowFineTune(panel, MAIN_FINE_UP, EVENT_VAL_CHANGED, nullptr, 0, 0);
    DnArrowFineTune(panel, MAIN_FINE_DOWN, EVENT_KEYPRESS, nullptr, 0, 0);
    EXPECT_EQ(programState.setValue, 30.0f);
    EXPECT_EQ(FloatVal(MAIN_SETPOINT), 30.0f);
}

// One knob movement: where the knob is put, the event that reports it, and the value that must be
// stored for that precision.
struct KnobCase {
    int oneDecimal;
    int event;
    float knob;
    float stored;
};

// Dragging (EVENT_VAL_CHANGED) and releasing (EVENT_COMMIT) give the same result. The negative
// case tells a floor from a truncation: -5.5 becomes -6, where cutting the fraction off would give
// -5.
const KnobCase knobCases[] = {
    {0, EVENT_COMMIT, 23.7f, 23.0f},      {0, EVENT_VAL_CHANGED, 23.7f, 23.0f},
    {1, EVENT_VAL_CHANGED, 23.7f, 23.7f}, {0, EVENT_COMMIT, -5.5f, -6.0f},
    {1, EVENT_COMMIT, -5.5f, -5.5f},      {0, EVENT_COMMIT, 125.0f, 125.0f},
};

// The field and the knob show the value stored, never the knob's position
// before the floor: 23.7 shown without decimals would read "24" while 23 is
// what GO sends.
TEST_F(SetpointTest, KnobFollowsAndFloorsInWholeDegrees)
{
    for (const KnobCase& c : knobCases) {
        UseMode(1, c.oneDecimal);
        SetCtrlVal(panel, MAIN_KNOB, c.knob);
        ChangeKnob(panel, MAIN_KNOB, c.event, nullptr, 0, 0);
        EXPECT_EQ(programState.setValue, c.stored) << c.knob << " mode " << c.oneDecimal;
        EXPECT_EQ(FloatVal(MAIN_SETPOINT), c.stored) << c.knob << " mode " << c.oneDecimal;
        EXPECT_EQ(FloatVal(MAIN_KNOB), c.stored) << c.knob << " mode " << c.oneDecimal;
    }
}

TEST_F(SetpointTest, KnobIgnoresOtherEvents)
{
    UseMode(1, 1);
    SetCtrlVal(panel, MAIN_SETPOINT, 40.0f);
    programState.setValue = 40.0f;
    // Moves the knob away from the stored 40 without an event, so a handler that acted on the key
    // press would store 60.
    SetCtrlVal(panel, MAIN_KNOB, 60.0f);
    ChangeKnob(panel, MAIN_KNOB, EVENT_KEYPRESS, nullptr, 0, 0);
    EXPECT_EQ(programState.setValue, 40.0f);
    EXPECT_EQ(FloatVal(MAIN_SETPOINT), 40.0f);
}

// Keys through the control's own handling, as the operator types them.
void Keys(int panel, int control, std::initializer_list<int> codes)
{
    // Sends one event per code, in order, so a later key meets whatever the earlier ones left in
    // the control.
    for (const int code : codes)
        FakeCtrlEvent(panel, control, EVENT_KEYPRESS, code, 0);
}

// Leaves the entry uncommitted; the caller sends Enter when the value is to take effect.
void TypeInto(int panel, int control, std::string_view text)
{
    Keys(panel, control, {VAL_MENUKEY_MODIFIER | 'A'});  // replace what stands there
    // The cast keeps a character above 127 from turning into a negative key code where char is
    // signed.
    for (const char ch : text)
        Keys(panel, control, {static_cast<unsigned char>(ch)});
}

// The number as a control with `precision` decimals shows it.
double Shown(double v, int precision)
{
    // For one decimal the scale is 10: 23.46 becomes 234.6, rounds to 235 and gives 23.5.
    const double scale = std::pow(10.0, precision);
    return std::round(v * scale) / scale;
}

// One typed entry: the unit and precision in force, the text as typed, and the value stored after
// Enter.
struct EntryCase {
    uint8_t celsius;
    int oneDecimal;
    const char* typed;
    float stored;
};

// Floor and limits apply to typed text as well: in Celsius 37.5 is stored as 37 in whole degrees,
// and 130 as 125. In Fahrenheit 5 is raised to 14 and 300 lowered to 257.
const EntryCase entryCases[] = {
    {1, 1, "37.5", 37.5f}, {1, 1, "37,5", 37.5f},  // a decimal comma out of habit
    {1, 0, "37.5", 37.0f},                         // whole degrees: the floor, as the knob makes it
    {1, 0, "-5.5", -6.0f}, {1, 1, "130", 125.0f},  // beyond the limit: the limit
    {1, 1, "-12", -10.0f}, {0, 1, "5", 14.0f},     // below the Fahrenheit limit
    {0, 1, "98.6", 98.6f}, {0, 0, "300", 257.0f},
};

// A typed entry committed with Enter is the setpoint, and the knob follows.
TEST_F(SetpointTest, TypedEntryBecomesTheSetpointAsTheKnobMakesIt)
{
    // The field is undimmed so that it takes the keys sent below.
    SetCtrlAttribute(panel, MAIN_SETPOINT, ATTR_DIMMED, 0);
    for (const EntryCase& c : entryCases) {
        const std::string what = std::string(c.typed) + (c.celsius ? " C" : " F") +
                                 (c.oneDecimal ? " one decimal" : " whole");
        UseMode(c.celsius, c.oneDecimal);
        // 50 lies within both units' ranges and is no case's expected result, so an entry that
        // takes effect too early, or not at all, is noticed.
        programState.setValue = 50.0f;
        SetCtrlVal(panel, MAIN_SETPOINT, 50.0f);
        SetCtrlVal(panel, MAIN_KNOB, 50.0f);
        TypeInto(panel, MAIN_SETPOINT, c.typed);
        EXPECT_EQ(programState.setValue, 50.0f) << what << ": typing alone changes nothing";
        // Enter commits the entry; only now may the state, the field and the knob change.
        Keys(panel, MAIN_SETPOINT, {VAL_ENTER_VKEY});
        EXPECT_EQ(programState.setValue, c.stored) << what;
        EXPECT_EQ(FloatVal(MAIN_SETPOINT), c.stored) << what;
        EXPECT_EQ(FloatVal(MAIN_KNOB), c.stored) << what;
    }
}

// The field's spin arrows step by a shown digit and the step is the setpoint.
TEST_F(SetpointTest, FieldArrowsStepTheSetpoint)
{
    SetCtrlAttribute(panel, MAIN_SETPOINT, ATTR_DIMMED, 0);
    struct Case {
        int oneDecimal;
        int key;
        float start;
        float stored;
    };
    // The step is 1 in whole degrees and 0.1 with one decimal. The last case would reach -10.05
    // and has to stop at the Celsius limit.
    const Case cases[] = {
        {0, VAL_UP_ARROW_VKEY, 23.0f, 24.0f},
        {0, VAL_DOWN_ARROW_VKEY, 23.0f, 22.0f},
        {1, VAL_UP_ARROW_VKEY, 23.0f, 23.1f},
        {1, VAL_DOWN_ARROW_VKEY, -9.95f, -10.0f},
    };
    for (const Case& c : cases) {
        UseMode(1, c.oneDecimal);
        programState.setValue = c.start;
        SetCtrlVal(panel, MAIN_SETPOINT, c.start);
        Keys(panel, MAIN_SETPOINT, {c.key});
        // A step of 0.1 need not land on the float nearest to the written result, hence the
        // tolerance. The knob below is compared exactly, since it must hold the stored value
        // itself.
        EXPECT_NEAR(programState.setValue, c.stored, 1e-4) << c.start << " mode " << c.oneDecimal;
        EXPECT_EQ(FloatVal(MAIN_KNOB), programState.setValue)
            << c.start << " mode " << c.oneDecimal;
    }
}

// Whatever the knob reads is what GO sends: each key step lands on a number
// the readout shows exactly, in both precisions, from the layout on.
TEST_F(SetpointTest, KnobReadsWhatIsStored)
{
    SetCtrlAttribute(panel, MAIN_KNOB, ATTR_DIMMED, 0);
    // -1 means that UseMode is not called, so the knob is tested with the precision and increment
    // the layout gave it. It has to come first, because UseMode changes the controls. The second 0
    // checks the way back from one decimal to whole degrees.
    for (const int oneDecimal : {-1, 0, 1, 0}) {
        if (oneDecimal >= 0) {
            UseMode(1, oneDecimal);
        } else {
            programState.tempUnit = 1;
            programState.decimalPoint = 1;  // the start-up default, layout as loaded
        }
        SetCtrlVal(panel, MAIN_KNOB, 23.0f);
        // Three steps up and one down, a net rise of two, so the knob must end above 23 if the
        // keys have any effect.
        for (const int key :
             {VAL_UP_ARROW_VKEY, VAL_UP_ARROW_VKEY, VAL_DOWN_ARROW_VKEY, VAL_UP_ARROW_VKEY}) {
            Keys(panel, MAIN_KNOB, {key});
            const float knob = FloatVal(MAIN_KNOB);
            const int precision = IntAttr(MAIN_KNOB, ATTR_PRECISION);
            // Compares the rounded readout with the stored value: a knob at 23.4 shown without
            // decimals reads 23, and fails if 23.4 is what was stored.
            EXPECT_EQ(Shown(knob, precision), programState.setValue)
                << "knob " << knob << " with " << precision << " decimals, mode " << oneDecimal;
            EXPECT_EQ(Shown(FloatVal(MAIN_SETPOINT), IntAttr(MAIN_SETPOINT, ATTR_PRECISION)),
                      programState.setValue)
                << "mode " << oneDecimal;
        }
        EXPECT_GT(programState.setValue, 23.0f)
            << "the steps must move the knob, mode " << oneDecimal;
    }
}

TEST_F(SetpointTest, EveryPresetOfEachUnit)
{
    for (uint8_t celsius : {1, 0}) {
        UseMode(celsius, 1);
        for (const PresetEntry& preset : PresetTable(celsius)) {
            // No preset has this value, so each button has to store its own; a press that did
            // nothing cannot pass on the result of the button before.
            programState.setValue = -999.0f;
            Presets(panel, preset.button, EVENT_COMMIT, nullptr, 0, 0);
            EXPECT_EQ(programState.setValue, preset.value) << preset.label;
            EXPECT_EQ(FloatVal(MAIN_SETPOINT), preset.value) << preset.label;
            EXPECT_EQ(FloatVal(MAIN_KNOB), preset.value) << preset.label;
        }
    }
    // An unknown label raises a popup, so an empty list shows that the labels on the buttons were
    // found for both units.
    EXPECT_TRUE(SeenPopups().empty());
}

// "50" stands in both columns; the unit decides.
TEST_F(SetpointTest, SameLabelSelectsByUnit)
{
    for (uint8_t celsius : {1, 0}) {
        UseMode(celsius, 1);
        // In Celsius this button normally reads 10. Writing 50 on it and expecting 50 shows that
        // the label, not the button, selects the value.
        SetCtrlAttribute(panel, MAIN_PRESET_13, ATTR_LABEL_TEXT, "50");
        Presets(panel, MAIN_PRESET_13, EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_EQ(programState.setValue, 50.0f);
    }
}

TEST_F(SetpointTest, RoomTemperatureButtonsAreUnitPresets)
{
    UseMode(1, 1);
    Presets(panel, MAIN_CELSIUS_ONLY_1, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(programState.setValue, 20.0f);
    UseMode(0, 1);
    Presets(panel, MAIN_FAHRENHEIT_ONLY_1, EVENT_COMMIT, nullptr, 0, 0);
    // The same room temperature in the other unit: 20 * 9 / 5 + 32 = 68.
    EXPECT_EQ(programState.setValue, 68.0f);
    EXPECT_TRUE(SeenPopups().empty());
}

TEST_F(SetpointTest, LabelOfTheOtherUnitIsAnError)
{
    ResetHistoryState();
    // The history panel is loaded because the error also writes a line there, which is read back
    // below.
    histPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(histPanel, 0) << GetLastPanelLoadError();
    UseMode(1, 1);
    programState.tempUnit = 0;  // labels still Celsius, unit now Fahrenheit
    SetCtrlVal(panel, MAIN_SETPOINT, 33.0f);
    programState.setValue = 33.0f;
    // The button still reads -5, a label that does not occur among the Fahrenheit presets, so the
    // lookup fails.
    Presets(panel, MAIN_PRESET_15, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(SeenPopups().size(), 1u);
    EXPECT_EQ(SeenPopups()[0].title, "ERROR");
    EXPECT_EQ(SeenPopups()[0].message, "Preset selection unknown error");
    // 33 is no preset in either unit, so finding it unchanged shows that nothing was selected in
    // place of the unknown label.
    EXPECT_EQ(programState.setValue, 33.0f);
    EXPECT_EQ(FloatVal(MAIN_SETPOINT), 33.0f);
    // The one history line is the error's.
    int lines = 0;
    GetNumListItems(histPanel, HIST_LIST, lines);
    std::string line;
    GetLabelFromIndex(histPanel, HIST_LIST, 0, line);
    EXPECT_EQ(lines, 1);
    // The literal is split after \x1B because a hex escape takes in all hex digits that follow,
    // and the f of fg is one.
    EXPECT_NE(line.find("ERR : \x1B"
                        "fgFFFFFF"
                        "Preset selection unknown error"),
              std::string::npos)
        << line;

    // Only a commit counts as a press: the same wrong label with another event must add no second
    // popup.
    Presets(panel, MAIN_PRESET_15, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(SeenPopups().size(), 1u);
    DiscardPanel(histPanel);
    // histPanel is shared by the program, so it is cleared along with the panel; a later test
    // would otherwise write to a discarded handle.
    histPanel = 0;
    ResetHistoryState();
}

}  // namespace
