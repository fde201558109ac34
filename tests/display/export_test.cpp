// Export from the File menu: the chart as PNG and PDF, its points as CSV,
// the file dialog's folder remembered, and the runs folder handed to the
// desktop. The file dialog and the desktop are answered by the test.
#include "tests/display/main_panel_fixture.h"

#include "display/chart_export.h"
#include "platform/registry.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <QImage>
#include <QString>

#include <clocale>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

struct AskedDialog {
    std::string title;
    std::string folder;
    std::string name;
};
// Dialogs in the order they were asked for. The list outlives a single test, so SetUp has to empty
// it, and the same goes for the answer and the opened addresses.
std::vector<AskedDialog>& Asked()
{
    static std::vector<AskedDialog> asked;
    return asked;
}
// What the next dialog answers: a path, or empty for Cancel.
std::string& Answer()
{
    static std::string answer;
    return answer;
}

// Takes the place of the file dialog. The question is recorded before the answer is looked at, so
// a cancelled dialog is listed too, and on Cancel the caller's path is left untouched.
int AnswerDialog(std::string_view title, std::string_view folder, std::string_view name,
                 std::string& path)
{
    Asked().push_back({std::string(title), std::string(folder), std::string(name)});
    if (Answer().empty())
        return VAL_NO_FILE_SELECTED;
    path = Answer();
    return VAL_NEW_FILE_SELECTED;
}

std::vector<std::string>& OpenedUrls()
{
    static std::vector<std::string> urls;
    return urls;
}

