// The whole program as a child process: start-up failure exits, and a normal
// start-up through the intro to the main window followed by the quit sequence.
#include "platform/utility.h"
#include "tests/common/fixtures.h"
#include "ui/launchexe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

namespace {

const QString driver = QStringLiteral(RX_BUILD_DIR "/tests/rx7300-quit-driver");
const QString share = QStringLiteral(RX_BUILD_DIR "/share");

struct RunResult {
    int exitCode = -999;
    QString popups;  // "POPUP title | text" lines in the order shown
    QString sounds;  // "SOUND file | flags" for each request to the sound service
};

RunResult RunProgram(const testutil::TempDir& dir, const QString& dataDir, int quitAfterMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("RX7300_DATA_DIR", dataDir);
    env.insert("RX7300_SETTINGS_FILE", QString::fromStdString(dir.file("settings.ini")));
    env.insert("RX7300_QUIT_AFTER_MS", QString::number(quitAfterMs));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(dir.path()));
    p.start(driver, {});
    EXPECT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(p.waitForFinished(quitAfterMs + 30000)) << "the program did not end";
    RunResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1000;
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
        if (line.startsWith("POPUP "))
            r.popups += line + "\n";
        else if (line.startsWith("SOUND "))
            r.sounds += line + "\n";
    return r;
}

QByteArray ReadFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A resource folder with only some of the panel files.
void MakeDataDir(const std::string& dir, bool withMain, bool withHistory)
{
    QDir().mkpath(QString::fromStdString(dir + "/ui"));
    QDir().mkpath(QString::fromStdString(dir + "/assets"));
    if (withMain)
        QFile::copy(share + "/ui/launchexe.uir", QString::fromStdString(dir + "/ui/launchexe.uir"));
    if (withHistory)
        QFile::copy(share + "/ui/history.uir", QString::fromStdString(dir + "/ui/history.uir"));
}

}  // namespace

TEST(Startup, MissingMainOrHistoryPanelExitsMinusOneShowingNothing)
{
    struct Case {
        bool main, history;
    };
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        testutil::TempDir dir;
        MakeDataDir(dir.file("share"), c.main, c.history);
        const RunResult r = RunProgram(dir, QString::fromStdString(dir.file("share")), 60000);
        EXPECT_EQ(r.exitCode, 255) << "main " << c.main << " history " << c.history;  // -1
        EXPECT_TRUE(r.popups.isEmpty()) << r.popups.toStdString();
        EXPECT_TRUE(ReadFile(dir.file("hist.dat")).isEmpty());
    }
}

TEST(Startup, RunsThroughTheIntroAndQuitsInOrderWithExitZero)
{
    testutil::TempDir dir;
    // COM1 maps to a device that does not exist, so the controller cannot
    // be read; the program must still reach its main window and quit.
    QFile store(QString::fromStdString(dir.file("settings.ini")));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(
        "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n\"COM1\"=\"/nonexistent/rx7300-port\"\n");
    store.close();

    const RunResult r = RunProgram(dir, share, 8000);
    EXPECT_EQ(r.exitCode, 0);

    // Shown in this order: the settings warning (before the intro), then the
    // port and controller problems once the main window is built.
    const QString popups = r.popups;
    const int warn = popups.indexOf("Some program information could not be retrieved");
    const int port = popups.indexOf("Could not open the selected COM port.");
    const int params = popups.indexOf("Could not retrieve some or all of the parameters.");
    EXPECT_GE(warn, 0) << popups.toStdString();
    EXPECT_GT(port, warn) << popups.toStdString();
    EXPECT_GT(params, port) << popups.toStdString();

    // Quit saved the history: the warning stands before "Program started!".
    const QByteArray hist = ReadFile(dir.file("hist.dat"));
    const int warnLine = hist.indexOf("Defaults will be used.");
    const int started = hist.indexOf("Program started!");
    EXPECT_GE(warnLine, 0);
    EXPECT_GT(started, warnLine);

    // Quit wrote all six settings, and kept the port map.
    const QByteArray settings = ReadFile(dir.file("settings.ini"));
    for (const char* name :
         {"\"COM\"", "\"LOGTF\"", "\"CHRTT\"", "\"HIST\"", "\"INTRO\"", "\"MAXIMIZE\""})
        EXPECT_TRUE(settings.contains(name)) << name << "\n" << settings.toStdString();
    EXPECT_TRUE(settings.contains("/nonexistent/rx7300-port"));
}

// The start-up sound plays with the intro only, and only when the sound is
// on: once, asynchronously, with no default sound when the file is missing.
TEST(Startup, GetReadySoundComesWithTheIntroWhenSoundIsOn)
{
    struct Case {
        int sound;
        bool intro;
        bool plays;
    };
    const QString played =
        QStringLiteral("SOUND Get Ready.wav | %1\n").arg(SND_ASYNC | SND_NODEFAULT);
    for (Case c : {Case{1, true, true}, Case{0, true, false}, Case{1, false, false},
                   Case{0, false, false}}) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << " intro " << c.intro);
        testutil::TempDir dir;
        testutil::WriteFileBytes(dir.file("settings.ini"),
                                 "[SOFTWARE\\Vantor\\RX7300 Programmer]\n"
                                 "\"COM\"=dword:00000001\n\"LOGTF\"=dword:00000000\n"
                                 "\"CHRTT\"=dword:00000001\n\"HIST\"=dword:00000000\n"
                                 "\"INTRO\"=dword:0000000" +
                                     std::to_string(c.sound) +
                                     "\n"
                                     "\"MAXIMIZE\"=dword:00000000\n"
                                     "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n"
                                     "\"COM1\"=\"/nonexistent/rx7300-port\"\n");
        // The shipped resources, without the intro panel when there is to be
        // no intro.
        const std::string data = dir.file("share");
        MakeDataDir(data, false, true);
        QDir().rmdir(QString::fromStdString(data + "/assets"));
        ASSERT_TRUE(QFile::link(share + "/assets", QString::fromStdString(data + "/assets")));
        QJsonObject panels =
            QJsonDocument::fromJson(ReadFile((share + "/ui/launchexe.uir").toStdString())).object();
        if (!c.intro) {
            QJsonArray kept;
            for (const auto& p : panels["panels"].toArray())
                if (p.toObject()["number"].toInt() != INTRO)
                    kept.append(p);
            panels["panels"] = kept;
        }
        testutil::WriteFileBytes(data + "/ui/launchexe.uir",
                                 QJsonDocument(panels).toJson().toStdString());

        const RunResult r = RunProgram(dir, QString::fromStdString(data), 1500);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.sounds.toStdString(), c.plays ? played.toStdString() : "");
    }
}
