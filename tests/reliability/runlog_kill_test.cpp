// The program killed with SIGKILL in the middle of a monitoring run against
// the simulated controller: the run's data file keeps its header and every
// reading line whole, but possibly the last. And a run file killed while it
// is written a thousand lines a second, long before its first sync: every
// line written before the kill is there.
#include "tests/common/fixtures.h"
#include "tests/common/sim_fixture.h"
#include "tests/reliability/driver_paths.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives the path only when the folder holds exactly one entry. The error_code overload turns a
// missing folder into an empty loop instead of an exception, so the caller can poll before the
// program has created anything. No entry, or two, both come back as an empty string.
std::string OnlyFile(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        files.push_back(entry.path().string());
    return files.size() == 1 ? files[0] : std::string();
}

// time,seconds,set value,process value,unit, each field as the program
// writes it.
bool WholeReading(const std::string& line)
{
    // getline yields no field after a trailing comma, so "t,10.0,150.0,23.4,C," splits into five
    // fields, not six. That is why the size check wants 5 and the last comma is tested separately:
    // a line cut right after the unit also has five fields. An empty line gives no fields, and the
    // size test fails before back() could touch it.
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        f.push_back(field);
    // Five fields and the empty step column's comma (a GO run has no step).
    if (f.size() != 5 || line.back() != ',' || f[0].size() != std::string("2026-12-15T16:20:05.123+00:00").size())
        return false;
    // The number must fill its field: from_chars stops at the first character it cannot use, so
    // "23.4x" parses but leaves end short of the field's end, and an empty field sets ec.
    for (int i = 1; i <= 3; ++i) {
        double v = 0.0;
        const std::string& t = f[static_cast<size_t>(i)];
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size())
            return false;
    }
    return f[4] == "C" || f[4] == "F";
}

TEST(RunLogKill, EveryLineButTheLastSurvives)
{
    std::mt19937 random{std::random_device{}()};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testutil::TempDir dir;
        linktest::SimController sim({"--tau", "20", "--noise", "0.2"});
        ASSERT_TRUE(sim.started());
        testutil::WriteFileBytes(dir.file("settings.ini"),
                                 "[SOFTWARE\\Vantor\\RX7300 Programmer]\n"
                                 "\"COM\" = dword:00000001\n\"LOGTF\" = dword:00000000\n"
                                 "\"CHRTT\" = dword:00000001\n\"HIST\" = dword:00000000\n"
                                 "\"INTRO\" = dword:00000000\n\"MAXIMIZE\" = dword:00000000\n"
                                 "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n"
                                 "\"COM1\"=\"" +
                                     sim.stablePath() + "\"\n");
        const std::string runs = dir.file("runs");

        // Declared after the folder and the simulator, so it is destroyed before them: when an
        // ASSERT leaves the round early, QProcess's destructor kills the child while both still
        // exist.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RX7300_DATA_DIR", share);
        env.insert("RX7300_SETTINGS_FILE", QString::fromStdString(dir.file("settings.ini")));
        env.insert("RX7300_RUNS_DIR", QString::fromStdString(runs));
        env.insert("RX7300_QUIT_AFTER_MS", "-1");
        env.insert("RX7300_PRESS_GO", "1");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir.path()));
        p.start(killDriver, {});
        ASSERT_TRUE(p.waitForStarted(10000));

        // Some readings in, then the kill at a moment of chance within a
        // cycle.
        const int wanted = 2 + 4 + round;
        QElapsedTimer clock;
        clock.start();
        std::string file;
        // Ends on enough lines (two header lines and four readings in round 0, one more in each
        // later round), on the program's own exit, or after 90 s.
        while (clock.elapsed() < 90000 && p.state() == QProcess::Running) {
            file = OnlyFile(runs);
            if (!file.empty() &&
                static_cast<int>(testutil::SplitLines(testutil::ReadFileBytes(file)).size()) >=
                    wanted)
                break;
            // Serves as the pause between looks, and returns early if the program exits.
            p.waitForFinished(100);
        }
        ASSERT_FALSE(file.empty())
            << "no run file; the program said: " << p.readAllStandardError().toStdString();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1100)(random)));
        p.kill();  // SIGKILL
        ASSERT_TRUE(p.waitForFinished(10000));
        // A process ended by a signal counts as a crash exit; one that had quit by itself just
        // before the kill would show a normal exit here.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

        const std::string text = testutil::ReadFileBytes(file);
        const std::vector<std::string> lines = testutil::SplitLines(text);
        ASSERT_GE(static_cast<int>(lines.size()), wanted);
        EXPECT_EQ(lines[0].rfind("# RX7300 run; controller: 6200-A1; port: COM1 (", 0), 0u)
            << lines[0];
        EXPECT_EQ(lines[1], "time,seconds,set_value,process_value,unit,step");
        const bool lastComplete = !text.empty() && text.back() == '\n';
        // Without a final newline the last line may be torn and is left out: of 8 lines, indexes 2
        // to 6 are checked.
        const size_t whole = lastComplete ? lines.size() : lines.size() - 1;
        for (size_t i = 2; i < whole; ++i)
            EXPECT_TRUE(WholeReading(lines[i])) << "line " << i << ": " << lines[i];
    }
}

}  // namespace

