// A unit change from the settings dialog against the simulated controller:
// the setpoint it writes is the block's own target converted, whatever the
// knob or a preset holds, and the window shows the new unit's numbers.
#include "tests/common/sim_fixture.h"

#include "display/setpoint.h"
#include "link/values.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "settings/dialog.h"
#include "ui/launchexe.h"

#include <cmath>
#include <limits>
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
    {"C to F at the bottom", "C", "-10", "20", MAIN_PRESET_6, 0, "#01E01 014.0F\r", 14.0f, 68.0f},
    {"F to C at the bottom", "F", "14", "68", 0, 1, "#01E01-010.0C\r", -10.0f, 20.0f},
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

// A unit change writes the controller's set value anew in the new unit.
// With none read yet there is nothing to write, and one read outside the
// range would go out clamped, sending the block where nobody sent it: the
// change is not made and says so plainly, without a word to the controller
// (and so without a time-out that never was).
TEST_F(UnitChangeTest, AnUnknownOrOutOfRangeSetValueIsNotWrittenAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* fromLetter;
        const char* sv;  // nullptr: none read
        int preset;      // a setpoint chosen and not sent, or 0
        uint8_t toCelsius;
        const char* said;
    };
    const Case cases[] = {
        {"never read", "C", nullptr, MAIN_PRESET_10, 0,
         "the controller's set value is not known yet"},
        {"C over the top", "C", "130", MAIN_PRESET_14, 0,
         "the controller's set value, 130.0 C, lies outside the range this program sets"},
        {"F under the bottom", "F", "10", MAIN_PRESET_6, 1,
         "the controller's set value, 10.0 F, lies outside the range this program sets"},
        {"F over the top", "F", "300", 0, 1,
         "the controller's set value, 300.0 F, lies outside the range this program sets"},
    };
    UsualSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->Command(std::string("set unit ") + c.fromLetter);
        programState.tempUnit = std::string(c.fromLetter) == "C" ? 1 : 0;
        programState.controllerSetValue = std::numeric_limits<float>::quiet_NaN();
        if (c.sv != nullptr) {
            sim->Command(std::string("set sv ") + c.sv);
            ASSERT_EQ(ReadControllerValues(), 2);
        }
        programState.monitorState = 1;
        if (c.preset != 0)
            Presets(mainPanel, c.preset, EVENT_COMMIT, nullptr, 0, 0);
        const float chosen = programState.setValue.load();
        const size_t before = sim->Frames().size();
        const int errors = HistoryLinesWith(GetRS232ErrorString(RS232_ERR_TIMEOUT));
        const int said = HistoryLinesWith("The temperature unit was not changed");
        Popups().clear();
        const double start = Timer();

        ChangeUnitInTheDialog(c.toCelsius);

        EXPECT_LT(Timer() - start, 2.0) << "a reply was waited for";
        EXPECT_EQ(sim->Frames().size(), before) << "the controller was written to";
        EXPECT_EQ(programState.tempUnit.load(), c.toCelsius != 0 ? 0 : 1);
        EXPECT_TRUE(programState.setValue.load() == chosen ||
                    (std::isnan(chosen) && std::isnan(programState.setValue.load())));
        ASSERT_EQ(Popups().size(), 1u);
        EXPECT_EQ(Popups()[0].title, "WARNING");
        EXPECT_EQ(Popups()[0].message.rfind("The temperature unit was not changed: ", 0), 0u)
            << Popups()[0].message;
        EXPECT_NE(Popups()[0].message.find(c.said), std::string::npos) << Popups()[0].message;
        EXPECT_EQ(HistoryLinesWith("The temperature unit was not changed"), said + 1);
        EXPECT_EQ(HistoryLinesWith(GetRS232ErrorString(RS232_ERR_TIMEOUT)), errors);
        EXPECT_EQ(HistoryLinesWith("Global temperature unit change"), 0);
    }
}

}  // namespace
}  // namespace linktest
