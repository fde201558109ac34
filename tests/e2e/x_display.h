// A private X server (Xvfb) and the input a person gives it: pointer moves,
// clicks, the wheel and keys, all through the XTest extension, so the program
// under test receives exactly the events of a real mouse and keyboard. Also
// what a person can see from outside the program: which windows are shown,
// under which title and where, their pixels, and the text a mouse selection
// puts into the primary selection.
//
// Xlib stays inside x_display.cpp: its macros (None, Bool, Status) clash
// with the test framework's names.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace e2e {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Point Center() const { return {x + width / 2, y + height / 2}; }
    Rect Inset(int d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
};

// A top-level window as the X server shows it.
struct ShownWindow {
    unsigned long id = 0;
    std::string title;  // empty for menus and list popups
    Rect rect;          // the client area in screen coordinates
};

// Pixels of a screen area, 0xRRGGBB each, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    bool operator==(const Pixels&) const = default;
    // Darkest and brightest luma (0..255) in the area.
    int MinLuma() const;
    int MaxLuma() const;
    // Whether a pixel is within 24 of this colour in each channel
    // (anti-aliased text keeps its full colour in the strokes' middle).
    bool HasNear(uint32_t color) const;
};

// Xvfb on the first free display number, ended with the object.
class VirtualScreen {
public:
    VirtualScreen(int width, int height);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // ":N", or empty when the server did not start (error() says why).
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }
    // Ends the server at once (SIGKILL), as a crashed or killed X server
    // goes: every client loses its connection without a goodbye.
    void Kill();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

class XSession {
public:
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when connected and XTest is there; otherwise why not.
    const std::string& error() const { return error_; }

    // Viewable top-level windows, bottom to top.
    std::vector<ShownWindow> Windows() const;
    std::optional<ShownWindow> FindWindow(std::string_view title) const;

    void MoveTo(Point p);
    void Click(Point p, int button = 1);
    // count clicks in quick succession (a triple click selects a whole line).
    void MultiClick(Point p, int count);
    // Wheel notches over p; positive scrolls down.
    void Scroll(Point p, int notches);
    // A key with optional modifiers: "Return", "Escape", "ctrl+a", "alt+f".
    void Key(std::string_view combo);
    // Printable ASCII text, key by key (with Shift where the keymap needs it).
    void Type(std::string_view text);

    // Whether a window manager has taken the screen (it names itself on the
    // root window, as EWMH managers do).
    bool WindowManagerRunning() const;

    // What a window manager does on a click on a window's close box (this
    // screen runs none): asks its client to close it (WM_DELETE_WINDOW).
    void CloseBox(unsigned long window);

    Pixels Grab(Rect area) const;
    bool SavePng(const std::string& path) const;
    // Takes the primary selection for this session, so that a later read
    // sees only what a later mouse selection put there.
    void ClearPrimarySelection();
    // The primary selection as text (what a mouse selection copied), asked
    // of its owner; nothing when there is none, it is still ours, or no
    // answer came in time.
    std::optional<std::string> PrimarySelection(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> x_;
    std::string error_;
};

}  // namespace e2e
