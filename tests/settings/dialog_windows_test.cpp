// The program's dialogs as windows: clicks and keys go in through the window
// system's path (QTest on the QWindow), where Qt drops input for windows
// that a modal dialog blocks. After every way a dialog goes away the main
// window takes clicks and the keyboard again; help opened from the settings dialog can be
// used while the dialog is up; opening and closing the dialog leaves nothing
// behind.
#include "tests/settings/dialog_fixture.h"
#include "tests/settings/settings_fixture.h"

#include "app/messages.h"
#include "platform/toolbox.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "settings/dialog.h"
#include "settings/maintenance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <QWindow>

#include <malloc.h>

#include <functional>
#include <string>

using namespace settingstest;

namespace {

const QString MAIN_TITLE = QStringLiteral("dialog windows test");
const QString HELP_TITLE = QStringLiteral("RX7300 Programmer Help");

QWidget* WindowTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

QWidget* ControlWidget(QWidget* window, int control)
{
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property("rxCtrl").isValid() && w->property("rxCtrl").toInt() == control)
            return w;
    return nullptr;
}

// A left click at `at` (inside `target`) as the window system delivers it.
void Click(QWidget* target, QPoint at)
{
    QWidget* window = target->window();
    window->winId();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      target->mapTo(window, at));
}

void Click(QWidget* target) { Click(target, target->rect().center()); }

void ClickControl(QWidget* window, int control)
{
    QWidget* w = ControlWidget(window, control);
    ASSERT_NE(w, nullptr) << control;
    Click(w);
}

QPushButton* ButtonLabelled(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Lets posted work run and deletes discarded panels' widgets, as the
// program's event loop does (a bare processEvents outside a loop does not).
void Settle()
{
    testutil::PumpEvents(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testutil::PumpEvents(20);
}

bool WaitFor(const std::function<bool()>& cond)
{
    for (int waited = 0; waited < 3000 && !cond(); waited += 10)
        testutil::PumpEvents(10);
    return cond();
}

}  // namespace

class DialogWindowsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SetPanelAttribute(mainPanel, ATTR_TITLE, ToUtf8Title(MAIN_TITLE));
        DisplayPanel(mainPanel);
        HidePanel(histPanel);
        Settle();
        mainWindow = WindowTitled(MAIN_TITLE);
        ASSERT_NE(mainWindow, nullptr);
    }

    void TearDown() override
    {
        SettingsTest::TearDown();
        Settle();
    }

    static std::string ToUtf8Title(const QString& t) { return t.toStdString(); }

    // A click on the main window's history button shows the history viewer
    // unless the main window is blocked.
    bool MainWindowTakesAClick()
    {
        HidePanel(histPanel);
        ClickControl(mainWindow, MAIN_HISTORY);
        testutil::PumpEvents(20);
        return PanelVisible(histPanel) == 1;
    }

    QWidget* mainWindow = nullptr;
};

struct DialogCase {
    const char* name;
    // Opens the dialog; returns its panel handle.
    std::function<int(int mainPanel)> open;
    // Makes it go away as the operator would.
    std::function<void(int panel, QWidget* dialog)> close;
};

class EveryDialog : public DialogWindowsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(EveryDialog, LeavesTheMainWindowTakingClicks)
{
    const DialogCase& c = GetParam();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        mainWindow->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == mainWindow; }));
        const int panel = c.open(mainPanel);
        ASSERT_GT(panel, 0);
        Settle();
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        ASSERT_FALSE(MainWindowTakesAClick()) << "the dialog must block the main window";

        c.close(panel, dialog);
        Settle();
        EXPECT_FALSE(PanelExists(panel));
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        // The keyboard (and with it the main window's shortcuts) is back.
        EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == mainWindow; }));
        EXPECT_TRUE(MainWindowTakesAClick()) << "the main window lost the click";
    }
}

int OpenSettings(int main)
{
    SettingsCB(main, MAIN_SETTINGS, EVENT_COMMIT, nullptr, 0, 0);
    return setupPanel;
}

int OpenSettingsFromMenu(int main)
{
    MenuMsp430(0, MAINMENU_FILE_SETTINGS, nullptr, main);
    return setupPanel;
}

int OpenMaintenance(int main)
{
    EXPECT_EQ(RegWriteString(REGKEY_HKLM, MAINTENANCE_KEY, PASSWORD_HASH_VALUE,
                             FastPasswordHash("abcdef")),
              0);
    MenuEnableDebug(0, MAINMENU_MAINTENANCE, nullptr, main);
    return passPanel;
}

int OpenAbout(int main)
{
    MenuAbout(0, MAINMENU_HELP_ABOUT, nullptr, main);
    return aboutPanel;
}

void ClickOn(QWidget* dialog, int control) { ClickControl(dialog, control); }

void TypePasswordAndOk(int panel, QWidget* dialog)
{
    SetActiveCtrl(panel, PASS_PASSWORD);
    for (char ch : std::string("abcdef"))
        QTest::keyClick(dialog->windowHandle(), ch);
    ClickControl(dialog, PASS_OK);
}

