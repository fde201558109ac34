// Reading values, identifying the controller and the start-up retrieval,
// against the simulated controller.
#include "tests/common/sim_fixture.h"

#include "link/linkstate.h"
#include "link/serial.h"
#include "link/values.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <thread>
#include <tuple>

namespace linktest {
namespace {

using ValuesTest = LinkTest;

float CtrlFloat(int control)
{
    double v = -9999.0;
    GetCtrlVal(mainPanel, control, v);
    return static_cast<float>(v);
}

int Dimmed(int control)
{
    int dimmed = -1;
    GetCtrlAttribute(mainPanel, control, ATTR_DIMMED, dimmed);
    return dimmed;
}

struct ValuesCase {
    const char* name;
    std::string sv;  // scripted replies; empty: the simulator's own
    std::string pv;
    int count;
    float setValue;  // the setpoint GO would send; NaN: none
    uint8_t tempUnit;
    float processValue;
    int frames;  // requests the controller received
    // The set value as read and shown; NaN: the same as setValue.
    float readSv = std::numeric_limits<float>::quiet_NaN();
};

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

constexpr float NONE = std::numeric_limits<float>::quiet_NaN();

TEST_F(ValuesTest, ParsingTable)
{
    const ValuesCase cases[] = {
        {"celsius", "#01R01= 025.0C\\r", "#01R00= 023.4C\\r", 2, 25.0f, 1, 23.4f, 2},
        {"fahrenheit", "#01R01= 077.0F\\r", "#01R00= 074.1F\\r", 2, 77.0f, 0, 74.1f, 2},
        {"lower case", "#01r01= 025.0c\\r", "#01r00= 023.4c\\r", 2, 25.0f, 1, 23.4f, 2},
        // Outside the unit's range a set value is shown as read and no
        // setpoint is left to send (never the nearest limit).
        {"SV above the Celsius limit", "#01R01= 130.0C\\r", "#01R00= 130.0C\\r", 2, NONE, 1,
         130.0f, 2, 130.0f},
        {"SV below the Celsius limit", "#01R01=-012.0C\\r", "#01R00=-012.0C\\r", 2, NONE, 1,
         -12.0f, 2, -12.0f},
        {"SV above the Fahrenheit limit", "#01R01= 260.0F\\r", "#01R00= 260.0F\\r", 2, NONE, 0,
         260.0f, 2, 260.0f},
        {"SV below the Fahrenheit limit", "#01R01= 010.0F\\r", "#01R00= 010.0F\\r", 2, NONE, 0,
         10.0f, 2, 10.0f},
        {"a garbled SV", "#01R01= 999.9C\\r", "#01R00= 023.4C\\r", 2, NONE, 1, 23.4f, 2, 999.9f},
        {"SV on the Celsius limits", "#01R01= 125.0C\\r", "#01R00= 023.4C\\r", 2, 125.0f, 1, 23.4f,
         2},
        {"SV on the Fahrenheit limits", "#01R01= 014.0F\\r", "#01R00= 074.1F\\r", 2, 14.0f, 0,
         74.1f, 2},
        {"SV without echo", "#01R09= 025.0C\\r", "", 0, -1.0f, 7, -1.0f, 1},
        {"SV without letter", "#01R01= 025.0\\r", "", 0, -1.0f, 7, -1.0f, 1},
        {"PV without echo", "#01R01= 030.0C\\r", "#01R09= 023.4C\\r", 1, 30.0f, 1, -1.0f, 2},
        {"PV without letter", "#01R01= 030.0C\\r", "#01R00= 023.4\\r", 1, 30.0f, 1, -1.0f, 2},
        {"PV empty reply", "#01R01= 030.0C\\r", "#\\r", 1, 30.0f, 1, -1.0f, 2},
    };
    int framesBefore = 0;
    for (const ValuesCase& c : cases) {
        programState.setValue = -1.0f;
        programState.processValue = -1.0f;
        programState.tempUnit = 7;
        firstReading = true;
        if (!c.sv.empty())
            sim->Command("reply " + c.sv);
        if (!c.pv.empty())
            sim->Command("reply " + c.pv);
        EXPECT_EQ(ReadControllerValues(), c.count) << c.name;
        EXPECT_TRUE(SameFloat(programState.setValue.load(), c.setValue))
            << c.name << ": " << programState.setValue.load();
        EXPECT_EQ(programState.tempUnit.load(), c.tempUnit) << c.name;
        EXPECT_FLOAT_EQ(programState.processValue, c.processValue) << c.name;
        const int frames = static_cast<int>(sim->Frames().size());
        EXPECT_EQ(frames - framesBefore, c.frames) << c.name;
        framesBefore = frames;
        // The chart scale step runs only when neither reply was rejected.
        EXPECT_EQ(firstReading, c.frames == 1 || (c.count == 1 && c.pv != "#\\r")) << c.name;
        if (c.count >= 1) {
            testutil::PumpEvents(20);
            const float read = std::isnan(c.readSv) ? c.setValue : c.readSv;
            EXPECT_FLOAT_EQ(programState.controllerSetValue.load(), read) << c.name;
            EXPECT_FLOAT_EQ(CtrlFloat(MAIN_SV_DISPLAY), read) << c.name;
            // The needle stops at the end of the scale.
            if (!std::isnan(c.setValue)) {
                EXPECT_FLOAT_EQ(CtrlFloat(MAIN_SV_GAUGE), read) << c.name;
            }
            for (const int control : {MAIN_SETPOINT, MAIN_KNOB})
                EXPECT_TRUE(SameFloat(CtrlFloat(control), c.setValue))
                    << c.name << " control " << control << " shows " << CtrlFloat(control);
            int noteShown = -1;
            GetCtrlAttribute(mainPanel, MAIN_SV_OUTSIDE, ATTR_VISIBLE, noteShown);
            EXPECT_EQ(noteShown, std::isnan(c.setValue) ? 1 : 0) << c.name;
        }
        // The PV display shows the reading as read, also outside the unit's
        // range; the gauge's needle stops at the end of its scale.
        const bool pvInRange =
            c.tempUnit != 0 ? c.processValue >= CELSIUS_MIN && c.processValue <= CELSIUS_MAX
                            : c.processValue >= FAHRENHEIT_MIN && c.processValue <= FAHRENHEIT_MAX;
        if (c.count == 2) {
            EXPECT_FLOAT_EQ(CtrlFloat(MAIN_PV_DISPLAY), c.processValue) << c.name;
            if (pvInRange) {
                EXPECT_FLOAT_EQ(CtrlFloat(MAIN_PV_GAUGE), c.processValue) << c.name;
            }
        }
        sim->Command("fault clear");
    }
    EXPECT_TRUE(Popups().empty());
}

// What the screen and the program state say after a reading.
// Control values as text, so that a blank display (NaN) compares equal.
struct Shown {
    std::string sv[4];
    std::string pv[2];
    std::string unitText;
    float setValue;
    float processValue;
    int tempUnit;
    bool firstReading;
    int linkState;
    double chartMin;
    double chartMax;
    int chartPoints;

