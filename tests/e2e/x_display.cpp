/*
 * Starts a private Xvfb server and drives it over one Xlib connection, with XTest for the input.
 * VirtualScreen spawns the server and learns its display name through a pipe; an XSession is then
 * opened on that name. Its Impl holds the connection, the root window and a small window of our
 * own, through which selections are owned and received. Finding a window walks the window tree and
 * yields rectangles in root coordinates, the same coordinates that pointer input and pixel grabs
 * take. Input calls sync with the server before they pause, so a pause starts after the event has
 * been handed over.
 */
#include "tests/e2e/x_display.h"
#include "tests/e2e/fixture_util.h"

#include <QImage>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this; it is passed on so that the server inherits the
// tests' environment.
extern char** environ;

namespace e2e {

using detail::Now;
using detail::Pause;

namespace {

// Windows come and go while we look at them; a request about one that has
// just gone must not end the test program (Xlib's default handler exits).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

namespace {

// Integer luma with weights that add up to 1000, so white gives exactly 255 and black 0. Pure red,
// for example, gives 299 * 255 / 1000 = 76.
int Luma(uint32_t p)
{
    const int r = static_cast<int>((p >> 16) & 0xFF);
    const int g = static_cast<int>((p >> 8) & 0xFF);
    const int b = static_cast<int>(p & 0xFF);
    return (299 * r + 587 * g + 114 * b) / 1000;
}

}  // namespace

// Starts from the brightest value, so an empty area (a grab wholly off the screen) gives 255 here
// and 0 from MaxLuma: a minimum above the maximum means there were no pixels.
int Pixels::MinLuma() const
{
    int least = 255;
    for (uint32_t p : rgb)
        least = std::min(least, Luma(p));
    return least;
}

int Pixels::MaxLuma() const
{
    int most = 0;
    for (uint32_t p : rgb)
        most = std::max(most, Luma(p));
    return most;
}

// All three channels must match on the same pixel. Against 0x808080, a pixel 0x989898 is near
// (0x98 - 0x80 = 24) and 0x999999 is not. An empty area has nothing near.
bool Pixels::HasNear(uint32_t color) const
{
    const auto channel = [](uint32_t c, int shift) {
        return static_cast<int>((c >> shift) & 0xFF);
    };
    for (const uint32_t p : rgb) {
        bool near = true;
        for (const int shift : {16, 8, 0})
            near = near && std::abs(channel(p, shift) - channel(color, shift)) <= 24;
        if (near)
            return true;
    }
    return false;
}

// ---- the server ------------------------------------------------------------

VirtualScreen::VirtualScreen(int width, int height)
{
    // -displayfd: the server takes the first free display number itself and
    // writes it to this pipe once it accepts connections, so parallel test
    // programs never race for a number and nobody polls for the socket.
    int fds[2];
    // Both ends start close-on-exec and only the write end loses that flag below, so the server
    // inherits the end it writes to and not the one we read.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    ::fcntl(fds[1], F_SETFD, 0);
    std::vector<std::string> args = {
        "Xvfb",      "-displayfd", std::to_string(fds[1]),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's own messages would otherwise mix with the test output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
    // Resetting pid_ keeps Kill and the destructor from signalling a process that was never
    // started.
    if (rc != 0) {
        pid_ = -1;
        ::close(fds[0]);
        error_ = std::string("cannot start Xvfb (") + std::strerror(rc) +
                 "): the end-to-end tests need the xvfb package, which scripts/deps.sh installs";
        return;
    }
    std::string number;
    const double until = Now() + 30.0;
    while (Now() < until) {
        pollfd pfd{fds[0], POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is looked at again; a timeout and an
        // interrupted poll both just go round.
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        char c;
        // Our copy of the write end is closed by now, so a server that exits early brings end of
        // file here and the wait ends at once instead of lasting the full 30 s.
        if (::read(fds[0], &c, 1) != 1)
            break;
        // Only the newline completes the number: the bytes "9", "9", newline become ":99". Digits
        // without it leave display_ empty, which counts as a failed start.
        if (c == '\n') {
            display_ = ":" + number;
            break;
        }
        number.push_back(c);
    }
    ::close(fds[0]);
    if (display_.empty())
        error_ = "Xvfb did not report a display within 30 s";
}

void VirtualScreen::Kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The process has been reaped and its number may be given to another one, so a second Kill or
    // the destructor must find nothing to signal.
    pid_ = -1;
}

// Asks the server to end and gives it 5 s before SIGKILL. Either way it is waited for, so no
// zombie stays behind while further tests run.
VirtualScreen::~VirtualScreen()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const double until = Now() + 5.0;
    // With WNOHANG, 0 means still running; the process number or an error ends the loop.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Now() > until) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        Pause(10);
    }
}

// ---- the connection --------------------------------------------------------

struct XSession::Impl {
    // Stays null when the connection failed. Windows() and WindowManagerRunning() then answer with
    // nothing, while input, grabs and selections need a session whose error() is empty.
    Display* dpy = nullptr;
    ::Window root = 0;
    ::Window selectionWindow = 0;

