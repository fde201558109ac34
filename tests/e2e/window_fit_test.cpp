// Windows that fit the screens labs have: a 1024 x 768 screen, a 1920 x
// 1080 one with the main window maximized by its window manager, and a
// screen at twice the desktop's scale (QT_SCALE_FACTOR=2). Every control is
// found where the panel file puts it, scaled as the window is to its panel,
// and clicked there; the wire, the settings file and the windows shown say
// whether the click landed.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace e2e {
namespace {

using namespace detail;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// What a person sees when a window does not fit: part of it past an edge.
AssertionResult WithinScreen(const std::string& what, const Rect& r, const ScreenSetup& screen)
{
    if (r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.width && r.y + r.height <= screen.height &&
        r.width > 0 && r.height > 0)
        return AssertionSuccess();
    return AssertionFailure() << what << " at " << r.x << "," << r.y << " " << r.width << "x"
                              << r.height << " is not wholly on the " << screen.width << "x"
                              << screen.height << " screen";
}

std::string WindowSection(int width, int height, int maximized)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "\n[SOFTWARE\\Vantor\\RX7300 Programmer\\Window]\n\"WIDTH\"=dword:%08x\n"
                  "\"HEIGHT\"=dword:%08x\n\"MAXIMIZED\"=dword:%08x\n",
                  static_cast<unsigned>(width), static_cast<unsigned>(height),
                  static_cast<unsigned>(maximized));
    return text;
}

class WindowFitTest : public ProgramTest {
protected:
    // Every control of a panel lies on the screen and inside its window.
    AssertionResult AllControlsShown(const std::string& panel)
    {
        const PanelLayout* p = panels().Panel(panel);
        const std::optional<ShownWindow> w = PanelWindow(panel);
        if (p == nullptr || !w)
            return AssertionFailure() << panel << " is not shown";
        if (AssertionResult on = WithinScreen(panel + "'s window", w->rect, screen); !on)
            return on;
        for (const auto& [name, c] : p->controls) {
            if (c.rect.width <= 0 || c.rect.height <= 0)
                continue;  // timers and texts as wide as their words
            Rect r;
            if (AssertionResult found = Locate(panel, name, r); !found)
                return found;
            const Rect& in = w->rect;
            if (r.x < in.x || r.y < in.y || r.x + r.width > in.x + in.width + 1 ||
                r.y + r.height > in.y + in.height + 1)
                return AssertionFailure()
                       << name << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height
                       << " reaches past its window " << in.width << "x" << in.height << " at "
                       << in.x << "," << in.y;
            if (AssertionResult on = WithinScreen(name, r, screen); !on)
                return on;
        }
        return AssertionSuccess();
    }

    // The dialog's window is on the screen and centred on the main window
    // (as far as the screen lets it be).
    AssertionResult CentredOnMain(const std::string& panel)
    {
        const std::optional<ShownWindow> main = PanelWindow("MAIN");
        const std::optional<ShownWindow> dialog = PanelWindow(panel);
        if (!main || !dialog)
            return AssertionFailure() << "MAIN and " << panel << " must both be shown";
        if (AssertionResult on = WithinScreen(panel + "'s window", dialog->rect, screen); !on)
            return on;
        const auto clampCentre = [](int centre, int size, int screenSize) {
            return std::clamp(centre, size / 2, screenSize - size / 2);
        };
        const Point want = {clampCentre(main->rect.Center().x, dialog->rect.width, screen.width),
                            clampCentre(main->rect.Center().y, dialog->rect.height, screen.height)};
        const Point got = dialog->rect.Center();
        // A window manager's frame around the dialog moves its client area.
        const int slack = screen.windowManager ? 30 : 3;
        if (std::abs(got.x - want.x) > slack || std::abs(got.y - want.y) > slack)
            return AssertionFailure() << panel << " is centred at " << got.x << "," << got.y
                                      << ", the main window's centre (kept on the screen) is "
                                      << want.x << "," << want.y;
        return AssertionSuccess();
    }

    // Settings... opens the dialog, which is looked at and closed by its
    // Cancel button.
    AssertionResult SettingsDialogFits()
    {
        if (AssertionResult clicked = ClickControl("MAIN", "MAIN_SETTINGS"); !clicked)
            return clicked;
        if (AssertionResult shown = WaitShown("MSPPANEL"); !shown)
            return shown << " (after a click on Settings...)";
        Pause(500);
        Shot("settings");
        if (AssertionResult centred = CentredOnMain("MSPPANEL"); !centred)
            return centred;
        if (AssertionResult all = AllControlsShown("MSPPANEL"); !all)
            return all;
        if (AssertionResult clicked = ClickControl("MSPPANEL", "SETUP_CANCEL"); !clicked)
            return clicked;
        return WaitGone("MSPPANEL");
    }

    // The hottest preset, GO, and Quit during the run: each click lands
    // where the panel file, scaled, says its button is.
    AssertionResult HottestPresetGoAndQuit()
    {
        if (AssertionResult go = GoFromPreset("125", "#01E01 125.0C"); !go)
            return go;
        return QuitByClick(true);
    }
};

class SmallScreen : public WindowFitTest {
protected:
    SmallScreen() { screen = {1024, 768}; }
};

