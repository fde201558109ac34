// The File menu's export and the settings dialog's device list, used as an
// operator uses them: the menu opened by a click, the file named in the
// platform's file dialog by keys, a device picked from the list by typing
// the start of its name. Judged from outside: the file written, the settings
// file, the frames the controller receives afterwards.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ProgramUse = ProgramTest;

// What an exported file must hold, judged by reading it back.
using FileCheck = AssertionResult (*)(const std::string& file);

AssertionResult IsPngPicture(const std::string& file)
{
    const QImage picture(QString::fromStdString(file));
    if (picture.isNull())
        return ::testing::AssertionFailure() << file << " does not read as a PNG picture";
    if (picture.width() <= 100)
        return ::testing::AssertionFailure()
               << "the picture is only " << picture.width() << " pixels wide";
    return ::testing::AssertionSuccess();
}

AssertionResult IsPdfDocument(const std::string& file)
{
    const std::string bytes = detail::ReadAll(file);
    if (bytes.rfind("%PDF-", 0) != 0 || bytes.find("%%EOF") == std::string::npos)
        return ::testing::AssertionFailure()
               << file << " is not a whole PDF document (" << bytes.size() << " bytes)";
    return ::testing::AssertionSuccess();
}

// The header in the unit shown, then one row per second of the run, each
// with the set value of the run (40 °C) and a process value.
AssertionResult IsCsvOfTheRun(const std::string& file)
{
    std::istringstream in(detail::ReadAll(file));
    std::string line;
    std::getline(in, line);
    if (line != "seconds,time,set value (\u00B0C),process value (\u00B0C)")
        return ::testing::AssertionFailure() << "header: \"" << line << "\"";
    int rows = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = detail::CsvFields(line);
        if (fields.size() != 4 || fields[2].empty() || fields[3].empty() ||
            std::stod(fields[2]) != 40.0)
            return ::testing::AssertionFailure() << "row " << rows + 1 << ": \"" << line << "\"";
        ++rows;
    }
    if (rows < 3)
        return ::testing::AssertionFailure() << "only " << rows << " rows after three readings";
    return ::testing::AssertionSuccess();
}

struct ExportCase {
    const char* name;
    const char* menuItem;
    const char* dialogTitle;
    const char* fileName;
    FileCheck check;
};

const ExportCase EXPORT_CASES[] = {
    {"Png", "MAINMENU_FILE_EXPORT_PNG", "Export Chart as PNG", "exported-chart.png", IsPngPicture},
    {"Pdf", "MAINMENU_FILE_EXPORT_PDF", "Export Chart as PDF", "exported-chart.pdf", IsPdfDocument},
    {"Csv", "MAINMENU_FILE_EXPORT_CSV", "Export Chart Data as CSV", "exported-chart.csv",
     IsCsvOfTheRun},
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ChartExport : public ProgramTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ChartExport, FromTheFileMenuDuringARunAndTheWindowTakesKeysAgain)
{
    const ExportCase& c = GetParam();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    for (int cycle = 0; cycle < 3; ++cycle)
        ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));

    ASSERT_TRUE(ChooseMenu(c.menuItem));
    ASSERT_TRUE(WaitTitleShown(c.dialogTitle));
    Shot(std::string("file-dialog-") + c.name);
    // The name field has the keyboard, holding a proposed name.
    const std::string file = RunFile(c.fileName);
    x().Key("ctrl+a");
    x().Type(file);
    x().Key("Return");
    ASSERT_TRUE(WaitTitleGone(c.dialogTitle));
    ASSERT_TRUE(Eventually(
        [&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; },
        10.0))
        << "no file at " << file;
    // A file still being written may be read short: give it a moment.
    ASSERT_TRUE(Eventually([&] { return static_cast<bool>(c.check(file)); }, 5.0))
        << c.check(file).message();

    // STOP by its shortcut before any click: the dialog gave the keyboard back.
    x().Key("ctrl+s");
    ASSERT_TRUE(WaitQuiet(3.0, 20.0))
        << "(after Ctrl+S, the shortcut of STOP, once the file dialog closed)";
    ASSERT_TRUE(GoFromPreset("20", "#01E01 020.0C", " once the file dialog closed"));
    ASSERT_TRUE(QuitByClick(true));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ChartExport, ::testing::ValuesIn(EXPORT_CASES),
                         [](const ::testing::TestParamInfo<ExportCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(ProgramUse, OpenRunsFolderHandsTheFolderOfTheRunFilesToTheDesktop)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));

    ASSERT_TRUE(ChooseMenu("MAINMENU_FILE_RUNS_FOLDER"));
    ASSERT_TRUE(Eventually([&] { return !OpenedOnDesktop().empty(); }, 10.0))
        << "the desktop was asked to open nothing";
    const QString folder = QFileInfo(QString::fromStdString(RunFile("runs"))).absoluteFilePath();
    EXPECT_EQ(OpenedOnDesktop(), QUrl::fromLocalFile(folder).toString().toStdString() + "\n");
    bool holdsRunFile = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.toStdString()))
        holdsRunFile = holdsRunFile || entry.is_regular_file();
    EXPECT_TRUE(holdsRunFile) << "the folder opened holds no run file";

    // The window still takes clicks: STOP, then a new run.
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";
    ASSERT_TRUE(GoFromPreset("20", "#01E01 020.0C", " after the folder was opened"));
    ASSERT_TRUE(QuitByClick(true));
}