    auto Tie() const
    {
        return std::tie(sv[0], sv[1], sv[2], sv[3], pv[0], pv[1], unitText, setValue, processValue,
                        tempUnit, firstReading, linkState, chartMin, chartMax, chartPoints);
    }
    bool operator==(const Shown& o) const { return Tie() == o.Tie(); }
};

void PrintTo(const Shown& s, std::ostream* os)
{
    *os << "SV " << s.sv[0] << "/" << s.sv[1] << "/" << s.sv[2] << "/" << s.sv[3] << " PV "
        << s.pv[0] << "/" << s.pv[1] << " unit " << s.unitText << " state " << s.setValue << ","
        << s.processValue << "," << s.tempUnit << " first " << s.firstReading << " link "
        << s.linkState << " chart " << s.chartMin << ".." << s.chartMax << " points "
        << s.chartPoints;
}

std::string FloatText(float v) { return std::isnan(v) ? std::string("blank") : std::to_string(v); }

Shown TakeShown()
{
    Shown s{};
    const int sv[] = {MAIN_SV_GAUGE, MAIN_SV_DISPLAY, MAIN_SETPOINT, MAIN_KNOB};
    for (int i = 0; i < 4; ++i)
        s.sv[i] = FloatText(CtrlFloat(sv[i]));
    s.pv[0] = FloatText(CtrlFloat(MAIN_PV_GAUGE));
    s.pv[1] = FloatText(CtrlFloat(MAIN_PV_DISPLAY));
    GetCtrlVal(mainPanel, MAIN_UNIT_TEXT_1, s.unitText);
    s.setValue = programState.setValue;
    s.processValue = programState.processValue;
    s.tempUnit = programState.tempUnit;
    s.firstReading = firstReading;
    s.linkState = GetLinkState();
    int mode = -1;
    GetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, mode, s.chartMin, s.chartMax);
    s.chartPoints = ChartPoints();
    return s;
}

// The monitoring worker reads and hands the reading to the UI thread, which
// shows it: the result must be what the same reading made on the UI thread
// shows, and nothing of it may reach the program state before the UI thread
// has run the hand-over.
TEST_F(ValuesTest, AReadingFromAWorkerShowsAsOneMadeOnTheUiThread)
{
    struct Case {
        const char* name;
        std::string sv;
        std::string pv;  // empty: not asked for
        bool first;
        int count;
    };
    const Case cases[] = {
        {"first reading sets the range", "#01R01= 025.0C\\r", "#01R00= 023.4C\\r", true, 2},
        {"inside the range", "#01R01= 025.0C\\r", "#01R00= 023.4C\\r", false, 2},
        {"widens the range", "#01R01= 077.0F\\r", "#01R00= 074.1F\\r", false, 2},
        {"set value only", "#01R01= 030.0C\\r", "#01R00= 023.4\\r", false, 1},
        {"empty process value", "#01R01= 030.0C\\r", "#\\r", true, 1},
        {"set value rejected", "#01R09= 025.0C\\r", "", true, 0},
    };
    for (const Case& c : cases) {
        Shown seen[2];
        for (const bool onWorker : {false, true}) {
            programState.setValue = -1.0f;
            programState.processValue = -1.0f;
            programState.tempUnit = 7;
            programState.autoScale = 1;
            programState.chartLower = 0.0f;
            programState.chartUpper = 48.0f;
            SetAxisScalingMode(mainPanel, MAIN_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 48.0);
            // A widened range restarts the chart: these points go then.
            ClearStripChart(mainPanel, MAIN_CHART);
            for (int i = 0; i < 3; ++i)
                PlotStripChart(mainPanel, MAIN_CHART, std::array<float, 2>{20.0f, 20.0f});
            SetLinkState(LINK_OPEN);
            firstReading = c.first;
            sim->Command("reply " + c.sv);
            if (!c.pv.empty())
                sim->Command("reply " + c.pv);
            testutil::PumpEvents(20);
            int count = -1;
            if (onWorker) {
                std::thread worker([&count] { count = ReadControllerValues(); });
                worker.join();
                // Read without a run-time call: any such call on the UI
                // thread first runs what the worker posted.
                EXPECT_EQ(programState.setValue, -1.0f) << c.name;
                EXPECT_EQ(programState.processValue, -1.0f) << c.name;
                EXPECT_EQ(programState.tempUnit, 7) << c.name;
                EXPECT_EQ(firstReading, c.first) << c.name;
                EXPECT_EQ(GetLinkState(), LINK_OPEN) << c.name;
            } else {
                count = ReadControllerValues();
            }
            testutil::PumpEvents(20);
            EXPECT_EQ(count, c.count) << c.name;
            seen[onWorker ? 1 : 0] = TakeShown();
            sim->Command("fault clear");
        }
        EXPECT_EQ(seen[1], seen[0]) << c.name;
    }
    EXPECT_TRUE(Popups().empty());
}

// The set value is read, then the PV exchange fails with a serial error:
// the set value reaches the screen before the error marks the displays
// stale and raises its popup, whichever thread reads.
TEST_F(ValuesTest, ASerialErrorAfterTheSetValueLandsAfterItOnScreen)
{
    for (const bool onWorker : {false, true}) {
        Popups().clear();
        programState.setValue = -1.0f;
        InitLinkStatus();
        SetLinkState(LINK_CONNECTED);
        sim->Command("reply #01R01= 025.0C\\r");
        // No start byte among the first five: a framing error.
        sim->Command("reply xxxxxx\\r");
        testutil::PumpEvents(20);
        int count = -1;
        if (onWorker) {
            std::atomic<bool> done{false};
            std::thread worker([&count, &done] {
                count = ReadControllerValues();
                done = true;
            });
            // The worker waits for its popup on this thread.
            EXPECT_TRUE(WaitFor([&done] { return done.load(); }, 10.0));
            worker.join();
        } else {
            count = ReadControllerValues();
        }
        testutil::PumpEvents(20);
        const char* where = onWorker ? "worker" : "UI thread";
        EXPECT_EQ(count, 1) << where;
        EXPECT_EQ(programState.setValue, 25.0f) << where;
        EXPECT_FLOAT_EQ(CtrlFloat(MAIN_SV_GAUGE), 25.0f) << where;
        EXPECT_FLOAT_EQ(CtrlFloat(MAIN_KNOB), 25.0f) << where;
        EXPECT_FLOAT_EQ(CtrlFloat(MAIN_SV_DISPLAY), 25.0f) << where;
        EXPECT_TRUE(std::isnan(CtrlFloat(MAIN_PV_DISPLAY))) << where << ": never read";
        EXPECT_NE(GetLinkState(), LINK_CONNECTED) << where;
        ASSERT_EQ(Popups().size(), 1u) << where;
        EXPECT_EQ(Popups()[0].message, GetRS232ErrorString(RS232_ERR_FRAMING)) << where;
        sim->Command("fault clear");
    }
}

TEST_F(ValuesTest, MissingSetValueWithGoodProcessValueCountsOne)
{
    programState.setValue = -1.0f;
    sim->Command("fault silence 1");
    EXPECT_EQ(ReadControllerValues(), 1);
    EXPECT_FLOAT_EQ(programState.setValue.load(), -1.0f);
    EXPECT_FLOAT_EQ(programState.processValue, 23.4f);
    const std::vector<std::string> expected{"#01R01\r", "#01R00\r"};
    EXPECT_EQ(sim->Frames(), expected);
    EXPECT_FALSE(firstReading) << "the chart scale step ran";
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].message, GetRS232ErrorString(RS232_ERR_TIMEOUT));
}