    // Prefers the UTF-8 title and falls back to the older WM_NAME when that is absent, empty or of
    // another type. The length of 1024 counts 32-bit units, so up to 4096 bytes are read. An empty
    // result means untitled or already gone.
    std::string NameOf(::Window w) const
    {
        const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            if (type == utf8 && format == 8)
                name.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
            if (!name.empty())
                return name;
        }
        char* plain = nullptr;
        if (XFetchName(dpy, w, &plain) != 0 && plain != nullptr) {
            name = plain;
            XFree(plain);
        }
        return name;
    }

    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to root coordinates instead. Nothing is returned
    // if the window vanished in between.
    std::optional<Rect> RectOf(::Window w) const
    {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, w, &a) == 0)
            return std::nullopt;
        int x = 0, y = 0;
        ::Window child = 0;
        if (XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child) == 0)
            return std::nullopt;
        return Rect{x, y, a.width, a.height};
    }

    // The titled window at or below w (a window manager's frame holds the
    // program's window one or two levels down).
    ::Window Titled(::Window w, int depth) const
    {
        if (!NameOf(w).empty())
            return w;
        if (depth == 0)
            return 0;
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, w, &r, &parent, &children, &n) == 0)
            return 0;
        ::Window found = 0;
        // Depth first, and the first titled window ends the search. Windows() starts with depth 2,
        // so it reaches children and grandchildren of a top-level window.
        for (unsigned int i = 0; i < n && found == 0; ++i)
            found = Titled(children[i], depth - 1);
        if (children != nullptr)
            XFree(children);
        return found;
    }

    void Button(int button, bool down)
    {
        XTestFakeButtonEvent(dpy, static_cast<unsigned int>(button), down ? True : False,
                             CurrentTime);
        // XSync returns once the server has processed the event, so the callers' pauses measure
        // time between real presses and releases, not between buffered requests.
        XSync(dpy, False);
    }

    // The key code for a key symbol and whether Shift must be held for it.
    bool Code(KeySym sym, KeyCode& code, bool& shift) const
    {
        code = XKeysymToKeycode(dpy, sym);
        if (code == 0)
            return false;
        // Shift is needed only if the symbol is missing from the key's plain level and present on
        // its shifted one. Where one key carries "a" and "A", "a" gives false and "A" gives true.
        shift = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym &&
                XkbKeycodeToKeysym(dpy, code, 0, 1) == sym;
        return true;
    }

    void KeyEvent(KeyCode code, bool down)
    {
        XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
        XSync(dpy, False);
    }
};

XSession::XSession(const std::string& display) : x_(std::make_unique<Impl>())
{
    // The handler is process-wide and goes in before the first request, so it covers every later
    // call on this connection.
    XSetErrorHandler(IgnoreXError);
    x_->dpy = XOpenDisplay(display.c_str());
    if (x_->dpy == nullptr) {
        error_ = "cannot connect to X display " + display;
        return;
    }
    int event = 0, err = 0, major = 0, minor = 0;
    if (XTestQueryExtension(x_->dpy, &event, &err, &major, &minor) == 0) {
        error_ = "the X server has no XTest extension";
        return;
    }
    x_->root = DefaultRootWindow(x_->dpy);
    // Never mapped, so it does not show on the screen. It serves as owner in ClearPrimarySelection
    // and as the requestor that receives the text in PrimarySelection.
    x_->selectionWindow = XCreateSimpleWindow(x_->dpy, x_->root, 0, 0, 1, 1, 0, 0, 0);
}

XSession::~XSession()
{
    if (x_->dpy != nullptr)
        XCloseDisplay(x_->dpy);
}

