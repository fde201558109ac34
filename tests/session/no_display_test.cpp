// Where the windowing system cannot be reached the program says so in one
// line and ends with -1, as for any start-up failure, instead of Qt's
// fatal message and abort.
#include "platform/util/unique_fd.h"
#include "tests/session/child.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sessiontest {
namespace {

// A display number nothing answers on.
QString UnusedDisplay()
{
    for (int n = 87; n < 200; ++n)
        if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
            return QString(":%1").arg(n);
    return ":199";
}

// A socket that accepts connections and says nothing: a Wayland display as
// far as a look from outside can tell.
class SilentSocket {
public:
    explicit SilentSocket(const std::string& path)
    {
        fd_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ok_ = fd_.Valid() &&
              ::bind(fd_.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(fd_.Get(), 4) == 0;
    }
    bool ok() const { return ok_; }

private:
    rtsys::Fd fd_;
    bool ok_ = false;
};

QStringList NonEmptyLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

TEST(NoDisplay, OneLineSaysWhatIsMissingAndTheExitIsMinusOne)
{
    testutil::TempDir dir;
    const SilentSocket silent(dir.file("wl-silent"));
    ASSERT_TRUE(silent.ok());
    struct Case {
        const char* what;
        QStringList set;    // NAME=value
        const char* named;  // the line names it
    };
    const Case cases[] = {
        {"no display at all", {}, "DISPLAY"},
        {"an X display nobody answers on",
         {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + UnusedDisplay()},
         "X display"},
        {"Qt's own choice, X display unreachable", {"DISPLAY=" + UnusedDisplay()}, "X display"},
        {"a Wayland display that is not there",
         {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=rx7300-none",
          "XDG_RUNTIME_DIR=" + QString::fromStdString(dir.path())},
         "Wayland"},
        // Past the look, Qt itself fails (no Wayland support here, or no
        // Wayland spoken on the socket): its fatal message becomes the line.
        {"a Wayland display that Qt cannot use",
         {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wl-silent",
          "XDG_RUNTIME_DIR=" + QString::fromStdString(dir.path())},
         "windowing system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
            env.remove(name);
        for (const QString& item : c.set)
            env.insert(item.section('=', 0, 0), item.section('=', 1));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir.path()));
        p.start(program, {});
        ASSERT_TRUE(p.waitForFinished(END_MS));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "aborted";
        EXPECT_EQ(p.exitCode(), 255);
        const QStringList lines = NonEmptyLines(QString::fromUtf8(p.readAllStandardError()));
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains("cannot start")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.named)) << lines[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("hist.dat"))));
    }
}

}  // namespace
}  // namespace sessiontest
