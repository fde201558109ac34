// The program killed with SIGKILL in the middle of its saves: the history
// file and the settings store are each either the previous file or the new
// one, whole, and a restart reads the right one.
#include "tests/common/fixtures.h"
#include "tests/reliability/driver_paths.h"

#include "app/registry_settings.h"
#include "history/Histbuf.h"
#include "platform/registry/settings_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Start-up runs through the 5.5 s intro before the main window (and with it
// the history) exists; the driver presses Quit after that.
constexpr int QUIT_AFTER_MS = 5500;
constexpr int START_LIMIT_MS = 60000;

// Names in the directory that none of `known` is.
std::vector<std::string> OtherFiles(const testutil::TempDir& dir,
                                    const std::set<std::string>& known)
{
    std::vector<std::string> other;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (known.count(name) == 0)
            other.push_back(name);
    }
    return other;
}

// The history of an earlier run, as the event log wrote it.
std::string EarlierHistory()
{
    std::string text;
    for (int i = 0; i < 40; ++i) {
        const HistStamp stamp{3, 14, 9, i};
        text +=
            BuildHistLine(HIST_INFO, "earlier run, line " + std::to_string(i), 0, &stamp) + "\n";
    }
    return text;
}

// A store kept by hand: the short numbers are not the form the program
// writes, so every rewrite of a value shows in the bytes (the comment stays).
// COM7 leads nowhere, so start-up cannot reach a controller and goes on at
// once.
std::string EarlierStore(const testutil::TempDir& dir)
{
    return "# kept by hand\n"
           "[SOFTWARE\\Vantor\\RX7300 Programmer]\n"
           "\"COM\" = dword:7\n"
           "\"LOGTF\" = dword:0\n"
           "\"CHRTT\" = dword:A\n"
           "\"HIST\" = dword:0\n"
           "\"INTRO\" = dword:0\n"
           "\"MAXIMIZE\" = dword:0\n"
           "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n"
           "\"COM7\"=\"" +
           dir.file("no-such-port") + "\"\n";
}

const std::map<std::string, unsigned> earlierValues{
    {"COM", 7}, {"LOGTF", 0}, {"CHRTT", 10}, {"HIST", 0}, {"INTRO", 0}, {"MAXIMIZE", 0},
};

// The six values of the program's key in a store's text, and whether the
// port map survived; empty when the key is missing.
std::map<std::string, unsigned> StoreValues(const std::string& text, std::string* com7 = nullptr)
{
    const rtsvc::SettingsModel model = rtsvc::ParseSettings(text);
    std::map<std::string, unsigned> values;
    if (const rtsvc::SettingKey* key = rtsvc::FindKey(model, REGISTRY_KEY))
        for (const rtsvc::SettingValue& v : key->values)
            if (v.type == rtsvc::SettingType::Number)
                values[v.name] = v.number;
    if (com7 != nullptr) {
        com7->clear();
        if (const rtsvc::SettingKey* ports =
                rtsvc::FindKey(model, std::string(REGISTRY_KEY) + "\\Ports"))
            if (const rtsvc::SettingValue* v = rtsvc::FindValue(*ports, "COM7"))
                *com7 = v->text;
    }
    return values;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

std::unique_ptr<QProcess> Start(const testutil::TempDir& dir,
                                const std::map<QString, QString>& extra)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("RX7300_DATA_DIR", share);
    env.insert("RX7300_SETTINGS_FILE", QString::fromStdString(dir.file("settings.ini")));
    env.insert("RX7300_QUIT_AFTER_MS", QString::number(QUIT_AFTER_MS));
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(QString::fromStdString(dir.path()));
    p->start(killDriver, {});
    return p;
}

// Waits for a line on the child's standard output that starts with prefix
// and returns it; empty when the child ended or the time ran out first.
std::string WaitForLine(QProcess& p, const std::string& prefix, int limitMs, std::string& seen)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        seen += p.readAllStandardOutput().toStdString();
        for (const std::string& line : testutil::SplitLines(seen))
            if (line.rfind(prefix, 0) == 0 && seen.find(line + "\n") != std::string::npos)
                return line;
        if (p.state() == QProcess::NotRunning)
            return {};
        p.waitForReadyRead(50);
    }
    return {};
}

void Kill(QProcess& p)
{
    p.kill();  // SIGKILL
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
}