std::vector<ShownWindow> XSession::Windows() const
{
    std::vector<ShownWindow> shown;
    if (x_->dpy == nullptr)
        return shown;
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(x_->dpy, x_->root, &r, &parent, &children, &n) == 0)
        return shown;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x_->dpy, children[i], &a) == 0 || a.map_state != IsViewable)
            continue;
        if (children[i] == x_->selectionWindow)
            continue;
        const ::Window titled = x_->Titled(children[i], 2);
        // Without a title anywhere below, the top-level window itself is reported with an empty
        // title; this is how menus and popups get into the list.
        const ::Window w = titled != 0 ? titled : children[i];
        const std::optional<Rect> rect = x_->RectOf(w);
        if (!rect)
            continue;
        shown.push_back({w, titled != 0 ? x_->NameOf(titled) : std::string(), *rect});
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

std::optional<ShownWindow> XSession::FindWindow(std::string_view title) const
{
    const std::vector<ShownWindow> all = Windows();
    // The list runs bottom to top, so the search from its end finds the topmost of several windows
    // with the same title.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->title == title)
            return *it;
    return std::nullopt;
}

void XSession::MoveTo(Point p)
{
    // Screen -1 stands for the one the pointer is on; the coordinates are absolute root pixels.
    XTestFakeMotionEvent(x_->dpy, -1, p.x, p.y, CurrentTime);
    XSync(x_->dpy, False);
}

// The pauses are a hand's: the toolkit sees the pointer arrive before the
// press, and two clicks on the same spot are not taken for a double click.
void XSession::Click(Point p, int button)
{
    MoveTo(p);
    Pause(80);
    x_->Button(button, true);
    Pause(40);
    x_->Button(button, false);
    Pause(250);
}

// Presses follow each other after about 70 ms (20 held, 50 between), close enough for a toolkit to
// count them as one multiple click. Two calls of Click leave at least 40 + 250 + 80 = 370 ms
// between presses.
void XSession::MultiClick(Point p, int count)
{
    MoveTo(p);
    Pause(80);
    for (int i = 0; i < count; ++i) {
        x_->Button(1, true);
        Pause(20);
        x_->Button(1, false);
        Pause(50);
    }
    Pause(200);
}

void XSession::Scroll(Point p, int notches)
{
    MoveTo(p);
    Pause(80);
    // X reports the wheel as buttons: 4 is up, 5 is down. So -3 presses button 4 three times, and
    // 0 only moves the pointer.
    const int button = notches >= 0 ? 5 : 4;
    for (int i = 0; i < std::abs(notches); ++i) {
        x_->Button(button, true);
        x_->Button(button, false);
        Pause(40);
    }
    Pause(150);
}

