// Temperature programs driven by a remote client against the simulated
// controller: loaded by name from a programs folder of the test's own, run,
// paused, continued and aborted through the program window's functions, the
// setpoint the program owns meanwhile, and what the status register and a
// scrape of the metrics endpoint say of it. Judged by the frames the
// simulator received, the history and the replies.
#include "tests/remote/remote_fixture.h"

#include "app/state.h"
#include "monitor/between_readings.h"
#include "monitor/monitor.h"
#include "program/program_settings.h"
#include "program/run.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace remotetest {
namespace {

using linktest::HistoryLinesWith;

constexpr const char* TWO_STEPS = R"({
  "format": "rx7300-program",
  "version": 1,
  "name": "Two steps",
  "unit": "C",
  "steps": [
    {"kind": "step", "target": 30},
    {"kind": "soak", "seconds": 600, "band": 0.5},
    {"kind": "step", "target": 32},
    {"kind": "end"}
  ]
}
)";

constexpr const char* TOO_HOT = R"({
  "format": "rx7300-program",
  "version": 1,
  "name": "Too hot",
  "unit": "C",
  "steps": [
    {"kind": "step", "target": 130}
  ]
}
)";

class RemoteProgram : public RemoteTest {
protected:
    void SetUp() override
    {
        // The programs folder lies beside the runs folder: one of this
        // test's own, made before the program looks, so it holds only what
        // the test puts there (no examples are copied into a folder that
        // exists).
        runs_ = std::make_unique<testutil::ScopedEnv>("RX7300_RUNS_DIR", dir_.file("runs"));
        ::mkdir(dir_.file("programs").c_str(), 0700);
        Write("programs/two-steps.rxprog.json", TWO_STEPS);
        Write("programs/too-hot.rxprog.json", TOO_HOT);
        Write("programs/not-json.rxprog.json", "{ \"format\": \"rx7300-program\",\n  nope\n");
        // A program that is no business of a client's, one folder up.
        Write("outside.rxprog.json", TWO_STEPS);
        RemoteTest::SetUp();
        if (HasFatalFailure())
            return;
        InitProgramRuns();
        SetProgramGraceSeconds(DEFAULT_GRACE_S);
        SetAlarmSettings(AlarmSettings{});
    }
    void TearDown() override
    {
        RemoteTest::TearDown();
        SetRunListener({});
        SetAlarmSettings(AlarmSettings{});
        runs_.reset();
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir_.file(name)) << text;
    }
    // Runs the two-step program for the client (loaded first unless it is
    // already) and waits until its soak (step 2) has begun.
    void RunTwoSteps(TcpClient& c, bool load = true)
    {
        EXPECT_EQ(Ask(c, std::string(load ? "PROG:LOAD 'two-steps';" : "") + ":PROG:RUN;:SYST:ERR?")
                      .at(0),
                  "0,\"No error\"");
        ASSERT_TRUE(ProgramRunGoing());
        ASSERT_TRUE(RunLoopUntil([] { return CurrentProgramRun().step == 1; }, 10.0));
    }
    // One scrape of the metrics endpoint: the value of a sample ("" when
    // the text has none).
    std::string Scraped(const std::string& metric)
    {
        TcpClient scraper(MetricsListeningPort());
        scraper.Send("GET /metrics HTTP/1.0\r\n\r\n");
        RunLoopUntil([&] { return scraper.Closed(); }, 5.0);
        const std::string text = scraper.Received();
        const size_t at = text.find("\n" + metric + "{");
        if (at == std::string::npos)
            return "";
        const size_t value = text.find("} ", at) + 2;
        return text.substr(value, text.find('\n', value) - value);
    }

    testutil::TempDir dir_;
    std::unique_ptr<testutil::ScopedEnv> runs_;
};

