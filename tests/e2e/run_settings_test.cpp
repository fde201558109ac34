// The settings dialog opened from the File menu while a run goes on (the
// Settings button is dimmed then, the menu entry is not): what the run is
// about stays what it was.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

class RunSettings : public ProgramTest {
protected:
    AssertionResult StartRun()
    {
        if (AssertionResult r = GoFromPreset("40", "#01E01 040.0C"); !r)
            return r;
        for (int cycle = 0; cycle < 3; ++cycle)
            if (AssertionResult r = WaitFrame(Frames().size(), "#01R00", "the run polls"); !r)
                return r;
        return AssertionSuccess();
    }

    AssertionResult OpenSettingsFromTheMenu()
    {
        if (AssertionResult r = ChooseMenu("MAINMENU_FILE_SETTINGS"); !r)
            return r;
        return WaitShown("MSPPANEL");
    }

    AssertionResult StopAndQuit()
    {
        if (AssertionResult r = ClickControl("MAIN", "MAIN_GO"); !r)
            return r;
        if (AssertionResult r = WaitQuiet(3.0, 20.0); !r)
            return r << " (after a click on STOP)";
        return QuitByClick();
    }
};

// Another port picked during a run would move the run to another
// controller: its file's header, its chart and its indicator would go on
// under the first one's name. OK says why it cannot be, and the dialog
// waits to be put right or cancelled.
TEST_F(RunSettings, ThePortCannotBeChangedDuringARun)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(StartRun());
    ASSERT_TRUE(OpenSettingsFromTheMenu());
    ASSERT_TRUE(ChooseInRing("MSPPANEL", "SETUP_COM_PORT", "COM2"));
    Shot("port-changed");
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_OK"));
    ASSERT_TRUE(DismissPopup("Settings")) << "(OK with another port during a run)";
    ASSERT_TRUE(WaitShown("MSPPANEL", 2.0)) << "the dialog closed although nothing was applied";
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_CANCEL"));
    ASSERT_TRUE(WaitGone("MSPPANEL"));

    // The run goes on with its own controller.
    for (int cycle = 0; cycle < 2; ++cycle)
        ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the dialog was cancelled"));
    ASSERT_TRUE(StopAndQuit());
    EXPECT_NE(SettingsFile().find("\"COM\"=dword:00000001"), std::string::npos) << SettingsFile();
    const std::string history = HistDat();
    EXPECT_EQ(history.find("Global COM port change"), std::string::npos) << history;
    EXPECT_NE(history.find("The serial port cannot be changed during a monitoring run"),
              std::string::npos)
        << history;
}

// A unit change during a run is allowed, from the dialog or on the
// controller's own panel; the chart then starts again in the new unit, so
// its exported rows are all in the unit its header names.
class UnitChangeDuringARun;
struct UnitChangeCase {
    const char* name;
    AssertionResult (UnitChangeDuringARun::*change)();
    double setValue;  // in Fahrenheit, as the readings bring them
    double processValue;
};

class UnitChangeDuringARun : public RunSettings,
                             public ::testing::WithParamInterface<UnitChangeCase> {
public:
    AssertionResult FromTheDialog()
    {
        const size_t mark = Frames().size();
        if (AssertionResult r = OpenSettingsFromTheMenu(); !r)
            return r;
        if (AssertionResult r = ChooseInRing("MSPPANEL", "SETUP_UNIT", "Fahrenheit"); !r)
            return r;
        if (AssertionResult r = ClickControl("MSPPANEL", "SETUP_OK"); !r)
            return r;
        if (AssertionResult r = WaitGone("MSPPANEL"); !r)
            return r;
        // 40 °C is 104 °F.
        return WaitFrame(mark, "#01E01 104.0F", "the switch to Fahrenheit during a run");
    }

    // Values that stay inside the chart's range, so that no widening of
    // it clears the chart on its own.
    AssertionResult OnTheControllersPanel()
    {
        for (const char* command : {"set sv 50", "set pv 40", "set unit F"})
            if (AssertionResult r = SimCommand(command); !r)
                return r;
        return AssertionSuccess();
    }
};

TEST_P(UnitChangeDuringARun, RestartsTheChartInTheNewUnit)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(StartRun());
    ASSERT_TRUE((this->*GetParam().change)());
    for (int cycle = 0; cycle < 3; ++cycle)
        ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls in Fahrenheit"));
    Shot("fahrenheit-run");

    ASSERT_TRUE(ChooseMenu("MAINMENU_FILE_EXPORT_CSV"));
    ASSERT_TRUE(WaitTitleShown("Export Chart Data as CSV"));
    const std::string file = RunFile("after-the-switch.csv");
    x().Key("ctrl+a");
    x().Type(file);
    x().Key("Return");
    ASSERT_TRUE(WaitTitleGone("Export Chart Data as CSV"));
    ASSERT_TRUE(
        Eventually([&] { return detail::ReadAll(file).find('\n') != std::string::npos; }, 10.0))
        << "no file at " << file;
    detail::Pause(500);

    std::istringstream in(detail::ReadAll(file));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "seconds,time,set value (\u00B0F),process value (\u00B0F)");
    int rows = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = detail::CsvFields(line);
        ASSERT_EQ(fields.size(), 4u) << line;
        EXPECT_EQ(std::stod(fields[2]), GetParam().setValue) << "row " << rows + 1 << ": " << line;
        EXPECT_NEAR(std::stod(fields[3]), GetParam().processValue, 0.05)
            << "row " << rows + 1 << ": " << line;
        ++rows;
    }
    EXPECT_GE(rows, 1) << "no rows after three readings in Fahrenheit";
    ASSERT_TRUE(StopAndQuit());
}

void PrintTo(const UnitChangeCase& c, std::ostream* os) { *os << c.name; }

const UnitChangeCase UNIT_CHANGE_CASES[] = {
    // 40 °C is 104 °F, 23.4 °C 74.12 °F.
    {"FromTheDialog", &UnitChangeDuringARun::FromTheDialog, 104.0, 74.12},
    {"OnTheControllersPanel", &UnitChangeDuringARun::OnTheControllersPanel, 50.0, 40.0},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, UnitChangeDuringARun, ::testing::ValuesIn(UNIT_CHANGE_CASES),
                         [](const ::testing::TestParamInfo<UnitChangeCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace e2e
