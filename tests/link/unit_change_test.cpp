// A unit change from the settings dialog against the simulated controller:
// the setpoint it writes is the block's own target converted, whatever the
// knob or a preset holds, and the window shows the new unit's numbers.
#include "tests/common/sim_fixture.h"

#include "display/setpoint.h"
#include "link/values.h"
#include "platform/userint_testing.h"
#include "settings/dialog.h"
#include "ui/launchexe.h"

#include <cmath>
#include <string>
#include <vector>

namespace linktest {
namespace {

using UnitChangeTest = LinkTest;

// Settings as start-up leaves them, so that an OK changes only the unit.
void UsualSettings()
{
    programState.chartTime = 1;
    programState.decimalPoint = 1;
    programState.autoScale = 1;
    programState.soundEnabled = 0;
}

void ChangeUnitInTheDialog(uint8_t celsius)
{
    SettingsCB(mainPanel, MAIN_SETTINGS, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(setupPanel, 0);
    const int panel = setupPanel;
    SetCtrlVal(panel, SETUP_UNIT, celsius);
    FakeCtrlEvent(panel, SETUP_OK, EVENT_COMMIT, 0, 0);
    testutil::PumpEvents(20);
}

struct UnitCase {
    const char* name;
    const char* fromLetter;  // the controller's unit before
    const char* sv;          // its set value before
    const char* pv;          // its process value before
    int preset;              // a preset button pressed and not sent, or 0
    uint8_t toCelsius;
    const char* frame;  // the one setpoint frame the change writes
    float newSv;        // the set value shown afterwards
    float newPv;        // the process value shown afterwards
};

const UnitCase unitCases[] = {
    {"C to F", "C", "25", "20", 0, 0, "#01E01 077.0F\r", 77.0f, 68.0f},
    {"C to F, 50 chosen", "C", "25", "20", MAIN_PRESET_10, 0, "#01E01 077.0F\r", 77.0f, 68.0f},
    {"C to F, -5 chosen", "C", "40", "20", MAIN_PRESET_15, 0, "#01E01 104.0F\r", 104.0f, 68.0f},
    {"F to C", "F", "122", "68", 0, 1, "#01E01 050.0C\r", 50.0f, 20.0f},
    {"F to C, 212 chosen", "F", "122", "68", MAIN_PRESET_7, 1, "#01E01 050.0C\r", 50.0f, 20.0f},
    {"C to F at the top", "C", "125", "20", 0, 0, "#01E01 257.0F\r", 257.0f, 68.0f},
    {"C to F over the top", "C", "130", "20", MAIN_PRESET_14, 0, "#01E01 257.0F\r", 257.0f, 68.0f},
    {"C to F at the bottom", "C", "-10", "20", MAIN_PRESET_6, 0, "#01E01 014.0F\r", 14.0f, 68.0f},
    {"F to C at the bottom", "F", "14", "68", 0, 1, "#01E01-010.0C\r", -10.0f, 20.0f},
    {"F to C under the bottom", "F", "10", "68", MAIN_PRESET_6, 1, "#01E01-010.0C\r", -10.0f,
     20.0f},
    {"F to C over the top", "F", "300", "68", 0, 1, "#01E01 125.0C\r", 125.0f, 20.0f},
};

TEST_F(UnitChangeTest, WritesTheControllersSetValueConvertedAndShowsTheNewNumbers)
{
    UsualSettings();
    for (const UnitCase& c : unitCases) {
        SCOPED_TRACE(c.name);
        sim->Command(std::string("set unit ") + c.fromLetter);
        sim->Command(std::string("set sv ") + c.sv);
        sim->Command(std::string("set pv ") + c.pv);
        ASSERT_EQ(ReadControllerValues(), 2);
        programState.monitorState = 1;
        if (c.preset != 0) {
            Presets(mainPanel, c.preset, EVENT_COMMIT, nullptr, 0, 0);
            ASSERT_NE(programState.setValue.load(), programState.controllerSetValue.load());
        }
        const size_t before = sim->Frames().size();
        Popups().clear();

        ChangeUnitInTheDialog(c.toCelsius);

        const std::vector<std::string> frames = sim->Frames();
        ASSERT_GT(frames.size(), before);
        const std::vector<std::string> added(frames.begin() + static_cast<long>(before),
                                             frames.end());
        // The setpoint frame, then one reading for the displays.
        const std::vector<std::string> expected{c.frame, "#01R01\r", "#01R00\r"};
        EXPECT_EQ(added, expected);
        EXPECT_TRUE(Popups().empty());
        EXPECT_EQ(programState.tempUnit.load(), c.toCelsius);
        EXPECT_FLOAT_EQ(programState.setValue.load(), c.newSv);
        EXPECT_FLOAT_EQ(programState.controllerSetValue.load(), c.newSv);
        const char* letter = c.toCelsius != 0 ? "C" : "F";
        EXPECT_EQ(MainText(MAIN_UNIT_TEXT_1), letter);
        for (const int control : {MAIN_SV_DISPLAY, MAIN_SV_GAUGE, MAIN_SETPOINT, MAIN_KNOB})
            EXPECT_FLOAT_EQ(MainFloat(control), c.newSv) << "control " << control;
        for (const int control : {MAIN_PV_DISPLAY, MAIN_PV_GAUGE})
            EXPECT_NEAR(MainFloat(control), c.newPv, 0.05) << "control " << control;
    }
}

// A GO right after the change sends the block's target in the new unit: the
// same temperature, never the number of the old unit under the new letter.
TEST_F(UnitChangeTest, RoundTripKeepsThePhysicalTargetAndGoSendsIt)
{
    UsualSettings();
    sim->Command("set unit C");
    sim->Command("set sv 37");
    ASSERT_EQ(ReadControllerValues(), 2);
    programState.monitorState = 1;

    Presets(mainPanel, MAIN_PRESET_9, EVENT_COMMIT, nullptr, 0, 0);  // 60 °C, not sent
    ChangeUnitInTheDialog(0);
    Presets(mainPanel, MAIN_PRESET_7, EVENT_COMMIT, nullptr, 0, 0);  // 212 °F, not sent
    ChangeUnitInTheDialog(1);
    EXPECT_EQ(sim->CountFrames("#01E01"), 2);
    const std::vector<std::string> frames = sim->Frames();
    std::vector<std::string> writes;
    for (const std::string& f : frames)
        if (f.rfind("#01E01", 0) == 0)
            writes.push_back(f);
    const std::vector<std::string> expectedWrites{"#01E01 098.6F\r", "#01E01 037.0C\r"};
    EXPECT_EQ(writes, expectedWrites);
    EXPECT_FLOAT_EQ(programState.setValue.load(), 37.0f);
    EXPECT_TRUE(Popups().empty());
}

// With no set value ever read there is nothing known to convert: nothing is
// written, the change is not taken over, and the serial error says why.
TEST_F(UnitChangeTest, WithoutAReadingNothingIsWritten)
{
    UsualSettings();
    programState.tempUnit = 1;
    programState.setValue = 50.0f;
    ChangeUnitInTheDialog(0);
    EXPECT_EQ(sim->CountFrames("#01E01"), 0);
    EXPECT_EQ(programState.tempUnit.load(), 1);
    EXPECT_FLOAT_EQ(programState.setValue.load(), 50.0f);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
}

}  // namespace
}  // namespace linktest
