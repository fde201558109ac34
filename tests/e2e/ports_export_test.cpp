// The File menu's export and the settings dialog's device list, used as an
// operator uses them: the menu opened by a click, the file named in the
// platform's file dialog by keys, a device picked from the list by typing
// the start of its name. Judged from outside: the file written, the settings
// file, the frames the controller receives afterwards.
#include "tests/e2e/program_fixture.h"

#include <QImage>
#include <QString>

#include <filesystem>

namespace e2e {
namespace {

using ProgramUse = ProgramTest;

TEST_F(ProgramUse, ChartExportedAsPngFromTheFileMenuAndTheWindowTakesKeysAgain)
{
    ASSERT_TRUE(Start());
    size_t mark = Frames().size();
    ASSERT_TRUE(ClickPreset("40"));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(mark, "#01E01 040.0C", "clicks on the preset \"40\" and GO"));
    for (int cycle = 0; cycle < 3; ++cycle)
        ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));

    ASSERT_TRUE(ChooseMenu("MAINMENU_FILE_EXPORT_PNG"));
    ASSERT_TRUE(WaitTitleShown("Export Chart as PNG"));
    Shot("file-dialog");
    // The name field has the keyboard, holding a proposed name.
    const std::string file = RunFile("exported-chart.png");
    x().Key("ctrl+a");
    x().Type(file);
    x().Key("Return");
    ASSERT_TRUE(WaitTitleGone("Export Chart as PNG"));
    ASSERT_TRUE(Eventually(
        [&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; },
        10.0))
        << "no picture at " << file;
    const QImage picture(QString::fromStdString(file));
    EXPECT_FALSE(picture.isNull()) << file << " does not read as a PNG picture";
    EXPECT_GT(picture.width(), 100);

    // STOP by its shortcut before any click: the dialog gave the keyboard back.
    x().Key("ctrl+s");
    ASSERT_TRUE(WaitQuiet(3.0, 20.0))
        << "(after Ctrl+S, the shortcut of STOP, once the file dialog closed)";
    mark = Frames().size();
    ASSERT_TRUE(ClickPreset("20"));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(
        WaitFrame(mark, "#01E01 020.0C", "the file dialog closed and clicks on \"20\" and GO"));
    ASSERT_TRUE(QuitByClick());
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
    ASSERT_TRUE(QuitByClick());
    EXPECT_NE(SettingsFile().find("\"COM\"=dword:00000002"), std::string::npos) << SettingsFile();
    EXPECT_NE(HistDat().find("Global COM port map change: COM2 is " + link), std::string::npos)
        << HistDat();
}

}  // namespace
}  // namespace e2e