TEST_F(RemoteProgram, ALoadedProgramRunsPausesContinuesAndAbortsThroughTheProgramsOwnRoad)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    EXPECT_EQ(Ask(c, "PROG:NAME?;STAT?;STEP?").at(0), "\"\";IDLE;0");
    EXPECT_EQ(Ask(c, "PROG:LOAD \"two-steps\";NAME?;STAT?").at(0), "\"two-steps\";IDLE");
    const size_t from = sim->Frames().size();
    RunTwoSteps(c, false);
    // GO's frame is the program's first setpoint.
    EXPECT_EQ(SetpointFrames(from), std::vector<std::string>{"#01E01 030.0C"});
    EXPECT_EQ(programState.monitorState.load(), 2);
    EXPECT_EQ(Ask(c, "PROG:STAT?;STEP?;:STAT:OPER:COND?").at(0), "RUNNING;2;19")
        << "running, program running, link up";

    EXPECT_EQ(Ask(c, "PROG:PAUS;STAT?;STEP?").at(0), "PAUSED;2");
    EXPECT_EQ(Ask(c, "STAT:OPER:COND?").at(0), "19") << "a paused program is still under way";
    EXPECT_EQ(Ask(c, "PROG:CONT;STAT?").at(0), "RUNNING");
    EXPECT_EQ(Ask(c, "PROG:ABOR;STAT?;STEP?;:SYST:ERR?").at(0), "ABORTED;0;0,\"No error\"");
    ASSERT_TRUE(RunLoopUntil([] { return !MonitorWorkerAlive() && !ProgramRunGoing(); }, 10.0));
    EXPECT_EQ(Ask(c, "STAT:OPER:COND?").at(0), "16");
    // The block stays where the program had it: nothing more was sent.
    EXPECT_EQ(SetpointFrames(from), std::vector<std::string>{"#01E01 030.0C"});

    for (const char* line :
         {": program two-steps loaded (Two steps, 4 steps)", ": program run: two-steps",
          "Program started: Two steps, 4 steps", ": program pause", "Program paused at step 2 of 4",
          ": program continue", "Program resumed at step 2 of 4", ": program abort",
          "Program aborted at step 2 of 4: by the operator"})
        EXPECT_EQ(HistoryLinesWith(line), 1) << line;
}

struct LoadCase {
    const char* name;
    const char* error;  // the start of the error-queue entry
    const char* says;   // a part of its text
};

TEST_F(RemoteProgram, OnlyABareNameOfTheProgramsFolderLoadsAndABadFileSaysWhy)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    Ask(c, "PROG:LOAD 'two-steps';*OPC?");
    const LoadCase cases[] = {
        {"../outside", "-224,", "without a path"},
        {"../programs/two-steps", "-224,", "without a path"},
        {"/etc/passwd", "-224,", "without a path"},
        {"sub/two-steps", "-224,", "without a path"},
        {"sub\\two-steps", "-224,", "without a path"},
        {".two-steps", "-224,", "without a path"},
        {"two..steps", "-224,", "without a path"},
        {"", "-224,", "without a path"},
        {"missing", "-256,", "missing.rxprog.json"},
        {"not-json", "-285,", "not-json.rxprog.json was not loaded: line 2"},
        {"too-hot", "-285,",
         "too-hot.rxprog.json was not loaded: line 7: Step 1 (step): the target 130.0 C is above "
         "the highest setpoint, 125.0 C.\""},
    };
    for (const LoadCase& k : cases) {
        SCOPED_TRACE(k.name);
        Ask(c, std::string("PROG:LOAD '") + k.name + "'", 0, 0.0);
        const std::string error = NextError(c);
        EXPECT_EQ(error.substr(0, 5), k.error) << error;
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
        EXPECT_EQ(error.find(dir_.path()), std::string::npos) << "no path of this machine";
        // What was loaded before stays loaded.
        EXPECT_EQ(Ask(c, "PROG:NAME?").at(0), "\"two-steps\"");
    }
    // The file's whole name does as well as its bare one.
    EXPECT_EQ(Ask(c, "PROG:LOAD 'too-hot';:PROG:LOAD 'two-steps.rxprog.json';NAME?;:SYST:ERR?")
                  .at(0)
                  .substr(0, 17),
              "\"two-steps\";-285,");
    EXPECT_EQ(HistoryLinesWith(": program two-steps loaded"), 2);
    EXPECT_EQ(HistoryLinesWith("not loaded"), 0) << "a refused load changes nothing";
}

TEST_F(RemoteProgram, WhileAProgramRunsItOwnsTheSetpointAndAClientsIsRefused)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    RunTwoSteps(c);
    const size_t from = sim->Frames().size();
    for (const char* change : {"SOUR:TEMP 40", "SOUR:TEMP MAX", "INIT", "UNIT:TEMP FAR"}) {
        Ask(c, change, 0, 0.0);
        const std::string error = NextError(c);
        EXPECT_EQ(error.substr(0, 5), "-221,") << change << ": " << error;
        EXPECT_NE(error.find("program"), std::string::npos) << error;
    }
    EXPECT_EQ(Ask(c, "SOUR:TEMP?").at(0), "30") << "nothing queued";
    // Readings come and go; the block never hears of the client's values.
    const size_t pvs = static_cast<size_t>(sim->CountFrames("#01R00"));
    ASSERT_TRUE(RunLoopUntil(
        [&] { return static_cast<size_t>(sim->CountFrames("#01R00")) >= pvs + 2; }, 10.0));
    EXPECT_TRUE(SetpointFrames(from).empty());
    EXPECT_EQ(Ask(c, "PROG:STAT?;:UNIT:TEMP?").at(0), "RUNNING;CEL");
    EXPECT_EQ(HistoryLinesWith(": setpoint 40"), 0);
}

