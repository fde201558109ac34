// The run's data file against the simulated controller: header, one line per
// reading with the values the controller sent, closed at the end of the run,
// written and read back under a decimal-comma locale, and a run that cannot
// create its file.
#include "tests/common/sim_fixture.h"

#include "link/values.h"
#include "monitor/monitor.h"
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
            }
            if (i < 5) {
                EXPECT_EQ(ReadFloat(f[3]), expected[i]) << "reading " << i;
            }
            EXPECT_EQ(f[4], "C");
        }
        EXPECT_EQ(Popups().size(), 0u);
    }
}

TEST_F(RunLogTest, TwoRunsInOneSecondKeepTwoFiles)
{
    LocalDateTime when;
    when.year = 2026;
    when.month = 12;
    when.day = 5;
    when.hour = 6;
    when.minute = 7;
    when.second = 8;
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
    const int before = sim->CountFrames("#01R00");
    RunUntilReadings(*sim, before + 3);
    EXPECT_TRUE(RunLogPath().empty());
    int warnings = 0;
    for (const SeenPopup& p : Popups())
        warnings +=
            p.message.find("data file of this run could not be created") != std::string::npos ? 1
                                                                                              : 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(HistoryLinesWith("data file of this run could not be created"), 1);
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
}

}  // namespace
}  // namespace linktest