TEST_F(SmallScreen, TheMainWindowFitsAndEveryControlIsClickable)
{
    ASSERT_TRUE(Start());
    const std::optional<ShownWindow> main = PanelWindow("MAIN");
    ASSERT_TRUE(main.has_value());
    EXPECT_LT(main->rect.width, panels().Panel("MAIN")->width)
        << "the panel file's 1100 units cannot fit 1024 pixels unscaled";
    ASSERT_TRUE(AllControlsShown("MAIN"));
    Shot("main");
    ASSERT_TRUE(SettingsDialogFits());
    ASSERT_TRUE(HottestPresetGoAndQuit());
    // The size it had is remembered beside the settings.
    char size[64];
    std::snprintf(size, sizeof size, "\"WIDTH\"=dword:%08x",
                  static_cast<unsigned>(main->rect.width));
    EXPECT_NE(SettingsFile().find("[SOFTWARE\\Vantor\\RX7300 Programmer\\Window]"),
              std::string::npos)
        << SettingsFile();
    EXPECT_NE(SettingsFile().find(size), std::string::npos) << SettingsFile();
    EXPECT_NE(SettingsFile().find("\"MAXIMIZED\"=dword:00000000"), std::string::npos)
        << SettingsFile();
}

TEST_F(SmallScreen, ARememberedSizeTooLargeForTheScreenStillOpensOnIt)
{
    Launch launch;
    launch.moreSettings = WindowSection(5000, 3000, 0);
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(AllControlsShown("MAIN"));
    ASSERT_TRUE(GoFromPreset("125", "#01E01 125.0C"));
}

class MaximizedScreen : public WindowFitTest {
protected:
    MaximizedScreen() { screen = {1920, 1080, true}; }

    // A double click on the window's title bar, as a person maximizes or
    // restores a window under openbox.
    AssertionResult ToggleMaximized(bool maximized)
    {
        const std::optional<ShownWindow> w = PanelWindow("MAIN");
        if (!w)
            return AssertionFailure() << "the main window is not shown";
        x().MultiClick({w->rect.x + w->rect.width / 3, w->rect.y - 8}, 2);
        x().MoveTo(OffWindows());
        const bool changed = Eventually(
            [&] {
                const std::optional<ShownWindow> now = PanelWindow("MAIN");
                return now && (now->rect.width == screen.width) == maximized;
            },
            10.0);
        if (!changed)
            return AssertionFailure()
                   << "the main window was not " << (maximized ? "maximized" : "restored")
                   << " by a double click on its title bar";
        Pause(500);
        return AssertionSuccess();
    }
};

TEST_F(MaximizedScreen, MaximizedTheLayoutFillsTheScreenAndTheStateIsRemembered)
{
    ASSERT_TRUE(Start());
    // At the panel file's size first: one pixel per unit.
    const std::optional<ShownWindow> before = PanelWindow("MAIN");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->rect.width, panels().Panel("MAIN")->width);
    Rect quitBefore;
    ASSERT_TRUE(Locate("MAIN", "MAIN_QUIT", quitBefore));

    ASSERT_TRUE(ToggleMaximized(true));
    Shot("maximized");
    const std::optional<ShownWindow> after = PanelWindow("MAIN");
    ASSERT_TRUE(after.has_value());
    EXPECT_GE(after->rect.height, screen.height - 60) << "maximized, the window fills the screen";
    Rect quitAfter;
    ASSERT_TRUE(Locate("MAIN", "MAIN_QUIT", quitAfter));
    EXPECT_GT(quitAfter.x, quitBefore.x + 600) << "Quit is at the bottom right of the screen now";
    ASSERT_TRUE(AllControlsShown("MAIN"));
    ASSERT_TRUE(SettingsDialogFits());
    // Clicks at the scaled places: presets and GO far right of where the
    // unscaled layout would leave them.
    ASSERT_TRUE(HottestPresetGoAndQuit());
    EXPECT_NE(SettingsFile().find("\"MAXIMIZED\"=dword:00000001"), std::string::npos)
        << SettingsFile();
    // The size it goes back to is the one it had before.
    char width[64];
    std::snprintf(width, sizeof width, "\"WIDTH\"=dword:%08x",
                  static_cast<unsigned>(before->rect.width));
    EXPECT_NE(SettingsFile().find(width), std::string::npos) << SettingsFile();
}

TEST_F(MaximizedScreen, ItStartsMaximizedWhenItWasAtQuitAndGoesBackToTheRememberedSize)
{
    Launch launch;
    launch.moreSettings = WindowSection(880, 573, 1);
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(Eventually(
        [&] {
            const std::optional<ShownWindow> w = PanelWindow("MAIN");
            return w && w->rect.width == screen.width;
        },
        10.0))
        << "the main window did not start maximized";
    ASSERT_TRUE(ToggleMaximized(false));
    const std::optional<ShownWindow> restored = PanelWindow("MAIN");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->rect.width, 880);
    // Restored to 80 % of the panel file: the clicks still land.
    ASSERT_TRUE(AllControlsShown("MAIN"));
    ASSERT_TRUE(HottestPresetGoAndQuit());
}

class DoubleScale : public WindowFitTest {
protected:
    DoubleScale() { screen = {1920, 1080}; }
};

TEST_F(DoubleScale, AtTwiceTheScaleNothingIsCutOffAndTheSettingsDialogIsOnScreen)
{
    Launch launch;
    launch.environment = {"QT_SCALE_FACTOR=2"};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(AllControlsShown("MAIN"));
    Shot("main");
    ASSERT_TRUE(SettingsDialogFits());
    ASSERT_TRUE(HottestPresetGoAndQuit());
}

}  // namespace
}  // namespace e2e
