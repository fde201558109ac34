// The run's data file against the simulated controller: header, one line per
// reading with the values the controller sent, closed at the end of the run,
// written and read back under a decimal-comma locale, and a run that cannot
// create its file.
#include "tests/common/sim_fixture.h"

#include "link/values.h"
#include "monitor/monitor.h"
#include "display/runviewer.h"
#include "monitor/runlog.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace linktest {
namespace {

class RunLogTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        programState.monitorState = 1;
        programState.setValue = 30.0f;
        programState.tempUnit = 1;
        firstReading = false;
        std::memcpy(programState.controllerType, "6200-A1", 7);
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        std::setlocale(LC_ALL, "C");
    }
    testutil::TempDir runs;
    // Set before SetUp, put back after TearDown.
    testutil::ScopedEnv runsEnv{"RX7300_RUNS_DIR", runs.path()};
};

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

float ReadFloat(const std::string& text)
{
    float v = -9999.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    return v;
}

void RunUntilReadings(SimController& sim, int readings)
{
    ASSERT_EQ(GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_EQ(programState.monitorState.load(), 2);
    ASSERT_TRUE(WaitFor([&] { return sim.CountFrames("#01R00") >= readings; }, 30.0));
    GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 15.0));
}

// The replies the controller gives are the file's numbers, under either
// locale (the program's C library locale follows the user's).
TEST_F(RunLogTest, OneLinePerReadingWithTheControllersValues)
{
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "locale missing";
        sim->Command("fault clear");
        // The setpoint's acknowledgement, then three readings with values of
        // our choosing; the model's own (30.0 and 23.4) after them.
        sim->Command("reply #01E01\\r");
        for (const char* pv : {"024.7", "-001.3", "099.9"}) {
            sim->Command("reply #01R01= 030.0C\\r");
            sim->Command(std::string("reply #01R00= ") + pv + "C\\r");
        }
        const int before = sim->CountFrames("#01R00");
        RunUntilReadings(*sim, before + 5);

        const std::string path = RunLogPath();
        ASSERT_FALSE(path.empty());
        // Its end hands the file to the run viewer, since STOP clears the chart.
        EXPECT_TRUE(WaitFor([&] { return EndedRunPath() == path; }, 5.0)) << EndedRunPath();
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(runs.path()));
        const std::vector<std::string> lines = testutil::SplitLines(testutil::ReadFileBytes(path));
        const int readings = sim->CountFrames("#01R00") - before;
        ASSERT_EQ(static_cast<int>(lines.size()), 2 + readings);
        EXPECT_EQ(lines[0].rfind("# RX7300 run; controller: 6200-A1; port: COM1 (" + sim->device() +
                                     "); started: ",
                                 0),
                  0u)
            << lines[0];
        EXPECT_EQ(lines[1], "time,seconds,set_value,process_value,unit,step");
        const float expected[] = {24.7f, -1.3f, 99.9f, 23.4f, 23.4f};
        // At the controller's resolution, as it sent them.
        const char* expectedText[] = {"24.7", "-1.3", "99.9", "23.4", "23.4"};
        double lastSeconds = -1.0;
        for (int i = 0; i < readings; ++i) {
            const std::string& line = lines[static_cast<size_t>(2 + i)];
            const std::vector<std::string> f = Fields(line);
            ASSERT_EQ(f.size(), 5u) << line;
            // Outside a program the step column is there and empty.
            EXPECT_EQ(line.back(), ',') << line;
            EXPECT_EQ(f[0].size(), std::string("2026-12-15T16:20:05.123+00:00").size()) << f[0];
            EXPECT_EQ(f[0][10], 'T');
            EXPECT_EQ(f[0][19], '.');
            const double seconds = ReadFloat(f[1]);
            EXPECT_GT(seconds, lastSeconds);
            lastSeconds = seconds;
            if (i < 3) {
                EXPECT_EQ(ReadFloat(f[2]), 30.0f);
                EXPECT_EQ(f[2], "30.0");
            }
            if (i < 5) {
                EXPECT_EQ(ReadFloat(f[3]), expected[i]) << "reading " << i;
                EXPECT_EQ(f[3], expectedText[i]) << "reading " << i;
            }
            EXPECT_EQ(f[4], "C");
        }
        EXPECT_EQ(Popups().size(), 0u);
    }
}