struct StopCase {
    const char* file;  // the file about to be replaced when the kill comes
    int occurrence;    // the n-th replace of that file in the quit sequence
};

// The quit sequence saves the six settings (one replace of the store each)
// and then the history (one replace). The program is stopped between a
// finished temporary file and its rename and killed there.
TEST(KillDuringSave, LeavesTheEarlierFileOrTheNewOneWholeAndARestartReadsIt)
{
    const StopCase cases[] = {{"settings.ini", 1}, {"settings.ini", 6}, {"hist.dat", 1}};
    struct Run {
        StopCase c;
        std::unique_ptr<testutil::TempDir> dir;
        std::unique_ptr<QProcess> process;
        std::string stoppedAt;
        std::vector<std::string> leftBehind;
    };
    std::vector<Run> runs;
    const std::string earlierHistory = EarlierHistory();
    // The three runs go side by side: most of each is the intro's wait.
    for (const StopCase& c : cases) {
        Run r{c, std::make_unique<testutil::TempDir>(), nullptr, {}, {}};
        testutil::WriteFileBytes(r.dir->file("hist.dat"), earlierHistory);
        testutil::WriteFileBytes(r.dir->file("settings.ini"), EarlierStore(*r.dir));
        r.process =
            Start(*r.dir, {{"RX7300_STOP_AT", QString("%1:%2").arg(c.file).arg(c.occurrence)}});
        runs.push_back(std::move(r));
    }
    for (Run& r : runs) {
        std::string out;
        r.stoppedAt = WaitForLine(*r.process, "STOPPED ", START_LIMIT_MS + QUIT_AFTER_MS, out);
        ASSERT_FALSE(r.stoppedAt.empty()) << r.c.file << ":" << r.c.occurrence << " never reached\n"
                                          << out << r.process->readAllStandardError().toStdString();
        EXPECT_EQ(std::filesystem::path(r.stoppedAt.substr(8)).filename(), r.c.file) << r.stoppedAt;
        Kill(*r.process);
    }

    for (Run& r : runs) {
        SCOPED_TRACE(std::string(r.c.file) + ":" + std::to_string(r.c.occurrence));
        const std::string hist = testutil::ReadFileBytes(r.dir->file("hist.dat"));
        const std::string store = testutil::ReadFileBytes(r.dir->file("settings.ini"));
        std::string com7;
        const std::map<std::string, unsigned> values = StoreValues(store, &com7);
        const std::string storeName =
            std::string(r.c.file) == "settings.ini" && r.c.occurrence == 1 ? "earlier" : "new";

        // The history file is the earlier one byte for byte: the kill came
        // before (settings) or just before (history) its replacement.
        EXPECT_EQ(hist, earlierHistory);
        if (storeName == "earlier") {
            EXPECT_EQ(store, EarlierStore(*r.dir));
        } else {
            // Rewritten, whole, and still the owner's file.
            EXPECT_NE(store, EarlierStore(*r.dir));
            EXPECT_EQ(store.rfind("# kept by hand\n", 0), 0u) << store;
            EXPECT_EQ(values, earlierValues) << store;
            EXPECT_EQ(com7, r.dir->file("no-such-port")) << store;
        }
        // Left beside them at most: the finished temporary file of the
        // interrupted replace, under a name no start reads (and the lock
        // that keeps a second instance out of the folder).
        r.leftBehind =
            OtherFiles(*r.dir, {"hist.dat", "hist.dat.lock", "settings.ini", "no-such-port"});
        EXPECT_LE(r.leftBehind.size(), 1u);
        for (const std::string& name : r.leftBehind) {
            if (std::string(r.c.file) == "hist.dat") {
                EXPECT_EQ(name.rfind("hist.dat.", 0), 0u) << name;
                // The kill came after the whole new history was written.
                const std::vector<std::string> saved =
                    testutil::SplitLines(testutil::ReadFileBytes(r.dir->file(name)));
                EXPECT_GT(saved.size(), testutil::SplitLines(earlierHistory).size());
                EXPECT_EQ(CountContaining(saved, "Program started!"), 1);
            } else {
                EXPECT_EQ(name.rfind("settings.ini.", 0), 0u) << name;
            }
        }
    }

    // A restart with a normal quit in each directory: it reads the earlier
    // history (not the interrupted run's temporary file), adds its own run
    // and leaves no temporary file of its own behind.
    for (Run& r : runs)
        r.process = Start(*r.dir, {});
    for (Run& r : runs) {
        SCOPED_TRACE(std::string(r.c.file) + ":" + std::to_string(r.c.occurrence));
        ASSERT_TRUE(r.process->waitForFinished(START_LIMIT_MS + QUIT_AFTER_MS));
        EXPECT_EQ(r.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(r.process->exitCode(), 0);
        const std::string popups = r.process->readAllStandardError().toStdString();
        EXPECT_EQ(popups.find("Some program information could not be retrieved"), std::string::npos)
            << popups;

        const std::vector<std::string> earlier = testutil::SplitLines(earlierHistory);
        const std::vector<std::string> now =
            testutil::SplitLines(testutil::ReadFileBytes(r.dir->file("hist.dat")));
        ASSERT_GT(now.size(), earlier.size());
        EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), now.begin()));
        EXPECT_EQ(CountContaining(now, "Program started!"), 1);
        EXPECT_EQ(OtherFiles(*r.dir, {"hist.dat", "hist.dat.lock", "settings.ini", "no-such-port"}),
                  r.leftBehind);
        // The restart took its settings from the store (COM7), so it saved
        // the same values back.
        EXPECT_EQ(StoreValues(testutil::ReadFileBytes(r.dir->file("settings.ini"))), earlierValues);
    }
}

