// An operator's runs, by mouse and keyboard only: a preset and GO, STOP,
// Quit; a typed setpoint; a unit change with a setpoint that was never sent;
// the settings dialog from the menu.
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

// E01 frames from index `from` on.
std::vector<std::string> SetpointFrames(const std::vector<std::string>& frames, size_t from)
{
    std::vector<std::string> writes;
    for (size_t i = from; i < frames.size(); ++i)
        if (frames[i].rfind("#01E01", 0) == 0)
            writes.push_back(frames[i]);
    return writes;
}

class EndToEnd : public ProgramTest {
protected:
    AssertionResult SwitchUnit(const std::string& unit)
    {
        if (auto r = ClickControl("MAIN", "MAIN_SETTINGS"); !r)
            return r;
        if (auto r = WaitShown("MSPPANEL"); !r)
            return r;
        if (auto r = ChooseInRing("MSPPANEL", "SETUP_UNIT", unit); !r)
            return r;
        Shot("unit-" + unit);
        if (auto r = ClickControl("MSPPANEL", "SETUP_OK"); !r)
            return r;
        return WaitGone("MSPPANEL");
    }
};

TEST_F(EndToEnd, PresetGoStopQuitByClicks)
{
    ASSERT_TRUE(Start());
    const size_t mark = Frames().size();
    ASSERT_TRUE(ClickPreset("40"));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(mark, "#01E01 040.0C", "clicks on the preset \"40\" and GO"));
    EXPECT_EQ(SimState(), "sv= 040.0C");
    for (int cycle = 0; cycle < 2; ++cycle) {
        const size_t polled = Frames().size();
        ASSERT_TRUE(WaitFrame(polled, "#01R00", "the setpoint was taken (the run polls)"));
    }
    Shot("running");
    // The button that read GO now reads STOP.
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";
    Shot("stopped");
    EXPECT_TRUE(DisplaysShow("40.0", "23.4"));
    ASSERT_TRUE(QuitByClick());
    EXPECT_NE(HistDat().find("Monitoring started, Set Value: 40.0"), std::string::npos)
        << HistDat();
    EXPECT_NE(HistDat().find("Monitoring stopped!"), std::string::npos)
        << "hist.dat after STOP and Quit:\n"
        << HistDat();
}

struct TypedCase {
    const char* name;
    const char* locale;
    const char* typed;
    const char* frame;
};

class TypedSetpoint : public ProgramTest, public ::testing::WithParamInterface<TypedCase> {};

// A setpoint typed into the field and committed with Enter is what GO sends.
TEST_P(TypedSetpoint, GoSendsTheTypedValue)
{
    const TypedCase& c = GetParam();
    Launch launch;
    launch.locale = c.locale;
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_SETPOINT"));
    x().Key("ctrl+a");
    x().Type(c.typed);
    x().Key("Return");
    Shot("typed");
    const size_t mark = Frames().size();
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(mark, c.frame,
                          std::string("typing \"") + c.typed +
                              "\" and Enter into the setpoint field under " + c.locale +
                              " and a click on GO"));
    Shot("go");
    ASSERT_TRUE(QuitByClick(true));
}

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

const TypedCase TYPED_CASES[] = {
    {"Point", "C.UTF-8", "37.5", "#01E01 037.5C"},
    {"CommaUnderGermanLocale", "de_DE.UTF-8", "37,5", "#01E01 037.5C"},
    {"PointUnderGermanLocale", "de_DE.UTF-8", "37.5", "#01E01 037.5C"},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, TypedSetpoint, ::testing::ValuesIn(TYPED_CASES),
                         [](const ::testing::TestParamInfo<TypedCase>& p) { return p.param.name; });

// The block at 25 °C (process value 23.4 °C) and a preset chosen but never
// sent: each unit change keeps the controller on 25 °C, in the new unit.
TEST_F(EndToEnd, UnitChangeKeepsTheBlockWhereItWas)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ClickPreset("80"));
    const size_t mark = Frames().size();

    ASSERT_TRUE(SwitchUnit("Fahrenheit"));
    EXPECT_TRUE(
        WaitFrame(mark, "#01E01 077.0F",
                  "choosing the preset \"80\" without GO and switching the unit to Fahrenheit "
                  "(25.0 C is 77.0 F)"));
    EXPECT_EQ(SimState(), "sv= 077.0F");
    Shot("fahrenheit");
    EXPECT_TRUE(DisplaysShow("77.0", "74.1")) << "(after the switch to Fahrenheit)";

    const size_t back = Frames().size();
    ASSERT_TRUE(SwitchUnit("Celsius"));
    EXPECT_TRUE(
        WaitFrame(back, "#01E01 025.0C", "switching the unit back to Celsius (77.0 F is 25.0 C)"));
    EXPECT_EQ(SimState(), "sv= 025.0C");
    Shot("celsius");
    EXPECT_TRUE(DisplaysShow("25.0", "23.4")) << "(after the switch back to Celsius)";

    EXPECT_EQ(SetpointFrames(Frames(), mark),
              (std::vector<std::string>{"#01E01 077.0F", "#01E01 025.0C"}))
        << "every setpoint written during the two unit changes";
    ASSERT_TRUE(QuitByClick());
}

// Settings that differ from the panel file's defaults (a Fahrenheit
// controller, a ten-minute time base); the dialog opened from the menu and
// left with an untouched OK must change none of them: nothing goes to the
// controller, the chart keeps its time base, nothing is logged or saved.
TEST_F(EndToEnd, SettingsFromTheMenuUntouchedOkChangesNothing)
{
    Launch launch;
    launch.simArgs = {"--unit", "F", "--sv", "77", "--pv", "74"};
    launch.chartTime = 10;
    ASSERT_TRUE(Start(launch));

    Rect chart;
    ASSERT_TRUE(Locate("MAIN", "MAIN_CHART", chart));
    Pixels before = x().Grab(chart);
    ASSERT_TRUE(Eventually(
        [&] {
            const Pixels now = x().Grab(chart);
            const bool still = now == before;
            before = now;
            return still;
        },
        10.0))
        << "the chart kept changing by itself";
    Shot("chart-before");

    const size_t quiet = Frames().size();
    ASSERT_TRUE(ChooseMenu("MAINMENU_FILE_SETTINGS"));
    ASSERT_TRUE(WaitShown("MSPPANEL")) << "(after File > Settings...)";
    Shot("settings-from-menu");
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_OK"));
    ASSERT_TRUE(WaitGone("MSPPANEL"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0));
    Shot("chart-after");
    EXPECT_EQ(Frames().size(), quiet)
        << "an untouched OK in the settings dialog opened from the menu sent:" << FramesText(quiet);
    EXPECT_TRUE(x().Grab(chart) == before) << "the chart changed on an untouched OK";

    ASSERT_TRUE(QuitByClick());
    EXPECT_NE(SettingsFile().find("\"CHRTT\"=dword:0000000a"), std::string::npos)
        << "the ten-minute time base should be saved unchanged:\n"
        << SettingsFile();
    EXPECT_EQ(HistDat().find("Global"), std::string::npos)
        << "hist.dat records a settings change:\n"
        << HistDat();
}

}  // namespace
}  // namespace e2e