namespace {

// The set value of a reading line, -1 when there is none.
double SetValueOf(const std::string& line)
{
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        f.push_back(field);
    // from_chars leaves v alone when it fails, so -1 also stands for an unreadable field; it can't
    // match a reading number, as those start at 0.
    double v = -1.0;
    if (f.size() == 5)
        std::from_chars(f[2].data(), f[2].data() + f[2].size(), v);
    return v;
}

// The child reports its file as "FILE <path>" and its readings as "LINE <n>" on standard output.
// The highest number received before the kill is then held against the file.
TEST(RunLogKill, EveryLineWrittenBeforeTheKillIsInTheFile)
{
    std::mt19937 random{std::random_device{}()};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testutil::TempDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RX7300_SAVE_LOOP", "runlog");
        env.insert("RX7300_RUNS_DIR", QString::fromStdString(dir.file("runs")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir.path()));
        p.start(killDriver, {});
        ASSERT_TRUE(p.waitForStarted(10000));

        // Killed well within the first sync interval, at a moment of chance.
        std::string out;
        QElapsedTimer clock;
        clock.start();
        const int killAt = std::uniform_int_distribution<int>(200, 1500)(random);
        // Both conditions must be met before the kill: one reading reported and the chosen moment
        // passed. A slow start thus delays the kill instead of leaving nothing to check.
        while (clock.elapsed() < 30000 && p.state() == QProcess::Running &&
               (out.find("LINE ") == std::string::npos || clock.elapsed() < killAt)) {
            p.waitForReadyRead(10);
            out += p.readAllStandardOutput().toStdString();
        }
        p.kill();  // SIGKILL
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        // Collects reports still in the pipe when the child died; without them the last readings
        // would go unchecked.
        out += p.readAllStandardOutput().toStdString();

        std::string file;
        int last = -1;
        // The last report wins. A number cut short by the kill is a prefix of the real one, so it
        // can only ask for fewer readings, not for one that was never written.
        for (const std::string& line : testutil::SplitLines(out)) {
            if (line.rfind("FILE ", 0) == 0)
                file = line.substr(5);
            else if (line.rfind("LINE ", 0) == 0)
                last = std::atoi(line.c_str() + 5);
        }
        ASSERT_FALSE(file.empty()) << out;
        ASSERT_GE(last, 0) << out;
        const std::vector<std::string> lines = testutil::SplitLines(testutil::ReadFileBytes(file));
        // Two header lines, then readings counted from 0: if last is 500, at least 503 lines are
        // needed and reading 500 is lines[502]. More are allowed, since a reading may be written
        // without its report getting out.
        ASSERT_GE(static_cast<int>(lines.size()), 2 + last + 1)
            << "readings 0 to " << last << " were written before the kill";
        EXPECT_EQ(lines[1], "time,seconds,set_value,process_value,unit,step");
        for (int n = 0; n <= last; ++n) {
            const std::string& line = lines[static_cast<size_t>(2 + n)];
            ASSERT_TRUE(WholeReading(line)) << "reading " << n << ": " << line;
            // Reading n carries n as its set value, so a lost, doubled or swapped line shows up at
            // the first index where the two differ.
            ASSERT_EQ(SetValueOf(line), n) << line;
        }
    }
}

}  // namespace