// Returns 1 for a desktop that took the address. The last test puts in a hook returning 0 to play
// one that could not.
int RecordUrl(std::string_view url)
{
    OpenedUrls().push_back(std::string(url));
    return 1;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // The old value is copied before the variable is changed, since the pointer from getenv
        // may not stay valid after setenv. had_ keeps an unset variable apart from one set to an
        // empty string, so each is put back as it was.
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals used here
    // do.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

constexpr const char* PROGRAM_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer";

class ExportTest : public MainPanelTest {
protected:
    void SetUp() override
    {
        MainPanelTest::SetUp();
        Asked().clear();
        Answer().clear();
        OpenedUrls().clear();
        SetFileSelectHook(AnswerDialog);
        SetOpenUrlHookForTest(RecordUrl);
        // The remembered folder lives outside the fixture, so one chosen in an earlier test would
        // otherwise decide where the next dialog starts.
        ForgetExportFolderForTest();
        programState.chartTime = 1;
        ApplyChartTime();
    }

    void TearDown() override
    {
        SetFileSelectHook(nullptr);
        SetOpenUrlHookForTest(nullptr);
        ForgetExportFolderForTest();
        MainPanelTest::TearDown();
    }

    // Plots the pairs (set value, process value) as a run does.
    static void PlotRun(const std::vector<std::pair<float, float>>& points)
    {
        programState.monitorState = 2;
        for (const auto& [sv, pv] : points) {
            programState.controllerSetValue = sv;
            programState.processValue = pv;
            PlotOnePoint();
        }
        programState.monitorState = 1;
    }

    // Declared first because the two variables below take their paths from it. Members go in
    // reverse order, so the environment is restored before the folder object is destroyed.
    // GoogleTest builds a new fixture for each test, which gives each its own settings file and
    // runs folder.
    testutil::TempDir dir;
    ScopedEnv store{"RX7300_SETTINGS_FILE", dir.file("settings.ini")};
    ScopedEnv runs{"RX7300_RUNS_DIR", dir.file("runs")};
};

// The set value changes in the middle and goes below zero, so swapped columns or a lost sign would
// show. 22.1 has no exact float form, and the CSV must still give it as 22.1 without a tail of
// digits.
const std::vector<std::pair<float, float>> kRun = {
    {25.0f, 20.5f}, {25.0f, 21.25f}, {25.0f, 22.1f}, {-5.0f, 23.9f}, {-5.0f, 7.3f}};

TEST_F(ExportTest, EachFormatWritesAFileThatReadsBackAsWhatTheChartShows)
{
    programState.tempUnit = 1;
    PlotRun(kRun);
    struct Case {
        MenuCallbackPtr menu;
        const char* file;
        const char* title;
    };
    const Case cases[] = {
        {MenuExportChartPng, "chart.png", "Export Chart as PNG"},
        {MenuExportChartPdf, "chart.pdf", "Export Chart as PDF"},
        {MenuExportChartCsv, "chart.csv", "Export Chart Data as CSV"},
    };
    for (const Case& c : cases) {
        Answer() = dir.file(c.file);
        c.menu(0, 0, nullptr, panel);
        // Calling back() on an empty list is undefined, so a menu entry that never asked for a
        // file has to end the test here.
        ASSERT_FALSE(Asked().empty());
        EXPECT_EQ(Asked().back().title, c.title);
        EXPECT_FALSE(testutil::ReadFileBytes(dir.file(c.file)).empty()) << c.file;
    }
    // The streamed part is evaluated only when the check fails, so front() is reached only with a
    // popup in the list.
    EXPECT_TRUE(SeenPopups().empty()) << SeenPopups().front().message;

    const QImage png(QString::fromStdString(dir.file("chart.png")));
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 100);
    EXPECT_GT(png.height(), 100);
    // The plot area is drawn, not a blank picture: more than two colours.
    std::set<QRgb> colours;
    // Looking at every third pixel in both directions reads about one in nine, which is enough to
    // find the colours.
    for (int y = 0; y < png.height(); y += 3)
        for (int x = 0; x < png.width(); x += 3)
            colours.insert(png.pixel(x, y));
    EXPECT_GT(colours.size(), 2u);

    // rfind with start 0 can match only at the beginning, so this tests the first four bytes of
    // the file.
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("chart.pdf")).rfind("%PDF", 0), 0u);

    const std::vector<std::string> csv =
        testutil::SplitLines(testutil::ReadFileBytes(dir.file("chart.csv")));
    // The first point is second 0 and each further one adds a second. The headings carry the unit,
    // Celsius here because tempUnit is 1.
    const std::vector<std::string> expected = {
        "seconds,time,set value (\u00B0C),process value (\u00B0C)",
        "0,0:00:00,25,20.5",
        "1,0:00:01,25,21.25",
        "2,0:00:02,25,22.1",
        "3,0:00:03,-5,23.9",
        "4,0:00:04,-5,7.3",
    };
    EXPECT_EQ(csv, expected);
}

// Under a decimal-comma locale the numbers still carry a point, so a CSV
// reader splits the columns where they are.
TEST_F(ExportTest, CsvNumbersKeepTheirPointUnderADecimalCommaLocale)
{
    // Copied into a string, because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // When the locale is not installed the call returns null and changes nothing, so skipping
    // leaves nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    programState.tempUnit = 0;
    PlotRun({{77.5f, 68.25f}});
    Answer() = dir.file("comma.csv");
    MenuExportChartCsv(0, 0, nullptr, panel);
    // Put back before the first assertion, since a failing ASSERT leaves the function at once and
    // later tests would run with decimal commas.
    std::setlocale(LC_ALL, before.c_str());
    const std::vector<std::string> csv =
        testutil::SplitLines(testutil::ReadFileBytes(dir.file("comma.csv")));
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0], "seconds,time,set value (\u00B0F),process value (\u00B0F)");
    EXPECT_EQ(csv[1], "0,0:00:00,77.5,68.25");
}