// Whole degrees keep their tenth, as the controller shows them; the float's
// own error never shows as extra digits.
TEST(RunLogLineTest, ValuesAreWrittenInTenths)
{
    const LocalDateTime when{.year = 2026,
                             .month = 12,
                             .day = 15,
                             .hour = 16,
                             .minute = 20,
                             .second = 6,
                             .millisecond = 412};
    struct Case {
        float sv, pv;
        uint8_t celsius;
        const char* values;
    };
    const Case cases[] = {
        {25.0f, 23.4f, 1, "25.0,23.4,C"},  {0.0f, -0.04f, 1, "0.0,0.0,C"},
        {-1.3f, 99.9f, 1, "-1.3,99.9,C"},  {212.0f, 70.1f, 0, "212.0,70.1,F"},
        {999.9f, 0.1f, 0, "999.9,0.1,F"},  {30.000002f, 24.699999f, 1, "30.0,24.7,C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunLogLine(when, 1.021, c.sv, c.pv, c.celsius, 0),
                  std::string("2026-12-15T16:20:06.412+00:00,1.021,") + c.values + ",")
            << c.values;
}

TEST_F(RunLogTest, TwoRunsInOneSecondKeepTwoFiles)
{
    const LocalDateTime when{
        .year = 2026, .month = 12, .day = 5, .hour = 6, .minute = 7, .second = 8};
    EXPECT_EQ(RunFileName(when, 1), "run-2026-12-05T06-07-08.csv");
    EXPECT_EQ(RunFileName(when, 2), "run-2026-12-05T06-07-08-2.csv");

    ASSERT_EQ(StartRunLog("A", 1, "x"), 0);
    const std::string first = RunLogPath();
    ASSERT_EQ(StartRunLog("B", 1, "x"), 0);
    const std::string second = RunLogPath();
    EndRunLog();
    EXPECT_NE(first, second);
    EXPECT_NE(testutil::ReadFileBytes(first).find("controller: A;"), std::string::npos);
    EXPECT_NE(testutil::ReadFileBytes(second).find("controller: B;"), std::string::npos);
}

// A runs folder that cannot be made: the run goes on, and says so once.
TEST_F(RunLogTest, ARunWithoutItsFileStillRunsAndSaysSoOnce)
{
    const std::string blocker = runs.file("not-a-folder");
    testutil::WriteFileBytes(blocker, "x");
    setenv("RX7300_RUNS_DIR", (blocker + "/runs").c_str(), 1);
    // An earlier run's file is not the one of this run.
    NoteEndedRun(runs.file("run-2026-12-14T09-00-00.csv"));
    const int before = sim->CountFrames("#01R00");
    RunUntilReadings(*sim, before + 3);
    EXPECT_TRUE(RunLogPath().empty());
    EXPECT_TRUE(WaitFor([] { return EndedRunPath().empty(); }, 5.0))
        << "the run viewer is offered a run that was not this one: " << EndedRunPath();
    int warnings = 0;
    for (const SeenPopup& p : Popups())
        warnings +=
            p.message.find("data file of this run could not be created") != std::string::npos ? 1
                                                                                              : 0;
    EXPECT_EQ(warnings, 1);
    // The system's cause and the folder, not a generic input/output error.
    ASSERT_FALSE(Popups().empty());
    EXPECT_NE(Popups().back().message.find("(Not a directory: " + blocker + "/runs)"),
              std::string::npos)
        << Popups().back().message;
    EXPECT_EQ(HistoryLinesWith("data file of this run could not be created"), 1);
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
}

}  // namespace
}  // namespace linktest