std::mt19937::result_type KillSeed()
{
    if (const char* s = std::getenv("RX_KILL_SEED"))
        return static_cast<std::mt19937::result_type>(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

// Bare saves of a 1001-line history, or writes of the settings store, one
// after another without pause; killed at random moments. Whatever the
// moment, the file is one of the two contents, whole, and the history
// loader reads exactly its lines.
TEST(KillDuringSave, AtRandomMomentsLeavesOneWholeVersion)
{
    const auto seed = KillSeed();
    std::printf("kill seed %lu (RX_KILL_SEED repeats it)\n", static_cast<unsigned long>(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(0, 60);
    constexpr int ROUNDS = 15;

    for (const char* what : {"history", "settings"}) {
        const bool history = std::string(what) == "history";
        const std::string target = history ? "hist.dat" : "settings.ini";
        int endedOn[2] = {0, 0};
        int leftovers = 0;
        for (int round = 0; round < ROUNDS; ++round) {
            SCOPED_TRACE(std::string(what) + " round " + std::to_string(round) + " seed " +
                         std::to_string(seed));
            testutil::TempDir dir;
            std::unique_ptr<QProcess> p = Start(dir, {{"RX7300_SAVE_LOOP", what}});
            std::string out;
            ASSERT_FALSE(WaitForLine(*p, "READY", START_LIMIT_MS, out).empty())
                << out << p->readAllStandardError().toStdString();
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
            Kill(*p);

            const std::string a = testutil::ReadFileBytes(dir.file(target + ".A"));
            const std::string b = testutil::ReadFileBytes(dir.file(target + ".B"));
            ASSERT_FALSE(a.empty());
            ASSERT_NE(a, b);
            const std::string now = testutil::ReadFileBytes(dir.file(target));
            ASSERT_TRUE(now == a || now == b) << target << " is torn: " << now.size() << " bytes";
            ++endedOn[now == a ? 0 : 1];
            if (history) {
                std::vector<std::string> loaded;
                std::vector<std::string> expected;
                ASSERT_EQ(ReadHistoryLines(dir.file(target), HIST_MAX_LINE, loaded), 0);
                ASSERT_EQ(ReadHistoryLines(dir.file(now == a ? "hist.dat.A" : "hist.dat.B"),
                                           HIST_MAX_LINE, expected),
                          0);
                EXPECT_EQ(loaded.size(), 1001u);
                EXPECT_EQ(loaded, expected);
            } else {
                const auto values = StoreValues(now);
                ASSERT_EQ(values.count("CHRTT"), 1u);
                EXPECT_TRUE(values.at("CHRTT") == 0xAAAA0001u || values.at("CHRTT") == 0xBBBB0002u);
            }
            for (const std::string& name :
                 OtherFiles(dir, {target, target + ".A", target + ".B"})) {
                ++leftovers;
                EXPECT_EQ(name.rfind(history ? "hist.dat." : "settings.ini.", 0), 0u) << name;
            }
        }
        std::printf("%s: ended on A %d, on B %d, temporary file left %d of %d\n", what, endedOn[0],
                    endedOn[1], leftovers, ROUNDS);
    }
}

}  // namespace
