// The end-to-end fixture's view of the windows: finding panels and
// controls on the screen, clicking them and reading what they show.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

namespace e2e {

namespace fs = std::filesystem;
using namespace detail;
using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

// Nullopt stands both for an unknown panel and for a window that is not shown, so a caller that
// must tell the two apart looks the panel up itself, as the waits below do.
std::optional<ShownWindow> ProgramTest::PanelWindow(const std::string& panel) const
{
    const PanelLayout* p = panels_.Panel(panel);
    if (p == nullptr)
        return std::nullopt;
    return x_->FindWindow(p->title);
}

AssertionResult ProgramTest::WaitShown(const std::string& panel, double seconds)
{
    const PanelLayout* p = panels_.Panel(panel);
    // An unknown panel name fails at once instead of using up the whole wait, since no window
    // could ever match it.
    if (p == nullptr)
        return AssertionFailure() << "no panel " << panel << " in the panel files";
    return WaitTitleShown(p->title, seconds);
}

AssertionResult ProgramTest::WaitGone(const std::string& panel, double seconds)
{
    const PanelLayout* p = panels_.Panel(panel);
    if (p == nullptr)
        return AssertionFailure() << "no panel " << panel << " in the panel files";
    return WaitTitleGone(p->title, seconds);
}

namespace {

// Text for failure messages, written to follow directly on "windows shown:". Each entry begins
// with its own line break, for example "at 10,20 300x200" after the quoted title, and an empty
// list reads " none".
std::string WindowList(const std::vector<ShownWindow>& windows)
{
    std::string list;
    for (const ShownWindow& w : windows)
        list += "\n  " + Quoted(w.title) + " at " + std::to_string(w.rect.x) + "," +
                std::to_string(w.rect.y) + " " + std::to_string(w.rect.width) + "x" +
                std::to_string(w.rect.height);
    return list.empty() ? " none" : list;
}

}  // namespace

AssertionResult ProgramTest::WaitTitleShown(const std::string& title, double seconds)
{
    if (Poll([&] { return x_->FindWindow(title).has_value(); }, seconds))
        return AssertionSuccess();
    // The windows are listed afresh after the last try, so the list can already differ from what
    // that try saw.
    return AssertionFailure() << "expected a window titled " << Quoted(title) << " within "
                              << seconds << " s; windows shown:" << WindowList(x_->Windows());
}

AssertionResult ProgramTest::WaitTitleGone(const std::string& title, double seconds)
{
    if (Poll([&] { return !x_->FindWindow(title).has_value(); }, seconds))
        return AssertionSuccess();
    return AssertionFailure() << "expected the window titled " << Quoted(title)
                              << " to close within " << seconds
                              << " s; windows shown:" << WindowList(x_->Windows());
}

// Finds a control's rectangle in screen pixels from the panel file and the window as it stands
// now. Nothing is remembered of the position, so a moved or resized window is followed on the next
// call. `where` is written on success only.
AssertionResult ProgramTest::Locate(const std::string& panel, const std::string& control,
                                    Rect& where) const
{
    const PanelLayout* p = panels_.Panel(panel);
    if (p == nullptr)
        return AssertionFailure() << "no panel " << panel << " in the panel files";
    const auto c = p->controls.find(control);
    if (c == p->controls.end())
        return AssertionFailure() << "no control " << control << " on panel " << panel;
    const std::optional<ShownWindow> w = x_->FindWindow(p->title);
    if (!w)
        return AssertionFailure() << "the window " << Quoted(p->title) << " of " << control
                                  << " is not shown; windows shown:" << WindowList(x_->Windows());
    // The panel's area fills the window below its menu bar, if it has one,
    // scaled from the panel file across and down as the window is to the
    // panel (one screen pixel per unit at the panel's own size).
    const int menuHeight = MenuHeight(*p, *w);
    // A panel of 400x300 in a window of 800x625 with a 25 pixel bar gives 800/400 = 2 across and
    // (625-25)/300 = 2 down. The two factors are kept apart because a window need not keep its
    // panel's proportions.
    const double sx = static_cast<double>(w->rect.width) / p->width;
    const double sy = static_cast<double>(w->rect.height - menuHeight) / p->height;
    // MenuHeight can end in a plain subtraction, which may come out negative or far too large.
    // Such a result is refused here, before a click lands on some other control.
    if (menuHeight < 0 || menuHeight > 120 || sx <= 0.0 || sy <= 0.0)
        return AssertionFailure() << "the window " << Quoted(p->title) << " is " << w->rect.width
                                  << "x" << w->rect.height << " but its panel is " << p->width
                                  << "x" << p->height << ": it cannot be mapped to the panel file";
    const Rect& d = c->second.rect;
    // Edges are rounded, not widths, so controls that touch in the panel file touch on the screen.
    // With x 3, width 3 and a factor of 1.5, left is 5 (from 4.5) and right is 9, so the width is
    // 4. Rounding the width by itself would give 5 and reach one pixel into the neighbour that
    // starts at 9.
    const auto at = [](int v, double s) { return static_cast<int>(std::lround(v * s)); };
    const int left = at(d.x, sx);
    const int top = at(d.y, sy);
    where = {w->rect.x + left, w->rect.y + menuHeight + top, at(d.x + d.width, sx) - left,
             at(d.y + d.height, sy) - top};
    return AssertionSuccess();
}

// Tries the surest source first: no bar at all, then the surplus height at the panel's own width,
// then a height remembered from such a moment, then the pixels, and last a reckoning from the
// scale. It is const but still fills menuHeights_, so the order of calls can decide which source
// answers.
int ProgramTest::MenuHeight(const PanelLayout& p, const ShownWindow& w) const
{
    if (!p.menuBar)
        return 0;
    // At the panel's own width nothing is scaled, so what the window has in excess is the bar: a
    // 640x480 panel in a 640x505 window gives 25. A surplus beyond 60 is not taken for a bar.
    if (w.rect.width == p.width && w.rect.height - p.height >= 0 &&
        w.rect.height - p.height <= 60) {
        menuHeights_[p.title] = w.rect.height - p.height;
        return menuHeights_[p.title];
    }
    // Reached when the window is no longer at its own size. The bar is taken to keep its height
    // while the panel below it scales.
    if (const auto known = menuHeights_.find(p.title); known != menuHeights_.end())
        return known->second;
    // Else where the panel's own colour starts below the bar, at the
    // window's right edge, where no control stands.
    const Pixels column = x_->Grab({w.rect.x + w.rect.width - 2, w.rect.y, 1, 120});
    // The index of the first row in the panel's colour equals the number of rows above it, which
    // is the bar's height. Row 0 is left out, so this search never answers 0.
    for (int row = 1; row < column.height; ++row)
        if (column.rgb[static_cast<size_t>(row)] == p.backColor)
            return row;
    // Takes the height to scale as the width does: a 600x400 panel in a 900x630 window has a
    // factor of 1.5, so 600 rows belong to the panel and 30 to the bar.
    const double s = static_cast<double>(w.rect.width) / p.width;
    return w.rect.height - static_cast<int>(std::lround(p.height * s));
}

// Success means that the click was sent to the centre of the control, not that the program acted
// on it. The caller waits for the effect.
AssertionResult ProgramTest::ClickControl(const std::string& panel, const std::string& control)
{
    Rect r;
    if (AssertionResult found = Locate(panel, control, r); !found)
        return found;
    x_->Click(r.Center());
    return AssertionSuccess();
}

AssertionResult ProgramTest::ClickPreset(const std::string& label)
{
    const PanelLayout* main = panels_.Panel("MAIN");
    if (main == nullptr)
        return AssertionFailure() << "no MAIN panel";
    // The title shares the buttons' prefix and is left out by name, so its caption cannot be taken
    // for a preset. If two buttons carry the same label, the first in the container's order is
    // clicked.
    for (const auto& [name, c] : main->controls)
        if (name.rfind("MAIN_PRESET_", 0) == 0 && name != "MAIN_PRESET_TITLE" && c.label == label)
            return ClickControl("MAIN", name);
    return AssertionFailure() << "no preset button labelled " << Quoted(label)
                              << " in the panel file";
}

AssertionResult ProgramTest::GoFromPreset(const std::string& label, const std::string& frame,
                                          const std::string& when)
{
    // Taken before the first click. A frame sent at once after GO would otherwise be counted as
    // old, and the wait would look past it.
    const size_t mark = Frames().size();
    if (AssertionResult clicked = ClickPreset(label); !clicked)
        return clicked;
    if (AssertionResult clicked = ClickControl("MAIN", "MAIN_GO"); !clicked)
        return clicked;
    return WaitFrame(mark, frame, "clicks on the preset " + Quoted(label) + " and GO" + when);
}

AssertionResult ProgramTest::ChooseMenu(const std::string& itemConstant)
{
    const MenuEntry* item = panels_.Menu(itemConstant);
    if (item == nullptr)
        return AssertionFailure() << "no menu item " << itemConstant << " in the panel files";
    if (!item->firstMenu)
        return AssertionFailure() << "only the first menu of the bar can be clicked open";
    const PanelLayout* main = panels_.Panel("MAIN");
    const std::optional<ShownWindow> w = PanelWindow("MAIN");
    if (!w)
        return AssertionFailure() << "the main window is not shown";
    const int menuHeight = MenuHeight(*main, *w);
    // An open menu counts as a window of its own, so opening shows as a higher count. The count
    // must be taken before the click.
    const size_t before = x_->Windows().size();
    // The first title of the bar starts at its left end.
    x_->Click({w->rect.x + 16, w->rect.y + menuHeight / 2});
    if (!Poll([&] { return x_->Windows().size() > before; }, 10.0))
        return AssertionFailure() << "the menu " << Quoted(item->menuLabel)
                                  << " did not open on a click on its title; windows shown:"
                                  << WindowList(x_->Windows());
    Shot("menu-open");
    // The item is chosen by its mnemonic key while the menu is open. What the item does is not
    // checked here; the caller waits for it, for example for a dialog.
    x_->Key(std::string(1, Mnemonic(item->label)));
    return AssertionSuccess();
}

AssertionResult ProgramTest::ChooseInRing(const std::string& panel, const std::string& ring,
                                          const std::string& entry)
{
    const size_t before = x_->Windows().size();
    if (AssertionResult clicked = ClickControl(panel, ring); !clicked)
        return clicked;
    if (!Poll([&] { return x_->Windows().size() > before; }, 10.0))
        return AssertionFailure() << "the list of " << ring << " did not open on a click";
    Shot("ring-open");
    // At most three characters are typed, "Rea" for "Read-only", so they must be enough to tell
    // the entry from the others in its list. A shorter entry is typed whole.
    x_->Type(entry.substr(0, 3));
    x_->Key("Return");
    // The count must come back to exactly its old value. This proves that the list closed, not
    // which entry was taken.
    if (!Poll([&] { return x_->Windows().size() == before; }, 10.0))
        return AssertionFailure() << "the list of " << ring << " did not close after choosing "
                                  << Quoted(entry);
    return AssertionSuccess();
}

AssertionResult ProgramTest::ReadDisplay(const std::string& panel, const std::string& control,
                                         std::string& text)
{
    Rect r;
    if (AssertionResult found = Locate(panel, control, r); !found)
        return found;
    // Without this, text still selected from an earlier display could be read as this one's when
    // the triple click selects nothing.
    x_->ClearPrimarySelection();
    x_->MultiClick(r.Center(), 3);
    const std::optional<std::string> selected = x_->PrimarySelection(5.0);
    // Leave the pointer where it does not light up a control.
    x_->MoveTo(OffWindows());
    if (!selected)
        return AssertionFailure() << "a triple click on " << control << " selected no text";
    text = *selected;
    return AssertionSuccess();
}

AssertionResult ProgramTest::DisplaysShow(const std::string& sv, const std::string& pv)
{
    std::string shownSv, shownPv, unread;
    const bool shown = Poll(
        [&] {
            // Cleared on each try, so the message tells of the last try only. The shown values may
            // be left over from an earlier try after a failed read, but they are printed only when
            // `unread` is empty, which means both were read.
            unread.clear();
            if (AssertionResult r = ReadDisplay("MAIN", "MAIN_SV_DISPLAY", shownSv); !r) {
                unread = r.message();
                return false;
            }
            if (AssertionResult r = ReadDisplay("MAIN", "MAIN_PV_DISPLAY", shownPv); !r) {
                unread = r.message();
                return false;
            }
            return shownSv == sv && shownPv == pv;
        },
        10.0);
    if (shown)
        return AssertionSuccess();
    if (!unread.empty())
        return AssertionFailure() << "expected the set value display to show " << Quoted(sv)
                                  << " and the process value display " << Quoted(pv)
                                  << "; they could not be read: " << unread;
    return AssertionFailure() << "expected the set value display to show " << Quoted(sv)
                              << " and the process value display " << Quoted(pv) << "; they show "
                              << Quoted(shownSv) << " and " << Quoted(shownPv);
}

AssertionResult ProgramTest::DismissPopup(const std::string& title, double seconds)
{
    if (AssertionResult shown = WaitTitleShown(title, seconds); !shown)
        return shown;
    const std::optional<ShownWindow> shown = x_->FindWindow(title);
    if (!shown)
        return AssertionSuccess();  // gone by itself meanwhile
    const unsigned long popup = shown->id;
    Shot("popup-" + title);
    // The next popup may carry the same title: this one is gone when no
    // window of that title is this window any more. A popup only just
    // mapped may not have the keyboard yet: Enter again after a while.
    for (int press = 0; press < 3; ++press) {
        x_->Key("Return");
        if (Poll(
                [&] {
                    const std::optional<ShownWindow> w = x_->FindWindow(title);
                    return !w || w->id != popup;
                },
                4.0))
            return AssertionSuccess();
    }
    return AssertionFailure() << "the popup " << Quoted(title)
                              << " did not close on Enter; windows shown:"
                              << WindowList(x_->Windows());
}

AssertionResult ProgramTest::WaitUsable(const std::string& panel, const std::string& control,
                                        double seconds)
{
    Rect r;
    // Stays 255 in the message when the control was never located.
    int luma = 255;
    const bool usable = Poll(
        [&] {
            if (!Locate(panel, control, r))
                return false;
            // Measured a little inside the control, so that its border does not count as dark
            // caption or light face.
            const Pixels face = x_->Grab(r.Inset(4));
            luma = face.MinLuma();
            // Both ends are needed: a dark pixel shows the caption in full strength, and a light
            // one shows that the face is drawn. An area that is dark all over would pass the first
            // test alone.
            return luma < DARK_TEXT_LUMA && face.MaxLuma() > LIGHT_FACE_LUMA;
        },
        seconds);
    if (usable)
        return AssertionSuccess();
    return AssertionFailure() << control << " still looks dimmed after " << seconds
                              << " s (darkest pixel of its caption: luma " << luma << ")";
}

void ProgramTest::Shot(const std::string& step)
{
    // Pictures are taken only when this variable names a folder; otherwise the call does nothing
    // and the count stays as it is.
    const char* folder = std::getenv("RX7300_E2E_SHOTS");
    if (folder == nullptr || *folder == '\0')
        return;
    char number[16];
    // At least two digits, so a test's files sort in the order they were taken: the third shot, at
    // the step "menu-open", ends in "-03-menu-open.png".
    std::snprintf(number, sizeof number, "%02d", ++shotCount_);
    // With an error code the call does not throw, so a folder that cannot be made does not end the
    // test here.
    std::error_code ec;
    fs::create_directories(folder, ec);
    x_->SavePng((fs::path(folder) / (TestName() + "-" + number + "-" + step + ".png")).string());
}

}  // namespace e2e
