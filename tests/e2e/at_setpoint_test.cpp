// The at-setpoint indicator and the run's data file as an operator meets
// them: a shorter hold time typed into the settings dialog, a preset and GO,
// the indicator's amber "approaching" turning green "stable", a data file
// that grows with the run, and the hold time kept in the settings file.
#include "tests/e2e/program_fixture.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <utility>

namespace e2e {
namespace {

namespace fs = std::filesystem;

int RunFileLines(const std::string& folder, std::string& name)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        name = entry.path().filename().string();
        std::ifstream in(entry.path());
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    }
    return 0;
}

class AtSetpointEndToEnd : public ProgramTest {
protected:
    // Opens the settings dialog by its button, types each value into its
    // field as an operator does, takes a picture and closes it with OK.
    AssertionResult
    TypeIntoSettings(std::initializer_list<std::pair<const char*, const char*>> fields,
                     const std::string& shot)
    {
        if (AssertionResult opened = ClickControl("MAIN", "MAIN_SETTINGS"); !opened)
            return opened;
        if (AssertionResult shown = WaitShown("MSPPANEL"); !shown)
            return shown;
        for (const auto& [field, value] : fields) {
            Rect where;
            if (AssertionResult found = Locate("MSPPANEL", field, where); !found)
                return found;
            x().MultiClick(where.Center(), 3);
            x().Key("ctrl+a");
            x().Type(value);
            x().Key("Tab");
        }
        Shot(shot);
        if (AssertionResult ok = ClickControl("MSPPANEL", "SETUP_OK"); !ok)
            return ok;
        return WaitGone("MSPPANEL");
    }
};

TEST_F(AtSetpointEndToEnd, ApproachThenStableWithTheOperatorsHoldTime)
{
    ASSERT_TRUE(Start({{"--tau", "8", "--noise", "0.05"}}));
    ASSERT_TRUE(TypeIntoSettings({{"SETUP_HOLD", "5"}}, "settings"));
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));

    Rect indicator;
    ASSERT_TRUE(Locate("MAIN", "MAIN_AT_SETPOINT", indicator));
    EXPECT_TRUE(Eventually([&] { return x().Grab(indicator).HasNear(0xE3B341); }, 15.0))
        << "no amber \"approaching\" above the chart";
    // A few readings on, the estimate has a slope to go by.
    const size_t readings = Frames().size();
    ASSERT_TRUE(Eventually([&] { return Frames().size() >= readings + 10; }, 20.0));
    EXPECT_TRUE(x().Grab(indicator).HasNear(0xE3B341))
        << "no longer approaching after five readings";
    Shot("approaching");
    EXPECT_TRUE(Eventually([&] { return x().Grab(indicator).HasNear(0x3FB950); }, 60.0))
        << "never green \"stable at setpoint\"";
    Shot("at-setpoint");

    std::string name;
    const int lines = RunFileLines(RunFile("runs"), name);
    EXPECT_EQ(name.rfind("run-", 0), 0u) << name;
    EXPECT_GE(lines, 2 + 5) << "the run's file in " << RunFile("runs");

    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";
    ASSERT_TRUE(QuitByClick());
    const std::string settings = SettingsFile();
    EXPECT_NE(settings.find("[SOFTWARE\\Vantor\\RX7300 Programmer\\AtSetpoint]"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("\"HOLD\"=dword:00000005"), std::string::npos) << settings;
}

// The band is the operator's too: a block held 9 °C off the set value counts
// as stable once the band typed into the dialog takes it in. 18 typed in °C
// is more than the indicator allows and becomes its 10 °C.
TEST_F(AtSetpointEndToEnd, AWideBandTypedByTheOperatorTakesInABlockFarOff)
{
    ASSERT_TRUE(Start({{"--pv", "31", "--tau", "100000"}}));
    ASSERT_TRUE(TypeIntoSettings({{"SETUP_BAND", "18"}, {"SETUP_HOLD", "5"}}, "settings-band"));
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    Rect indicator;
    ASSERT_TRUE(Locate("MAIN", "MAIN_AT_SETPOINT", indicator));
    EXPECT_TRUE(Eventually([&] { return x().Grab(indicator).HasNear(0x3FB950); }, 30.0))
        << "a process value of 31 \u00B0C is inside a 10 \u00B0C band around 40 \u00B0C, "
           "yet the indicator never turned green";
    Shot("band-stable");

    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";
    ASSERT_TRUE(QuitByClick());
    // Thousandths of a degree Celsius: 10 000.
    const std::string settings = SettingsFile();
    EXPECT_NE(settings.find("\"BAND\"=dword:00002710"), std::string::npos) << settings;
}

}  // namespace
}  // namespace e2e
