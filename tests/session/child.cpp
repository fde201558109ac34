/*
 * Starts the program or a test driver as a child process in a temporary folder and lets a test
 * steer and observe it from outside. A test writes a settings store, takes the environment that
 * points to it and constructs a Child, then waits for an announced line before sending lines or
 * signals. Output already read is kept in the object, since the process hands over each byte once.
 * The exit code has meaning only after the child has ended.
 */
#include "tests/session/child.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <csignal>

namespace sessiontest {

const QString quitDriver = QStringLiteral(RX_BUILD_DIR "/tests/rx7300-quit-driver");
const QString killDriver = QStringLiteral(RX_BUILD_DIR "/tests/rx7300-kill-driver");
const QString program = QStringLiteral(RX_BUILD_DIR "/app/rx7300-programmer");

// Callers may insert over these values before starting the child; the lost-display test replaces
// the offscreen platform with xcb this way.
QProcessEnvironment BaseEnvironment(const testutil::TempDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("RX7300_DATA_DIR", RX_BUILD_DIR "/share");
    env.insert("RX7300_SETTINGS_FILE", QString::fromStdString(dir.file("settings.ini")));
    env.insert("RX7300_QUIT_AFTER_MS", "-1");
    env.insert("RX7300_ANNOUNCE", "1");
    // A run writes its data file: into the test's folder, never the user's.
    env.insert("RX7300_RUNS_DIR", QString::fromStdString(dir.file("runs")));
    return env;
}

void WriteStore(const testutil::TempDir& dir, const std::string& device)
{
    testutil::WriteFileBytes(dir.file("settings.ini"),
                             "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n\"COM1\"=\"" + device +
                                 "\"\n");
}

Child::Child(const QString& exe, const testutil::TempDir& dir, const QProcessEnvironment& env)
{
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(QString::fromStdString(dir.path()));
    process_.start(exe, {});
    process_.waitForStarted(10000);
}

// Declared after its folder, a Child is destroyed first, so the process is gone before the folder
// is.
Child::~Child()
{
    if (Running()) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

// The match is against whole lines of everything received so far, so a line that arrived before
// the call still counts. It gives up when the time is over or the child has ended.
bool Child::WaitForLine(const QString& line, int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        if (out_.split('\n').contains(line))
            return true;
        const qint64 left = ms - clock.elapsed();
        if (left <= 0 || !Running())
            return false;
        // Waiting in slices of at most 200 ms lets the loop look again at the clock and the
        // child's state.
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 200)));
    }
}

void Child::Send(const QString& line)
{
    process_.write((line + "\n").toUtf8());
    process_.waitForBytesWritten(5000);
}

// Call this only while the child runs: afterwards processId() is 0, and kill() with 0 signals the
// caller's own process group.
void Child::Signal(int sig) { ::kill(static_cast<pid_t>(process_.processId()), sig); }

bool Child::WaitForEnd(int ms) { return process_.waitForFinished(ms); }

int Child::ExitCode() const
{
    // -1000 lies outside the range 0 to 255 of real exit codes; a program ending with -1 shows up
    // as 255.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1000;
}

QString Child::Errors()
{
    err_ += QString::fromUtf8(process_.readAllStandardError());
    return err_;
}

QString Child::Popups()
{
    QString popups;
    for (const QString& line : Errors().split('\n'))
        if (line.startsWith("POPUP "))
            popups += line + "\n";
    return popups;
}

void WriteFullStore(const testutil::TempDir& dir, const std::string& device, bool showHistory)
{
    // The HIST number is written with seven digits and showHistory supplies the eighth, giving
    // 00000001 or 00000000.
    testutil::WriteFileBytes(dir.file("settings.ini"),
                             std::string("[SOFTWARE\\Vantor\\RX7300 Programmer]\n"
                                         "\"COM\"=dword:00000001\n\"LOGTF\"=dword:00000000\n"
                                         "\"CHRTT\"=dword:0000000a\n\"HIST\"=dword:0000000") +
                                 (showHistory ? "1" : "0") +
                                 "\n\"INTRO\"=dword:00000000\n\"MAXIMIZE\"=dword:00000000\n"
                                 "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n"
                                 "\"COM1\"=\"" +
                                 device + "\"\n");
}

QByteArray FileBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names are searched with their quotes, so "COM1" from the Ports section does not pass for
// "COM".
bool HoldsSixValues(const QByteArray& store)
{
    for (const char* name :
         {"\"COM\"", "\"LOGTF\"", "\"CHRTT\"", "\"HIST\"", "\"INTRO\"", "\"MAXIMIZE\""})
        if (!store.contains(name))
            return false;
    return true;
}

}  // namespace sessiontest
