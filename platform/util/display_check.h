// Internal to the run-time services: whether the windowing system can be
// reached, looked at before the application object is made.
//
// Qt without a display prints its own fatal message and aborts (status 134).
// The program instead says in one line what is missing and fails its
// start-up like any other (-1).
#pragma once

namespace rtsvc {

// False, after one line on standard error that says what is missing, when
// the windowing system that Qt will use cannot be reached: the X display
// (DISPLAY, or the -display argument) for xcb, the Wayland socket for
// wayland, either for Qt's default choice. Platforms that need no display
// server (offscreen, as the tests use; minimal, vnc, eglfs, linuxfb) pass.
bool WindowSystemReachable(int argc, char** argv);

// Held around the making of the application object, for what the look
// beforehand cannot foresee (a display that refuses us between the look and
// the connection, a platform plugin that fails to load): Qt's fatal message
// becomes the same one line and the process ends with status 255. The
// platform plugin's warnings are kept back meanwhile and given out afterwards
// when the start succeeds. The look's own X connection stays open until the
// guard ends.
class WindowSystemStartGuard {
public:
    WindowSystemStartGuard();
    ~WindowSystemStartGuard();
    WindowSystemStartGuard(const WindowSystemStartGuard&) = delete;
    WindowSystemStartGuard& operator=(const WindowSystemStartGuard&) = delete;
};

}  // namespace rtsvc
