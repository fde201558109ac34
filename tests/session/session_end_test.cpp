// The session ends under the program: SIGTERM (a logout, kill), SIGHUP (the
// terminal goes), SIGINT (Ctrl+C) and the session manager's order run the
// quit the Quit button runs, with everything saved; a second signal during
// that quit ends the program at once. When the X display goes away, Qt ends
// the program at once; what the quit would have saved is saved first.
#include "tests/session/child.h"

#include "tests/common/sim_fixture.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <csignal>

namespace sessiontest {
namespace {

struct SignalCase {
    int sig;
    const char* name;
};

TEST(Signals, EachRunsTheOrderlyQuitAndSavesEverything)
{
    for (const SignalCase c : {SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                               SignalCase{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        WriteStore(dir, dir.file("no-such-port"));
        Child child(quitDriver, dir, BaseEnvironment(dir));
        ASSERT_TRUE(child.WaitForLine("READY", START_MS)) << child.Errors().toStdString();
        child.Signal(c.sig);
        ASSERT_TRUE(child.WaitForEnd(END_MS)) << "the program did not end";
        EXPECT_EQ(child.ExitCode(), 0) << child.Errors().toStdString();
        const QByteArray hist = FileBytes(dir.file("hist.dat"));
        EXPECT_TRUE(hist.contains("Program started!")) << hist.toStdString();
        EXPECT_TRUE(hist.contains("Defaults will be used.")) << "the session's earlier lines too";
        EXPECT_TRUE(HoldsSixValues(FileBytes(dir.file("settings.ini"))));
    }
}

// An end from outside never asks whether to end the run (nobody may be
// there to answer); a quit by the operator does.
TEST(Signals, DuringARunTheRunEndsFirstAndItsLinesAreSaved)
{
    struct EndCase {
        const char* name;
        int sig;  // 0: the line below to the driver
        const char* line;
    };
    for (const EndCase c :
         {EndCase{"SIGTERM", SIGTERM, ""}, EndCase{"SIGHUP", SIGHUP, ""},
          EndCase{"SIGINT", SIGINT, ""}, EndCase{"the session manager", 0, "sessiondie"}}) {
        SCOPED_TRACE(c.name);
        linktest::SimController sim({"--tau", "0", "--noise", "0"});
        ASSERT_TRUE(sim.started());
        testutil::TempDir dir;
        WriteStore(dir, sim.stablePath());
        QProcessEnvironment env = BaseEnvironment(dir);
        env.insert("RX7300_GO_WHEN_READY", "1");
        Child child(quitDriver, dir, env);
        ASSERT_TRUE(child.WaitForLine("RUNNING", START_MS)) << child.Errors().toStdString();
        if (c.sig != 0)
            child.Signal(c.sig);
        else
            child.Send(c.line);
        ASSERT_TRUE(child.WaitForEnd(END_MS));
        EXPECT_EQ(child.ExitCode(), 0) << child.Errors().toStdString();
        const QByteArray hist = FileBytes(dir.file("hist.dat"));
        const qsizetype started = hist.indexOf("Monitoring started");
        const qsizetype stopped = hist.indexOf("Monitoring stopped!");
        EXPECT_GE(started, 0) << hist.toStdString();
        EXPECT_GT(stopped, started) << hist.toStdString();
        EXPECT_FALSE(hist.contains("Could not retrieve")) << "ending the run is no failure";
        EXPECT_TRUE(HoldsSixValues(FileBytes(dir.file("settings.ini"))));
        EXPECT_FALSE(child.Popups().contains("POPUP ERROR")) << child.Popups().toStdString();
        EXPECT_FALSE(child.Popups().contains("POPUP Quit during a run"))
            << child.Popups().toStdString();
    }
}

// Popups that nobody will answer (the operator has left) do not hold the
// quit up: the one open when the signal comes and the ones after it are
// answered, and the quit waits until the callback they were in has ended.
TEST(Signals, APopupOpenWhenTheSignalComesIsAnsweredAndTheQuitRuns)
{
    testutil::TempDir dir;
    WriteFullStore(dir, dir.file("no-such-port"));
    QProcessEnvironment env = BaseEnvironment(dir);
    env.insert("RX7300_REAL_POPUPS", "1");
    Child child(quitDriver, dir, env);
    // The history is loaded just before the port is opened; opening it fails
    // and its popup waits, in the middle of building the main window.
    ASSERT_TRUE(child.WaitForLine("READY", START_MS)) << child.Errors().toStdString();
    child.Signal(SIGTERM);
    ASSERT_TRUE(child.WaitForEnd(END_MS)) << "an unanswered popup held the quit";
    EXPECT_EQ(child.ExitCode(), 0) << child.Errors().toStdString();
    EXPECT_TRUE(child.Errors().contains(
        "popup answered at quit: ERROR: Could not open the selected COM port."))
        << child.Errors().toStdString();
    const QByteArray hist = FileBytes(dir.file("hist.dat"));
    EXPECT_TRUE(hist.contains("Program started!")) << hist.toStdString();
    EXPECT_TRUE(HoldsSixValues(FileBytes(dir.file("settings.ini"))));
}

TEST(Signals, ASecondSignalDuringTheQuitEndsTheProgramAtOnce)
{
    testutil::TempDir dir;
    const std::string earlier = "earlier line\n";
    testutil::WriteFileBytes(dir.file("hist.dat"), earlier);
    WriteStore(dir, dir.file("no-such-port"));
    QProcessEnvironment env = BaseEnvironment(dir);
    // The quit stops just before hist.dat is replaced and waits there.
    env.insert("RX7300_STOP_AT", "hist.dat:1");
    Child child(killDriver, dir, env);
    ASSERT_TRUE(child.WaitForLine("READY", START_MS)) << child.Errors().toStdString();
    child.Signal(SIGTERM);
    ASSERT_TRUE(child.WaitForLine("STOPPED hist.dat", END_MS))
        << "the first signal did not run the quit\n"
        << child.Errors().toStdString();
    child.Signal(SIGTERM);
    ASSERT_TRUE(child.WaitForEnd(END_MS)) << "the second signal did not end the program";
    EXPECT_TRUE(child.EndedBySignal());
    EXPECT_EQ(testutil::ReadFileBytes(dir.file("hist.dat")), earlier);
}

// Qt's session management turns the session manager's "die" into a Quit
// event for the application object.
TEST(SessionManager, ItsOrderToEndRunsTheOrderlyQuit)
{
    testutil::TempDir dir;
    // The history viewer shown too: Qt would ask each window to close.
    WriteFullStore(dir, dir.file("no-such-port"), true);
    Child child(quitDriver, dir, BaseEnvironment(dir));
    ASSERT_TRUE(child.WaitForLine("READY", START_MS)) << child.Errors().toStdString();
    child.Send("sessiondie");
    ASSERT_TRUE(child.WaitForEnd(END_MS)) << "the program did not end";
    EXPECT_EQ(child.ExitCode(), 0) << child.Errors().toStdString();
    EXPECT_TRUE(FileBytes(dir.file("hist.dat")).contains("Program started!"));
}

TEST(DisplayLost, TheHistoryAndTheSettingsAreSaved)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    ASSERT_FALSE(xvfb.isEmpty()) << "Xvfb is needed (scripts/deps.sh installs it)";
    QProcess server;
    // -displayfd 1: the server picks a free display and writes its number.
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    ASSERT_TRUE(server.waitForStarted(10000));
    QString number;
    for (int i = 0; i < 150 && !number.contains('\n'); ++i) {
        server.waitForReadyRead(200);
        number += QString::fromUtf8(server.readAllStandardOutput());
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start";

    testutil::TempDir dir;
    WriteStore(dir, dir.file("no-such-port"));
    QProcessEnvironment env = BaseEnvironment(dir);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", ":" + number.trimmed());
    env.remove("WAYLAND_DISPLAY");
    env.remove("SESSION_MANAGER");
    Child child(quitDriver, dir, env);
    const bool ready = child.WaitForLine("READY", START_MS);
    if (!ready) {
        server.kill();
        server.waitForFinished(10000);
    }
    ASSERT_TRUE(ready) << child.Errors().toStdString();

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    ASSERT_TRUE(child.WaitForEnd(END_MS)) << "the program did not end with its display";
    EXPECT_EQ(child.ExitCode(), 1) << child.Errors().toStdString();
    const QByteArray hist = FileBytes(dir.file("hist.dat"));
    EXPECT_TRUE(hist.contains("Program started!")) << child.Errors().toStdString();
    EXPECT_TRUE(HoldsSixValues(FileBytes(dir.file("settings.ini"))));
}

}  // namespace
}  // namespace sessiontest
