// The whole program as a child process, driven from outside as a desktop
// session, a shell or a second copy of it would: signals, lines on its
// standard input, a display that goes away, a second instance beside it.
#pragma once

#include "tests/common/fixtures.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace sessiontest {

extern const QString quitDriver;
extern const QString killDriver;
extern const QString program;

// Generous bounds for a loaded machine (and the sanitizer builds).
constexpr int START_MS = 90000;
constexpr int END_MS = 60000;

// The environment of a run in `dir`: offscreen, its own settings store,
// no automatic quit, "READY"/"RUNNING" announced.
QProcessEnvironment BaseEnvironment(const testutil::TempDir& dir);

// A settings store that maps COM1 to `device` and holds nothing else, so
// the start-up warning shows and the quit writes all six values.
void WriteStore(const testutil::TempDir& dir, const std::string& device);
// One that holds the six values too (no warning at start-up); `showHistory`
// opens the history viewer with the main window.
void WriteFullStore(const testutil::TempDir& dir, const std::string& device,
                    bool showHistory = false);

class Child {
public:
    Child(const QString& exe, const testutil::TempDir& dir, const QProcessEnvironment& env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for a line on the child's standard output.
    bool WaitForLine(const QString& line, int ms);
    // A line to its standard input.
    void Send(const QString& line);
    void Signal(int sig);
    bool WaitForEnd(int ms);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    long Pid() const { return static_cast<long>(process_.processId()); }

    // After WaitForEnd: the exit code, or -1000 when a signal ended it.
    int ExitCode() const;
    bool EndedBySignal() const { return process_.exitStatus() == QProcess::CrashExit; }
    // Everything it wrote to standard error, and its "POPUP title | text"
    // lines.
    QString Errors();
    QString Popups();

private:
    QProcess process_;
    QString out_;
    QString err_;
};

// The file's bytes ("" when it cannot be read).
QByteArray FileBytes(const std::string& path);
// Whether a settings store holds all six values of the program's key.
bool HoldsSixValues(const QByteArray& store);

}  // namespace sessiontest
