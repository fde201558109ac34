// The whole program with a hist.dat that is no regular file: a FIFO (which
// once held start-up for ever) and a link to /dev/zero (which once spun a
// core and never showed the main window). The program starts, quits with
// exit code 0, says once that the history file could not be read, and
// leaves it as it was.
#include "tests/common/fixtures.h"
#include "tests/reliability/driver_paths.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The intro alone lasts 5.5 s; a loaded machine may need much longer.
constexpr int RUN_LIMIT_MS = 90000;

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(SpecialHistoryFile, StartsQuitsReportsOnceAndLeavesItAlone)
{
    struct Run {
        const char* what;
        std::unique_ptr<testutil::TempDir> dir;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Run> runs;
    for (const char* what : {"fifo", "/dev/zero"}) {
        Run r{what, std::make_unique<testutil::TempDir>(), std::make_unique<QProcess>()};
        const std::string hist = r.dir->file("hist.dat");
        if (std::string(what) == "fifo")
            ASSERT_EQ(::mkfifo(hist.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", hist);
        // COM1 leads nowhere: start-up cannot reach a controller and goes on.
        testutil::WriteFileBytes(r.dir->file("settings.ini"),
                                 "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n\"COM1\"=\"" +
                                     r.dir->file("no-such-port") + "\"\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RX7300_DATA_DIR", share);
        env.insert("RX7300_SETTINGS_FILE", QString::fromStdString(r.dir->file("settings.ini")));
        env.insert("RX7300_QUIT_AFTER_MS", "5500");
        r.process->setProcessEnvironment(env);
        r.process->setWorkingDirectory(QString::fromStdString(r.dir->path()));
        r.process->start(killDriver, {});
        runs.push_back(std::move(r));
    }
    for (Run& r : runs) {
        SCOPED_TRACE(r.what);
        const bool ended = r.process->waitForFinished(RUN_LIMIT_MS);
        if (!ended) {
            r.process->kill();
            r.process->waitForFinished(10000);
        }
        ASSERT_TRUE(ended) << "the program never reached its quit";
        EXPECT_EQ(r.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(r.process->exitCode(), 0);

        const std::string popups = r.process->readAllStandardError().toStdString();
        EXPECT_EQ(
            Count(
                popups,
                "POPUP ERROR | Not a regular file. The history file hist.dat could not be read at "
                "start-up and was left as it is; this session's history was not saved."),
            1)
            << popups;

        const std::string hist = r.dir->file("hist.dat");
        if (std::string(r.what) == "fifo") {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(hist)));
        } else {
            EXPECT_TRUE(fs::is_symlink(hist));
            EXPECT_EQ(fs::read_symlink(hist), "/dev/zero");
        }
        // Nothing else was made beside it: no temporary or replacement file.
        // The instance lock stays, as lock files do: removing it at exit
        // would let two later instances each lock a file of their own.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(r.dir->path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"hist.dat", "hist.dat.lock", "settings.ini"}));
    }
}

}  // namespace