TEST_F(ValuesTest, RetrievalReadsIdentifiesAndGetsReady)
{
    strcpy(programState.controllerType, "old");
    blinkFlags = BLINK_GO;
    const double start = Timer();
    EXPECT_EQ(RetrieveParameters(), 0);
    // The type stood in the status overlay for 2 s.
    EXPECT_GE(Timer() - start, 2.0);
    std::string overlay;
    GetCtrlVal(statusPanel, STATUS_TEXT, overlay);
    EXPECT_EQ(overlay, "_controller type: 6200-A1");
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_STREQ(programState.controllerType, "6200-A1");
    EXPECT_FLOAT_EQ(programState.setValue.load(), 25.0f);
    EXPECT_FLOAT_EQ(programState.processValue, 23.4f);
    EXPECT_EQ(programState.tempUnit.load(), 1);
    EXPECT_EQ(blinkFlags & BLINK_GO, 0);
    const std::vector<std::string> expected{"#01R01\r", "#01R00\r", "#01?9\r"};
    EXPECT_EQ(sim->Frames(), expected);
    testutil::PumpEvents(20);
    int color = 0;
    GetCtrlAttribute(mainPanel, MAIN_GO, ATTR_CMD_BUTTON_COLOR, color);
    EXPECT_EQ(color, 0xC0C0C0);
    for (const int control : {MAIN_GO, MAIN_KNOB, MAIN_SETPOINT, MAIN_SETTINGS})
        EXPECT_EQ(Dimmed(control), 0) << control;
    EXPECT_TRUE(Popups().empty());
}

