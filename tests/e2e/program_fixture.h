// One run of the real program as an operator starts it: an X screen of its
// own, the simulated controller on a pseudo-terminal mapped to COM1, a
// settings store and a working folder of its own (hist.dat lands there), and
// the built program, which finds its panel files beside itself as an
// installed program does. Steps act only through X input (pointer and keys);
// checks look only from outside: the frames the simulator received, the
// simulator's state, hist.dat, the settings file and the windows shown.
//
// Every step and check returns an AssertionResult whose message says what was
// expected and what came, so a case reads as ASSERT_TRUE(step) lines.
#pragma once

#include "tests/e2e/panel_map.h"
#include "tests/e2e/x_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

using ::testing::AssertionResult;

// The help viewer is the run-time's own window, not a panel: its title is
// the one place where a test names a window without a panel file.
inline constexpr const char* HELP_TITLE = "RX7300 Programmer Help";
// The program's own questions, popups of the run-time without a panel file.
inline constexpr const char* QUIT_QUESTION_TITLE = "Quit during a run";
inline constexpr const char* ERASE_QUESTION_TITLE = "Erase History";

struct Launch {
    std::vector<std::string> simArgs;  // beyond a still process value (--tau 0 --noise 0)
    unsigned chartTime = 1;            // persisted time base, minutes per frame
    std::string locale = "C.UTF-8";    // the program's LANG and LC_ALL
    // Set with rx7300-set-password before the start; empty: none.
    std::string maintenancePassword = "";
    std::string moreSettings = "";  // further lines of the settings file (keys of their own)
    // Start returns once the main window is shown, without waiting for a
    // reading to make it usable (a controller that does not answer).
    bool waitForReading = true;
    // Further variables of the program's environment ("QT_SCALE_FACTOR=2").
    std::vector<std::string> environment = {};
};

// The X screen a case runs on; a case that needs another one sets it in its
// fixture's constructor.
struct ScreenSetup {
    int width;
    int height;
    // A window manager (openbox) runs on the screen, as on a desktop: it
    // frames, maximizes and restores windows.
    bool windowManager = false;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator and the program and waits until the main window
    // takes input: shown, and its preset buttons no longer dimmed.
    AssertionResult Start(const Launch& launch = {});
    // Starts against a controller that answers none of its first `requests`
    // (the simulator's silence fault) and closes the start-up's popups as an
    // operator does: the set value's and the process value's time-outs, then
    // the warning that the parameters could not be retrieved.
    AssertionResult StartUnanswered(int requests);

    // Polls done() until it holds or seconds have passed.
    static bool Eventually(const std::function<bool()>& done, double seconds);

    // ---- windows and controls
    std::optional<ShownWindow> PanelWindow(const std::string& panel) const;
    AssertionResult WaitShown(const std::string& panel, double seconds = 10.0);
    AssertionResult WaitGone(const std::string& panel, double seconds = 10.0);
    AssertionResult WaitTitleShown(const std::string& title, double seconds = 10.0);
    AssertionResult WaitTitleGone(const std::string& title, double seconds = 10.0);
    // The screen rectangle of a control on its panel's shown window.
    AssertionResult Locate(const std::string& panel, const std::string& control, Rect& where) const;
    AssertionResult ClickControl(const std::string& panel, const std::string& control);
    // The main window's preset button that carries this label.
    AssertionResult ClickPreset(const std::string& label);
    // A click on the preset button with this label and one on GO, then the
    // set-value frame GO sends; `when` tells a failure at which step it came.
    AssertionResult GoFromPreset(const std::string& label, const std::string& frame,
                                 const std::string& when = "");
    // A menu item of the main window: a click on its menu's title, then the
    // item's mnemonic key, both read from the panel file.
    AssertionResult ChooseMenu(const std::string& itemConstant);
    // A ring's entry: a click opens its list, the entry's first letters pick it.
    AssertionResult ChooseInRing(const std::string& panel, const std::string& ring,
                                 const std::string& entry);
    // The text a numeric display shows, as a triple click selects it.
    AssertionResult ReadDisplay(const std::string& panel, const std::string& control,
                                std::string& text);
    // Both numeric displays of the main window show these texts (read back
    // by triple clicks), within a few seconds.
    AssertionResult DisplaysShow(const std::string& sv, const std::string& pv);
    // A popup of the program's, by its title: waits for it and closes it
    // with Enter, as an operator who has read it does.
    AssertionResult DismissPopup(const std::string& title, double seconds = 15.0);
    // Waits until a control's caption is drawn in dark (enabled) text.
    AssertionResult WaitUsable(const std::string& panel, const std::string& control,
                               double seconds);
    // A picture of the screen for a person to look at, when the variable
    // RX7300_E2E_SHOTS names a folder.
    void Shot(const std::string& step);

    // ---- wire and files
    std::vector<std::string> Frames() const;  // every frame received, without its CR
    std::string SimState() const;             // "sv= 025.0C"
    // One command line to the simulator's control FIFO ("set sv 140",
    // "fault silence 3"; see sim/README.md).
    AssertionResult SimCommand(const std::string& line);
    // Waits for exactly this frame among those received from index `from` on.
    AssertionResult WaitFrame(size_t from, const std::string& frame, const std::string& after,
                              double seconds = 10.0);
    // Waits until no frame has come for `quiet` seconds.
    AssertionResult WaitQuiet(double quiet, double seconds);
    std::string FramesText(size_t from) const;
    std::string HistDat() const;
    std::string SettingsFile() const;
    // What the program asked the desktop to open, one address per line.
    std::string OpenedOnDesktop() const;

    // ---- the end
    // A click on Quit: the program ends by itself with status 0 and leaves
    // hist.dat behind. During a run the program first asks whether to end
    // it: duringRun says that the question must come, and answers it with
    // its Quit button; otherwise no question may come.
    AssertionResult QuitByClick(bool duringRun = false);
    // A signal to the program, as a logout, kill or Ctrl+C sends it: it
    // must end by itself within `seconds` with status 0, asking nothing.
    AssertionResult EndsOnSignal(int sig, double seconds);
    // Whether the program is still running.
    bool ProgramRunning();
    // Kills the X server under the running program; the program must end
    // by itself within `seconds` (its status goes to *status).
    AssertionResult EndsWhenTheScreenIsKilled(double seconds, int* status = nullptr);

    XSession& x() { return *x_; }
    ScreenSetup screen = DefaultScreen();
    static ScreenSetup DefaultScreen();
    // Where the pointer rests without lighting up a control.
    Point OffWindows() const { return {screen.width - 1, screen.height - 1}; }
    const PanelMap& panels() const { return panels_; }
    std::string RunFile(const std::string& name) const { return dir_ + "/" + name; }

private:
    void KeepEvidence();
    // The height of a window's menu bar above its panel's area, in screen
    // pixels: read off the window while it shows its panel at one pixel per
    // unit and kept for later; until then taken from a window whose
    // proportions are the panel's.
    int MenuHeight(const PanelLayout& p, const ShownWindow& w) const;

    void StopProgram();
    void StopSimulator();

    std::unique_ptr<VirtualScreen> screen_;
    std::unique_ptr<XSession> x_;
    PanelMap panels_;
    std::string dir_;
    pid_t sim_ = -1;
    int simStdin_ = -1;
    pid_t app_ = -1;
    pid_t windowManager_ = -1;
    int shotCount_ = 0;
    mutable std::map<std::string, int> menuHeights_;
};

}  // namespace e2e
