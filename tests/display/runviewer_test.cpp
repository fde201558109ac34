// The run viewer: a run file shown whole against its clock, damaged files
// refused with their line, its three exports, and the main chart's export
// after STOP offering the run that just ended. File dialogs and popups are
// answered by the test; the viewer's buttons are clicked.
#include "tests/display/main_panel_fixture.h"

#include "display/chart_export.h"
#include "display/runfile.h"
#include "display/runviewer.h"
#include "platform/runview.h"
#include "tests/common/fixtures.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>

namespace runviewertest {
namespace {

// The path the next file dialog returns; empty means the operator cancels. A function's static,
// because the hook is a plain function and has no access to the fixture.
std::string& Answer()
{
    static std::string answer;
    return answer;
}

// Stands in for the file dialog. It ignores what the dialog was asked and reports the answer as a
// new file, so no question about overwriting comes into play.
int AnswerDialog(std::string_view, std::string_view, std::string_view, std::string& path)
{
    if (Answer().empty())
        return VAL_NO_FILE_SELECTED;
    path = Answer();
    return VAL_NEW_FILE_SELECTED;
}

// Looks for the viewer among the top-level windows by object name. A viewer that exists but is
// hidden does not count, and null means none is showing.
QWidget* Viewer()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "runViewer" && w->isVisible())
            return w;
    return nullptr;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this function,
// and the calling test goes on.
void Click(const char* button)
{
    QWidget* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    auto* b = viewer->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

// Three readings a minute apart, 16:20:06 to 16:22:06 on the run's clock.
const std::string kRunText =
    "# RX7300 run; controller: 6200-A1; port: COM1 (/dev/pts/7); started: "
    "2026-12-15T16:20:05.000+01:00\n"
    "time,seconds,set_value,process_value,unit\n"
    "2026-12-15T16:20:06.000+01:00,1.000,30.0,23.4,C\n"
    "2026-12-15T16:21:06.000+01:00,61.000,30.0,27.5,C\n"
    "2026-12-15T16:22:06.000+01:00,121.000,30.0,29.9,C\n";

// The order of the members matters: dir must exist before store and runs take their paths from it.
// The variables are set while the fixture is constructed, so they are already in place when SetUp
// builds on them.
class RunViewerTest : public MainPanelTest {
protected:
    // Starts with no dialog answer, so a test that does not set one sees a cancelled dialog rather
    // than the path of the test before.
    void SetUp() override
    {
        MainPanelTest::SetUp();
        Answer().clear();
        SetFileSelectHook(AnswerDialog);
        ForgetExportFolderForTest();
        std::filesystem::create_directories(dir.file("runs"));
        runFile = dir.file("runs/run-2026-12-15T16-20-05.csv");
        testutil::WriteFileBytes(runFile, kRunText);
    }
    void TearDown() override
    {
        // The viewer, the ended run and the hook outlive a single test object, so they are put
        // back here before the base fixture takes its own part down.
        if (RunViewShown() > 0)
            CloseRunView(RunViewShown());
        NoteEndedRun("");
        SetFileSelectHook(nullptr);
        MainPanelTest::TearDown();
    }

    testutil::TempDir dir;
    testutil::ScopedEnv store{"RX7300_SETTINGS_FILE", dir.file("settings.ini")};
    testutil::ScopedEnv runs{"RX7300_RUNS_DIR", dir.file("runs")};
    std::string runFile;
};

TEST_F(RunViewerTest, OpenRunShowsTheRunThatEndedWholeWithItsHeader)
{
    // An older run in the folder is listed below the newer one.
    testutil::WriteFileBytes(dir.file("runs/run-2026-12-14T09-00-00.csv"), kRunText);
    NoteEndedRun(runFile);
    // No dialog answer is set, so a file dialog here would be cancelled and open nothing. The
    // viewer can only come from the run noted as ended.
    MenuOpenRun(0, 0, nullptr, panel);
    ASSERT_GT(RunViewShown(), 0);
    EXPECT_EQ(RunViewerPath(), runFile);
    EXPECT_TRUE(SeenPopups().empty());

    double min = 0, max = 0;
    ASSERT_EQ(GetRunViewXRange(RunViewShown(), min, max), 0);
    double first = 0, last = 0;
    ParseIsoLocalTime("2026-12-15T16:20:06.000+01:00", first);
    ParseIsoLocalTime("2026-12-15T16:22:06.000+01:00", last);
    // The readings span 120 s. The axis must include both ends and may add some margin, but must
    // stay under 180 s.
    EXPECT_LE(min, first);
    EXPECT_GE(max, last);
    EXPECT_LT(max - min, 3 * 60.0) << "the axis is the run's, not a fixed frame";

    const std::string header =
        Viewer()->findChild<QLabel*>("runHeader")->text().toStdString();
    // The duration is the last reading's 121 s counted from the start of the run, not the 120 s
    // between first and last reading.
    for (const char* part : {"Started 2026-12-15 16:20:05", "COM1 (/dev/pts/7)", "6200-A1",
                             "duration 0:02:01", "3 readings", "setpoint 30.0 \u00B0C"})
        EXPECT_NE(header.find(part), std::string::npos) << part << " in " << header;

    auto* list = Viewer()->findChild<QListWidget*>("recentRuns");
    ASSERT_EQ(list->count(), 2);
    // The newer run is on top and selected, since it is the one on show.
    EXPECT_EQ(list->item(0)->text().toStdString(), "run-2026-12-15T16-20-05.csv");
    EXPECT_EQ(list->currentRow(), 0);
}

TEST_F(RunViewerTest, ADamagedFileIsRefusedWithItsLine)
{
    const std::string damaged = dir.file("runs/run-2026-12-16T10-00-00.csv");
    testutil::WriteFileBytes(damaged, kRunText + "2026-12-15T16:23:06.000+01:00,181.000,30.0\n");
    EXPECT_LT(OpenRunViewer(damaged), 0);
    ASSERT_EQ(SeenPopups().size(), 1u);
    EXPECT_NE(SeenPopups()[0].message.find("line 6"), std::string::npos)
        << SeenPopups()[0].message;
    EXPECT_NE(SeenPopups()[0].message.find(damaged), std::string::npos);
    // The refused file must not become the viewer's current run, even though the popup names it.
    EXPECT_EQ(RunViewerPath(), "");
}

TEST_F(RunViewerTest, EachExportWritesTheWholeRun)
{
    ASSERT_EQ(OpenRunViewer(runFile), 0);
    // The answer has to be set before the click, because the dialog is asked for while the click
    // is being handled.
    Answer() = dir.file("run.csv");
    Click("exportCsv");
    const std::vector<std::string> csv =
        testutil::SplitLines(testutil::ReadFileBytes(dir.file("run.csv")));
    const std::vector<std::string> expected = {
        "seconds,time,set value,process value,unit,clock",
        "1.000,0:00:01,30.0,23.4,\u00B0C,2026-12-15 16:20:06",
        "61.000,0:01:01,30.0,27.5,\u00B0C,2026-12-15 16:21:06",
        "121.000,0:02:01,30.0,29.9,\u00B0C,2026-12-15 16:22:06",
    };
    EXPECT_EQ(csv, expected);

    Answer() = dir.file("run.png");
    Click("exportPng");
    const QImage png(QString::fromStdString(dir.file("run.png")));
    // QImage is null when the file is absent or does not decode, so this checks both the write and
    // the format.
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 300);

    Answer() = dir.file("run.pdf");
    Click("exportPdf");
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("run.pdf")).rfind("%PDF", 0), 0u);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(SeenPopups().empty()) << SeenPopups().front().message;
}

// STOP clears the chart; its export then offers the run, and the answer
// opens it.
TEST_F(RunViewerTest, TheChartsExportAfterStopOffersTheRunThatEnded)
{
    NoteEndedRun(runFile);
    // The export should not get as far as writing. Answering the dialog anyway means that an
    // export which went ahead would leave chart.png behind, which is checked below.
    Answer() = dir.file("chart.png");
    MenuExportChartPng(0, 0, nullptr, panel);
    ASSERT_EQ(SeenPopups().size(), 1u);
    EXPECT_EQ(SeenPopups()[0].title, "NOTHING TO EXPORT");
    EXPECT_NE(SeenPopups()[0].message.find(runFile), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("chart.png")));
    EXPECT_EQ(RunViewerPath(), runFile) << "the popup's first button opens the run";
}

}  // namespace
}  // namespace runviewertest
