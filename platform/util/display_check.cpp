/*
 * Finds out before Qt starts whether an X or Wayland server answers, and turns a failed Qt start
 * into one line on standard error. WindowSystemReachable works out from the command line and the
 * environment which servers would do, tries them in turn, and leaves a successful X connection
 * open. The guard, made after that look, routes Qt's messages through StartHandler, which holds
 * back the platform plugin's messages until the guard ends or a fatal one ends the process. The
 * connection, the held messages and the previous handler are file-level state, so only one guard
 * may live at a time.
 */
#include "platform/util/display_check.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rtsvc {

namespace {

// Stands only when argv[0] is missing; otherwise WindowSystemReachable puts the last path
// component of argv[0] here.
std::string programName = "rx7300-programmer";

void SayLine(const std::string& text)
{
    // Straight to the descriptor: the fatal path ends with _Exit, which
    // flushes no stdio buffer.
    const std::string line = programName + ": cannot start: " + text + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// An unset variable and an empty one come back alike, so callers need only test for empty.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// The value of "-name value" or "--name value" on the command line.
std::string Argument(int argc, char** argv, std::string_view name)
{
    // Stops one short of the end: a name given as the last argument has no value and is passed
    // over. The first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view a = argv[i] != nullptr ? argv[i] : "";
        if (a.starts_with("--"))
            a.remove_prefix(1);
        // For "platform" (8 characters), "--platform" has by now become "-platform", 9 characters,
        // and matches.
        if (a.size() == name.size() + 1 && a[0] == '-' && a.substr(1) == name)
            return argv[i + 1] != nullptr ? argv[i + 1] : "";
    }
    return {};
}

// The connection of the look, held until the application's own connection
// stands: an X server resets itself when its last client goes, and a
// connection made meanwhile waits for the reset to end, a good part of a
// second on a virtual display that nothing else uses.
xcb_connection_t* lookConnection = nullptr;

void DropLookConnection()
{
    if (lookConnection != nullptr)
        xcb_disconnect(lookConnection);
    lookConnection = nullptr;
}

bool XReachable(const std::string& display)
{
    DropLookConnection();
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb reports a failed connect through a connection object in an error state, which must still
    // be disconnected to free it.
    const bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
    if (ok)
        lookConnection = c;
    else if (c != nullptr)
        xcb_disconnect(c);
    return ok;
}

bool WaylandReachable(const std::string& name)
{
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        const std::string runtimeDir = Env("XDG_RUNTIME_DIR");
        if (runtimeDir.empty())
            return false;
        path = runtimeDir + "/" + path;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The copy below includes the closing NUL, so a path that exactly fills sun_path is already
    // too long.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Owns copies of the texts, because the context's pointers need not outlive the handler call.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> held;

void StartHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::string_view category = context.category != nullptr ? context.category : "";
    if (type == QtFatalMsg) {
        // What the plugin said before it gave up names the display.
        std::string why = "no windowing system could be reached";
        if (!held.empty())
            why += " (" + held.front().text.toStdString() + ")";
        SayLine(why);
        // Skips destructors and exit handlers, so the guard never replays the held messages on
        // this path.
        std::_Exit(255);
    }
    if (category.starts_with("qt.qpa")) {
        held.push_back({type, std::string(category), text});
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, text);
}

}  // namespace

bool WindowSystemReachable(int argc, char** argv)
{
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
        const std::string_view self = argv[0];
        const size_t slash = self.rfind('/');
        programName = std::string(slash == std::string_view::npos ? self : self.substr(slash + 1));
    }
    std::string platform = Argument(argc, argv, "platform");
    if (platform.empty())
        platform = Env("QT_QPA_PLATFORM");

    bool wantX = false;
    bool wantWayland = false;
    if (platform.empty()) {
        // Qt's own choice: xcb, or Wayland in a Wayland session.
        wantX = true;
        wantWayland = true;
    }
    size_t from = 0;
    while (from < platform.size()) {
        size_t to = platform.find(';', from);
        if (to == std::string::npos)
            to = platform.size();
        const std::string entry = platform.substr(from, to - from);
        // Plugin options after a colon are cut off: "wayland-egl;xcb:opt" gives "wayland-egl",
        // matched by its prefix, then "xcb", so both servers are tried.
        const std::string base = entry.substr(0, entry.find(':'));
        if (base == "xcb")
            wantX = true;
        else if (base.rfind("wayland", 0) == 0)
            wantWayland = true;
        else if (!base.empty())
            return true;  // a platform that needs no display server
        from = to + 1;
    }

    std::vector<std::string> missing;
    if (wantX) {
        std::string display = Argument(argc, argv, "display");
        if (display.empty())
            display = Env("DISPLAY");
        if (!display.empty() && XReachable(display))
            return true;
        missing.push_back(display.empty() ? std::string("DISPLAY is not set")
                                          : "the X display \"" + display + "\" cannot be reached");
    }
    if (wantWayland) {
        // This variable hands over a descriptor that is already connected, so there is no socket
        // path to try.
        if (!Env("WAYLAND_SOCKET").empty())
            return true;
        const std::string name = Env("WAYLAND_DISPLAY");
        if (!name.empty() && WaylandReachable(name))
            return true;
        missing.push_back(name.empty() ? std::string("WAYLAND_DISPLAY is not set")
                                       : "the Wayland display \"" + name + "\" cannot be reached");
    }
    std::string text = "no windowing system to show the window on: ";
    for (size_t i = 0; i < missing.size(); ++i)
        text += (i == 0 ? "" : ", and ") + missing[i];
    SayLine(text);
    return false;
}

WindowSystemStartGuard::WindowSystemStartGuard()
{
    held.clear();
    previousHandler = qInstallMessageHandler(StartHandler);
}

WindowSystemStartGuard::~WindowSystemStartGuard()
{
    DropLookConnection();
    // Restored before the replay; otherwise StartHandler would catch the same messages and hold
    // them again.
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> out;
    out.swap(held);
    for (const HeldMessage& m : out) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
        if (previousHandler != nullptr)
            previousHandler(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
    previousHandler = nullptr;
}

}  // namespace rtsvc
