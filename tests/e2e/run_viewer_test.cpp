// The run viewer as an operator uses it: a run, STOP (which clears the
// chart), File > Open Run... showing the run that just ended, and its CSV
// export named in the file dialog by keys. Judged from outside: the window
// shown and the file written, row for row the run's own file.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

using RunViewerUse = ProgramTest;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(RunViewerUse, OpenRunShowsTheRunThatJustEndedAndExportsIt)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    for (int cycle = 0; cycle < 3; ++cycle)
        ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));
    x().Key("ctrl+s");
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after Ctrl+S, the shortcut of STOP)";

    std::vector<std::filesystem::path> runs;
    for (const auto& entry : std::filesystem::directory_iterator(RunFile("runs")))
        runs.push_back(entry.path());
    ASSERT_EQ(runs.size(), 1u) << "one run, one file";
    const std::vector<std::string> runLines = Lines(detail::ReadAll(runs[0].string()));
    ASSERT_GE(runLines.size(), 5u) << "header, columns and three readings";

    ASSERT_TRUE(ChooseMenu("MAINMENU_FILE_OPEN_RUN"));
    const std::string title = "Run Viewer \u2014 " + runs[0].filename().string();
    ASSERT_TRUE(WaitTitleShown(title));
    Shot("run-viewer");

    x().Key("alt+c");
    ASSERT_TRUE(WaitTitleShown("Export Run Data as CSV"));
    const std::string file = RunFile("exported-run.csv");
    x().Key("ctrl+a");
    x().Type(file);
    x().Key("Return");
    ASSERT_TRUE(WaitTitleGone("Export Run Data as CSV"));
    ASSERT_TRUE(Eventually(
        [&] { return std::filesystem::exists(file) && Lines(detail::ReadAll(file)).size() ==
                                                          runLines.size() - 1; },
        10.0))
        << "expected the header and " << runLines.size() - 2 << " rows in " << file << ":\n"
        << detail::ReadAll(file);
    // Each row is a reading of the run file: its seconds and its values.
    const std::vector<std::string> exported = Lines(detail::ReadAll(file));
    EXPECT_EQ(exported[0], "seconds,time,set value,process value,unit,clock");
    for (size_t i = 2; i < runLines.size(); ++i) {
        std::vector<std::string> run, row;
        std::istringstream a(runLines[i]), b(exported[i - 1]);
        for (std::string cell; std::getline(a, cell, ',');)
            run.push_back(cell);
        for (std::string cell; std::getline(b, cell, ',');)
            row.push_back(cell);
        ASSERT_EQ(run.size(), 5u) << runLines[i];
        ASSERT_EQ(row.size(), 6u) << exported[i - 1];
        EXPECT_EQ(row[0], run[1]);
        EXPECT_EQ(row[2], "40.0");
        EXPECT_EQ(row[2], run[2]);
        EXPECT_EQ(row[3], run[3]);
        EXPECT_EQ(row[5].substr(0, 10), run[0].substr(0, 10));
    }

    // Escape closes the viewer; the main window quits as ever.
    x().Key("Escape");
    ASSERT_TRUE(WaitTitleGone(title));
    ASSERT_TRUE(QuitByClick());
}

}  // namespace
}  // namespace e2e