// Enter in the password field is OK.
void TypePasswordAndEnter(int panel, QWidget* dialog)
{
    SetActiveCtrl(panel, PASS_PASSWORD);
    for (char ch : std::string("abcdef"))
        QTest::keyClick(dialog->windowHandle(), ch);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, EveryDialog,
    ::testing::Values(
        DialogCase{"SettingsOk", OpenSettings, [](int, QWidget* d) { ClickOn(d, SETUP_OK); }},
        DialogCase{"SettingsCancel", OpenSettings,
                   [](int, QWidget* d) { ClickOn(d, SETUP_CANCEL); }},
        DialogCase{"SettingsCloseBox", OpenSettings, [](int, QWidget* d) { d->close(); }},
        DialogCase{"SettingsEscape", OpenSettings,
                   [](int, QWidget* d) { QTest::keyClick(d->windowHandle(), Qt::Key_Escape); }},
        DialogCase{"SettingsFromMenuOk", OpenSettingsFromMenu,
                   [](int, QWidget* d) { ClickOn(d, SETUP_OK); }},
        DialogCase{"MaintenanceCancel", OpenMaintenance,
                   [](int, QWidget* d) { ClickOn(d, PASS_CANCEL); }},
        DialogCase{"MaintenanceOk", OpenMaintenance, TypePasswordAndOk},
        DialogCase{"MaintenanceEnter", OpenMaintenance, TypePasswordAndEnter},
        DialogCase{"MaintenanceCloseBox", OpenMaintenance, [](int, QWidget* d) { d->close(); }},
        DialogCase{"AboutOk", OpenAbout, [](int, QWidget* d) { ClickOn(d, ABOUT_OK); }}),
    [](const ::testing::TestParamInfo<DialogCase>& p) { return std::string(p.param.name); });

TEST_F(DialogWindowsTest, HelpFromTheDialogCanBeScrolledClickedAndClosedWhileTheDialogIsUp)
{
    const int panel = OpenSettings(mainPanel);
    ASSERT_GT(panel, 0);
    Settle();
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ClickControl(dialog, SETUP_HELP);
        ASSERT_TRUE(WaitFor([] { return WindowTitled(HELP_TITLE) != nullptr; }));
        QWidget* help = WindowTitled(HELP_TITLE);
        auto* browser = help->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        Settle();

        // A click in the scroll bar's track below the handle pages down.
        QScrollBar* bar = browser->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const int before = bar->value();
        ASSERT_LT(before, bar->maximum()) << "the topic must leave room to scroll";
        Click(bar, QPoint(bar->width() / 2, bar->height() - 2 * bar->width()));
        EXPECT_TRUE(WaitFor([&] { return bar->value() > before; })) << "help could not be scrolled";

        // Closing help leaves the dialog up, modal, with the main window blocked.
        QPushButton* close = ButtonLabelled(help, QStringLiteral("Close"));
        ASSERT_NE(close, nullptr);
        Click(close);
        EXPECT_TRUE(WaitFor([] { return !HelpWindowShown(HELP_FILE, nullptr); }))
            << "help could not be closed";
        EXPECT_TRUE(PanelExists(panel));
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        EXPECT_FALSE(MainWindowTakesAClick());
    }

    // Help left open when the dialog goes keeps working on its own.
    ClickControl(dialog, SETUP_HELP);
    ASSERT_TRUE(WaitFor([] { return WindowTitled(HELP_TITLE) != nullptr; }));
    ClickControl(dialog, SETUP_CANCEL);
    Settle();
    EXPECT_FALSE(PanelExists(panel));
    EXPECT_TRUE(MainWindowTakesAClick());
    QWidget* help = WindowTitled(HELP_TITLE);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
    Click(ButtonLabelled(help, QStringLiteral("Close")));
    EXPECT_TRUE(WaitFor([] { return !HelpWindowShown(HELP_FILE, nullptr); }));
}

TEST_F(DialogWindowsTest, OpeningAndClosingTheDialogLeavesNothingBehind)
{
    // Both entries, all three ways out, with and without help.
    const auto cycle = [&](int i) {
        const int panel = i % 2 == 0 ? OpenSettings(mainPanel) : OpenSettingsFromMenu(mainPanel);
        ASSERT_GT(panel, 0);
        Settle();
        if (i % 3 == 0)
            FakeCtrlEvent(panel, SETUP_HELP, EVENT_COMMIT, 0, 0);
        FakeCtrlEvent(panel, i % 3 == 1 ? SETUP_OK : SETUP_CANCEL, EVENT_COMMIT, 0, 0);
        Settle();
        ASSERT_FALSE(PanelExists(panel));
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers keep a heap of their own, unseen here: only the widgets
    // and windows are counted.
    constexpr bool heapSeen = false;
    constexpr int warmUp = 4;
    constexpr int openings = 20;
#else
    constexpr bool heapSeen = true;
    // Fonts, glyphs and the like settle over the first few dozen openings.
    constexpr int warmUp = 40;
    constexpr int openings = 60;
#endif
    for (int i = 0; i < warmUp; ++i)
        cycle(i);
    const qsizetype widgets = QApplication::allWidgets().size();
    const qsizetype windows = QGuiApplication::allWindows().size();
    const long heap = static_cast<long>(mallinfo2().uordblks);

    for (int i = 0; i < openings; ++i)
        cycle(i);

    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(QGuiApplication::allWindows().size(), windows);
    if (heapSeen) {
        // What the panels, their controls or help would leave behind shows in
        // the heap; a leak of even 1 KB an opening exceeds the margin.
        const long grown = static_cast<long>(mallinfo2().uordblks) - heap;
        EXPECT_LT(grown, openings * 1024L)
            << "the heap grew by " << grown << " bytes over " << openings << " openings";
    }
}