void XSession::Key(std::string_view combo)
{
    std::vector<KeySym> modifiers;
    std::string_view rest = combo;
    for (;;) {
        const size_t plus = rest.find('+');
        // A plus sign at the very end is the key itself, not a separator: "ctrl++" yields ctrl and
        // then "+", and "+" alone is typed as it is.
        if (plus == std::string_view::npos || plus + 1 >= rest.size())
            break;
        const std::string_view mod = rest.substr(0, plus);
        if (mod == "ctrl")
            modifiers.push_back(XK_Control_L);
        else if (mod == "shift")
            modifiers.push_back(XK_Shift_L);
        else if (mod == "alt")
            modifiers.push_back(XK_Alt_L);
        rest = rest.substr(plus + 1);
    }
    const std::string name(rest);
    // One printable character is its own key symbol (Latin-1).
    KeySym sym = name.size() == 1 ? static_cast<KeySym>(static_cast<unsigned char>(name[0]))
                                  : XStringToKeysym(name.c_str());
    KeyCode code = 0;
    bool shift = false;
    // A name or character that the keymap cannot produce sends no event at all, not even its
    // modifiers.
    if (sym == NoSymbol || !x_->Code(sym, code, shift))
        return;
    if (shift)
        modifiers.push_back(XK_Shift_L);
    // Records only the modifiers really pressed, so that each gets its release, in reverse order
    // as fingers leave a chord. One left down would alter all later input.
    std::vector<KeyCode> held;
    for (KeySym m : modifiers) {
        KeyCode mc = 0;
        bool unused = false;
        if (x_->Code(m, mc, unused)) {
            x_->KeyEvent(mc, true);
            held.push_back(mc);
        }
    }
    x_->KeyEvent(code, true);
    Pause(20);
    x_->KeyEvent(code, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        x_->KeyEvent(*it, false);
    Pause(60);
}

// Each character goes through Key as a combination of its own, which adds Shift where needed and
// takes about 80 ms.
void XSession::Type(std::string_view text)
{
    for (char c : text)
        Key(std::string(1, c));
}

bool XSession::WindowManagerRunning() const
{
    if (x_->dpy == nullptr)
        return false;
    const Atom check = XInternAtom(x_->dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(x_->dpy, x_->root, check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

// Only a request: the message goes to the client that owns the window, which decides whether to
// close, so callers have to wait for the window to go.
void XSession::CloseBox(unsigned long window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x_->dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_->dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_->dpy, window, False, NoEventMask, &e);
    XSync(x_->dpy, False);
    Pause(60);
}

Pixels XSession::Grab(Rect area) const
{
    Pixels px;
    const int sw = DisplayWidth(x_->dpy, DefaultScreen(x_->dpy));
    const int sh = DisplayHeight(x_->dpy, DefaultScreen(x_->dpy));
    // Clips the area to the screen, since XGetImage fails on a rectangle reaching outside it. On a
    // screen 1024 wide, x = 1000 with width 100 becomes 1000 to 1024, so the result is 24 wide.
    // Callers must use the returned size, not the one they asked for.
    const int x0 = std::clamp(area.x, 0, sw), y0 = std::clamp(area.y, 0, sh);
    const int x1 = std::clamp(area.x + area.width, 0, sw),
              y1 = std::clamp(area.y + area.height, 0, sh);
    if (x1 <= x0 || y1 <= y0)
        return px;
    XImage* image = XGetImage(x_->dpy, x_->root, x0, y0, static_cast<unsigned int>(x1 - x0),
                              static_cast<unsigned int>(y1 - y0), AllPlanes, ZPixmap);
    if (image == nullptr)
        return px;
    px.width = x1 - x0;
    px.height = y1 - y0;
    px.rgb.reserve(static_cast<size_t>(px.width) * static_cast<size_t>(px.height));
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            px.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return px;
}

bool XSession::SavePng(const std::string& path) const
{
    const int sw = DisplayWidth(x_->dpy, DefaultScreen(x_->dpy));
    const int sh = DisplayHeight(x_->dpy, DefaultScreen(x_->dpy));
    const Pixels px = Grab({0, 0, sw, sh});
    if (px.rgb.empty())
        return false;
    // RGB32 expects the top byte to be 0xFF, while Grab masks it off, so it is put back for each
    // pixel.
    QImage image(px.width, px.height, QImage::Format_RGB32);
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            image.setPixel(x, y,
                           0xFF000000u |
                               px.rgb[static_cast<size_t>(y) * static_cast<size_t>(px.width) +
                                      static_cast<size_t>(x)]);
    return image.save(QString::fromStdString(path), "PNG");
}

// While our window owns the selection, PrimarySelection returns nothing; another client has to
// take it over first.
void XSession::ClearPrimarySelection()
{
    XSetSelectionOwner(x_->dpy, XA_PRIMARY, x_->selectionWindow, CurrentTime);
    XSync(x_->dpy, False);
}

// The owner is asked to convert its text to UTF-8 and store it in a property on our window, and a
// SelectionNotify event says when that is done. An empty string means an answer without 8-bit
// text, which differs from no answer.
std::optional<std::string> XSession::PrimarySelection(double seconds)
{
    Display* dpy = x_->dpy;
    const ::Window owner = XGetSelectionOwner(dpy, XA_PRIMARY);
    if (owner == 0 || owner == x_->selectionWindow)
        return std::nullopt;
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom into = XInternAtom(dpy, "RX7300_E2E_SELECTION", False);
    XConvertSelection(dpy, XA_PRIMARY, utf8, into, x_->selectionWindow, CurrentTime);
    XFlush(dpy);
    const double until = Now() + seconds;
    while (Now() < until) {
        // Events already read into Xlib's queue no longer make the socket readable, so the queue
        // is emptied before poll sleeps. Events other than our notification are dropped.
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != SelectionNotify || ev.xselection.requestor != x_->selectionWindow)
                continue;
            // No property in the notification means the owner refused the conversion.
            if (ev.xselection.property == 0)
                return std::nullopt;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            std::string text;
            // Passing True deletes the property once it is read completely, so a later request
            // does not find old text.
            if (XGetWindowProperty(dpy, x_->selectionWindow, into, 0, 1 << 16, True,
                                   AnyPropertyType, &type, &format, &count, &after,
                                   &data) == Success &&
                data != nullptr) {
                if (format == 8)
                    text.assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
            return text;
        }
        // Sleeps at most 50 ms at a time, so the caller's time limit is overrun only slightly.
        pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&pfd, 1, 50);
    }
    return std::nullopt;
}

}  // namespace e2e