TEST_F(ProgramUse, ADevicePickedFromTheSettingsListIsMappedAndUsed)
{
    ASSERT_TRUE(Start());
    const std::string link = RunFile("controller");
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_SETTINGS"));
    ASSERT_TRUE(WaitShown("MSPPANEL"));
    ASSERT_TRUE(ChooseInRing("MSPPANEL", "SETUP_COM_PORT", "COM2"));
    // The list shows the simulator's link (mapped for COM1); typing the
    // start of a name picks it, as in any list.
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_PORT_LIST"));
    x().Type(link);
    Shot("ports");
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_OK"));
    ASSERT_TRUE(WaitGone("MSPPANEL"));
    EXPECT_TRUE(Eventually(
        [&] { return SettingsFile().find("\"COM2\"=\"" + link + "\"") != std::string::npos; }, 5.0))
        << "the settings file after OK:\n"
        << SettingsFile();

    // The program now works through COM2 on the device picked.
    const size_t mark = Frames().size();
    ASSERT_TRUE(ClickPreset("50"));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(mark, "#01E01 050.0C",
                          "COM2 mapped to the controller and clicks on \"50\" and GO"));
    ASSERT_TRUE(QuitByClick(true));
    EXPECT_NE(SettingsFile().find("\"COM\"=dword:00000002"), std::string::npos) << SettingsFile();
    EXPECT_NE(HistDat().find("Global COM port map change: COM2 is " + link), std::string::npos)
        << HistDat();
}

// The white of the list in a column of the dialog: the list's height as
// drawn, less what its text covers.
int WhitePixels(const Pixels& column)
{
    return static_cast<int>(std::count(column.rgb.begin(), column.rgb.end(), 0xFFFFFFu));
}

class SettingsPorts : public ProgramTest {
protected:
    // The ring's next entry, by the keyboard: its list opened by a click,
    // one step down, Return.
    AssertionResult NextInRing(const std::string& ring)
    {
        const size_t before = x().Windows().size();
        if (AssertionResult clicked = ClickControl("MSPPANEL", ring); !clicked)
            return clicked;
        if (!Eventually([&] { return x().Windows().size() > before; }, 10.0))
            return ::testing::AssertionFailure() << "the list of " << ring << " did not open";
        x().Key("Down");
        x().Key("Return");
        if (!Eventually([&] { return x().Windows().size() == before; }, 10.0))
            return ::testing::AssertionFailure() << "the list of " << ring << " did not close";
        return ::testing::AssertionSuccess();
    }
};

constexpr uint32_t PRESENT_GREEN = 0x1A7F37;
constexpr uint32_t ABSENT_RED = 0xCF222E;

// udev's stable names are long, and the test's folder makes them longer:
// whatever the name, the line under the ring says whether the device is
// there, and the list of a machine's few devices stays a few rows tall.
TEST_F(SettingsPorts, ALongDevicePathLeavesItsPresenceInSightAndTheListKeepsToItsRows)
{
    const std::string byId = RunFile("serial/by-id");
    std::filesystem::create_directories(byId);
    const std::string adapter = byId + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const std::string unplugged =
        byId + "/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
    // The simulator's link, made when it starts, under an adapter's name.
    std::filesystem::create_symlink(RunFile("controller"), adapter);
    Launch launch;
    launch.moreSettings = "\"COM2\"=\"" + adapter + "\"\n\"COM3\"=\"" + unplugged + "\"\n";
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_SETTINGS"));
    ASSERT_TRUE(WaitShown("MSPPANEL"));
    Rect status;
    ASSERT_TRUE(Locate("MSPPANEL", "SETUP_PORT_STATUS", status));

    ASSERT_TRUE(ChooseInRing("MSPPANEL", "SETUP_COM_PORT", "COM2"));
    EXPECT_TRUE(Eventually([&] { return x().Grab(status).HasNear(PRESENT_GREEN); }, 5.0))
        << "COM2 leads to the simulator under a long name, yet no green \"present\" shows";
    EXPECT_FALSE(x().Grab(status).HasNear(ABSENT_RED));
    Shot("settings-long-present");

    ASSERT_TRUE(NextInRing("SETUP_COM_PORT"));
    EXPECT_TRUE(Eventually([&] { return x().Grab(status).HasNear(ABSENT_RED); }, 5.0))
        << "COM3 leads to an adapter that is not there, yet no red \"not present\" shows";
    EXPECT_FALSE(x().Grab(status).HasNear(PRESENT_GREEN));
    Shot("settings-long-absent");

    // The list holds the simulator's two names, the unplugged adapter and
    // the machine's own ports. Down the dialog's whole height, a column near
    // the list's right edge is white only where the list is.
    const std::optional<ShownWindow> dialog = PanelWindow("MSPPANEL");
    ASSERT_TRUE(dialog);
    Rect list;
    ASSERT_TRUE(Locate("MSPPANEL", "SETUP_PORT_LIST", list));
    const int white =
        WhitePixels(x().Grab({list.x + list.width - 8, dialog->rect.y, 1, dialog->rect.height}));
    EXPECT_GT(white, 30) << "no list drawn";
    EXPECT_LT(white, dialog->rect.height / 5)
        << "the list takes " << white << " of the dialog's " << dialog->rect.height << " pixels";

    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_CANCEL"));
    ASSERT_TRUE(WaitGone("MSPPANEL"));
    ASSERT_TRUE(QuitByClick());
}

}  // namespace
}  // namespace e2e