TEST_F(ExportTest, TheDialogStartsWhereTheLastExportWentAlsoAfterARestart)
{
    std::string runsFolder;
    ASSERT_EQ(GetRunsFolder(runsFolder), 0);
    // The number of values under the program key, to be compared at the end with the number after
    // an export has stored its folder.
    unsigned valuesBefore = 0;
    RegQueryInfoOnKey(REGKEY_HKLM, PROGRAM_KEY, nullptr, &valuesBefore, nullptr, nullptr, nullptr);

    // Cancelled: nothing written, nothing remembered.
    MenuExportChartPng(0, 0, nullptr, panel);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].folder, runsFolder) << "the first dialog starts in the runs folder";
    EXPECT_EQ(Asked()[0].name.rfind("rx7300-chart-", 0), 0u) << Asked()[0].name;
    EXPECT_EQ(Asked()[0].name.substr(Asked()[0].name.size() - 4), ".png");

    testutil::TempDir elsewhere;
    Answer() = elsewhere.file("first.csv");
    MenuExportChartCsv(0, 0, nullptr, panel);
    // Back to Cancel, so the PDF dialog only shows where it would start. That is the folder of the
    // CSV export, so the formats share one remembered folder.
    Answer().clear();
    MenuExportChartPdf(0, 0, nullptr, panel);
    ASSERT_EQ(Asked().size(), 3u);
    EXPECT_EQ(Asked()[2].folder, elsewhere.path());

    // The next start reads it from the store, under a subkey of its own: the
    // program key keeps exactly the values it had.
    ForgetExportFolderForTest();
    MenuExportChartPng(0, 0, nullptr, panel);
    ASSERT_EQ(Asked().size(), 4u);
    EXPECT_EQ(Asked()[3].folder, elsewhere.path());
    unsigned valuesAfter = 0;
    RegQueryInfoOnKey(REGKEY_HKLM, PROGRAM_KEY, nullptr, &valuesAfter, nullptr, nullptr, nullptr);
    EXPECT_EQ(valuesAfter, valuesBefore);
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedWithItsPath)
{
    PlotRun(kRun);
    // The parent folder does not exist, so the file cannot be created whatever rights the test
    // runs with.
    const std::string unwritable = dir.file("no-such-folder/chart");
    struct Case {
        MenuCallbackPtr menu;
        std::string path;
    };
    const Case cases[] = {
        {MenuExportChartPng, unwritable + ".png"},
        {MenuExportChartPdf, unwritable + ".pdf"},
        {MenuExportChartCsv, unwritable + ".csv"},
    };
    for (const Case& c : cases) {
        // Emptied for each format, so the size of 1 below means one message for this export and
        // not a sum over the cases.
        SeenPopups().clear();
        Answer() = c.path;
        c.menu(0, 0, nullptr, panel);
        ASSERT_EQ(SeenPopups().size(), 1u) << c.path;
        EXPECT_EQ(SeenPopups()[0].title, "ERROR");
        EXPECT_NE(SeenPopups()[0].message.find(c.path), std::string::npos)
            << SeenPopups()[0].message;
    }
}

TEST_F(ExportTest, OpenRunsFolderHandsTheFolderToTheDesktop)
{
    std::string runsFolder;
    ASSERT_EQ(GetRunsFolder(runsFolder), 0);
    MenuOpenRunsFolder(0, 0, nullptr, panel);
    ASSERT_EQ(OpenedUrls().size(), 1u);
    EXPECT_EQ(OpenedUrls()[0], "file://" + runsFolder);
    EXPECT_TRUE(SeenPopups().empty());

    // A desktop that cannot open folders (no file manager, no opener): the
    // operator hears why, and where the files are.
    SetOpenUrlHookForTest([](std::string_view) { return 0; });
    MenuOpenRunsFolder(0, 0, nullptr, panel);
    ASSERT_EQ(SeenPopups().size(), 1u);
    EXPECT_EQ(SeenPopups()[0].message.rfind("No file manager found", 0), 0u)
        << SeenPopups()[0].message;
    EXPECT_NE(SeenPopups()[0].message.find(runsFolder), std::string::npos)
        << SeenPopups()[0].message;
}

}  // namespace