TEST_F(ValuesTest, RetrievalFromASilentControllerWarnsAndEnablesGoOnly)
{
    sim->Command("fault silence 2");
    EXPECT_EQ(RetrieveParameters(), 1);
    EXPECT_EQ(programState.monitorState.load(), 0);
    ASSERT_EQ(Popups().size(), 3u);
    EXPECT_EQ(Popups()[0].message, GetRS232ErrorString(RS232_ERR_TIMEOUT));
    EXPECT_EQ(Popups()[1].message, GetRS232ErrorString(RS232_ERR_TIMEOUT));
    EXPECT_EQ(Popups()[2].title, "WARNING");
    EXPECT_EQ(Popups()[2].message, "Could not retrieve some or all of the parameters.");
    EXPECT_EQ(HistoryLinesWith("Could not retrieve some or all of the parameters."), 1);
    EXPECT_EQ(sim->CountFrames("#01?9"), 0);
    testutil::PumpEvents(20);
    for (const int control : {MAIN_GO, MAIN_SETTINGS, MAIN_HISTORY, MAIN_ABOUT})
        EXPECT_EQ(Dimmed(control), 0) << control;
    for (const int control : {MAIN_KNOB, MAIN_SETPOINT, MAIN_PRESET_6, MAIN_FINE_UP})
        EXPECT_EQ(Dimmed(control), 1) << control;
}

TEST_F(ValuesTest, IdentificationTakesOnlyTheReplysOwnCharacters)
{
    struct Case {
        std::string reply;
        const char* type;
    };
    const Case cases[] = {
        {"#01?96200-A1\\r", "6200-A1"},
        {"#01?9ABCDEFGHIJ\\r", "ABCDEFG"},
        {"#01?9AB\\r", "AB"},
        {"#01?\\r", ""},
    };
    for (const Case& c : cases) {
        strcpy(programState.controllerType, "before");
        sim->Command("reply " + c.reply);
        IdentifyController();
        EXPECT_STREQ(programState.controllerType, c.type) << c.reply;
    }
    // A failed identification leaves the type as it was.
    strcpy(programState.controllerType, "kept");
    sim->Command("fault empty");
    IdentifyController();
    EXPECT_STREQ(programState.controllerType, "kept");
    EXPECT_TRUE(Popups().empty());
}

}  // namespace
}  // namespace linktest