TEST_F(RemoteProgram, ResetAbortsARunningProgramAndItsRun)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    RunTwoSteps(c);
    const size_t from = sim->Frames().size();
    EXPECT_EQ(Ask(c, "*RST;:PROG:STAT?;:SYST:ERR?").at(0), "ABORTED;0,\"No error\"");
    ASSERT_TRUE(RunLoopUntil([] { return !MonitorWorkerAlive() && !ProgramRunGoing(); }, 10.0));
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_TRUE(SetpointFrames(from).empty()) << "a reset changes no setpoint";
    EXPECT_EQ(HistoryLinesWith("Program aborted at step 2 of 4"), 1);
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
}

TEST_F(RemoteProgram, RunPauseAndContinueAreRefusedWhenTheyCannotApply)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    const auto error = [&](const std::string& line) {
        Ask(c, line, 0, 0.0);
        return NextError(c);
    };
    EXPECT_EQ(error("PROG:RUN"), "-221,\"Settings conflict;no program loaded\"");
    EXPECT_EQ(error("PROG:PAUS"), "-221,\"Settings conflict;no program is running\"");
    EXPECT_EQ(error("PROG:CONT"), "-221,\"Settings conflict;no program is running\"");
    EXPECT_EQ(error("PROG:ABOR"), "0,\"No error\"") << "as ABORt outside a run";
    Ask(c, "PROG:LOAD 'two-steps';:INIT;*OPC?");
    ASSERT_EQ(programState.monitorState.load(), 2);
    EXPECT_EQ(error("PROG:RUN"), "-221,\"Settings conflict;a monitoring run is going\"");
    Ask(c, "ABOR;*OPC?");
    ASSERT_TRUE(RunLoopUntil([] { return !MonitorWorkerAlive(); }, 10.0));
    RunTwoSteps(c);
    EXPECT_EQ(error("PROG:RUN").substr(0, 5), "-284,");
    EXPECT_EQ(error("PROG:CONT"), "0,\"No error\"") << "running already";
    EXPECT_EQ(HistoryLinesWith(": program continue"), 0);
}

TEST_F(RemoteProgram, ReadOnlyClientsAndClientsWithoutControlMayOnlyAsk)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient reader(port());
    for (const char* change : {"PROG:LOAD 'two-steps'", "PROG:RUN", "PROG:PAUS", "PROG:ABOR"}) {
        Ask(reader, change, 0, 0.0);
        EXPECT_EQ(NextError(reader).substr(0, 5), "-203,") << change;
    }
    EXPECT_EQ(Ask(reader, "PROG:NAME?;STAT?;STEP?").at(0), "\"\";IDLE;0");

    Listen(REMOTE_FULL);
    TcpClient holder(port());
    TcpClient other(port());
    RunTwoSteps(holder);
    for (const char* change : {"PROG:LOAD 'two-steps'", "PROG:PAUS", "PROG:ABOR", "*RST"}) {
        Ask(other, change, 0, 0.0);
        EXPECT_EQ(NextError(other).substr(0, 5), "-221,") << change;
    }
    EXPECT_EQ(Ask(other, "PROG:STAT?;STEP?").at(0), "RUNNING;2");
}

TEST_F(RemoteProgram, TheStatusBitsAndTheMetricsFollowTheProgramAndTheAlarms)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    EXPECT_EQ(Scraped("rx7300_program_step"), "0");
    EXPECT_EQ(Scraped("rx7300_alarm"), "0");
    // The process value the simulator holds (23.4) is above this limit: an
    // alarm from the run's first reading on.
    AlarmSettings alarms;
    alarms.highOn = true;
    alarms.highC = 20.0f;
    SetAlarmSettings(alarms);
    RunTwoSteps(c);
    EXPECT_EQ(Scraped("rx7300_program_step"), "2");
    EXPECT_EQ(Scraped("rx7300_alarm"), "1");
    EXPECT_EQ(Ask(c, "STAT:OPER:COND?").at(0), "27") << "running, program running, alarm, link up";
    Ask(c, "PROG:ABOR;*OPC?");
    ASSERT_TRUE(RunLoopUntil([] { return !MonitorWorkerAlive() && !ProgramRunGoing(); }, 10.0));
    EXPECT_EQ(Scraped("rx7300_program_step"), "0");
    EXPECT_EQ(Scraped("rx7300_alarm"), "0") << "an alarm ends with the run that judged it";
    EXPECT_EQ(Ask(c, "STAT:OPER:COND?").at(0), "16");
}

}  // namespace
}  // namespace remotetest
