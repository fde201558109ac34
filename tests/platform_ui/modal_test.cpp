// Modal popups and the windows they block: whichever way a popup goes away,
// the other windows take mouse clicks and keys again. Clicks and keys go in
// through the window system's path (QTest on the QWindow), where Qt drops
// input for blocked windows, so a stale block shows as a lost click.
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace uitest;

namespace {

enum { M_PRESS = 2, M_EDIT = 3 };
enum { Q_OK = 2, Q_CANCEL = 3 };

// Panel 1 plays the main window, panel 2 a dialog whose close box and
// Escape mean Cancel, panel 3 a dialog with no close control (its close box
// hides it).
std::string ModalPanelFile()
{
    return R"({
  "panels": [
    { "number": 1, "constant": "MAINP", "title": "modal test main", "top": 40, "left": 40,
      "height": 200, "width": 300,
      "controls": [
        { "id": 2, "constant": "MAINP_PRESS", "kind": "command", "top": 10, "left": 10, "width": 100, "height": 30,
          "label": "Press", "callback": "TestCB", "shortcut": "Ctrl+G" },
        { "id": 3, "constant": "MAINP_EDIT", "kind": "string", "top": 60, "left": 10, "width": 150, "height": 24,
          "dataType": "string", "value": "" } ] },
    { "number": 2, "constant": "DLGP", "title": "modal test dialog", "top": 80, "left": 80,
      "height": 100, "width": 200, "closeControl": 3,
      "controls": [
        { "id": 2, "constant": "DLGP_OK", "kind": "command", "top": 50, "left": 10, "width": 80, "height": 30,
          "label": "OK", "callback": "DiscardOwnPanelCB" },
        { "id": 3, "constant": "DLGP_CANCEL", "kind": "command", "top": 50, "left": 100, "width": 80, "height": 30,
          "label": "Cancel", "callback": "DiscardOwnPanelCB" } ] },
    { "number": 3, "constant": "BAREP", "title": "modal test bare", "top": 80, "left": 80,
      "height": 100, "width": 200, "controls": [] }
  ]
})";
}

QPushButton* buttonLabelled(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A left click on the button as the window system delivers it.
void clickButton(QWidget* window, QPushButton* button)
{
    window->winId();
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(window, button->rect().center()));
}

// Turns events until cond holds or about two seconds have passed.
bool waitFor(const std::function<bool()>& cond)
{
    for (int waited = 0; waited < 2000 && !cond(); waited += 10)
        testutil::PumpEvents(10);
    return cond();
}

// Lets posted work run, and deletes the widgets of discarded panels as the
// program's event loop would (a bare processEvents outside any loop never
// does).
void settle()
{
    testutil::PumpEvents(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testutil::PumpEvents(20);
}

int commitsOf(int panel, int control)
{
    int n = 0;
    for (const Recorded& r : Events())
        if (r.panel == panel && r.control == control && r.event == EVENT_COMMIT)
            ++n;
    return n;
}

struct Removal {
    const char* name;
    int panelNumber;
    // Makes the popup go away; `popup` is its handle, `window` its widget.
    std::function<void(int popup, QWidget* window)> remove;
    bool discarded;
};

class ModalFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestCallbacks();
        Events().clear();
        file = WriteFile(dir, "modal.uir", ModalPanelFile());
        mainPanel = LoadPanel(0, file, 1);
        ASSERT_GT(mainPanel, 0) << GetLastPanelLoadError();
        DisplayPanel(mainPanel);
        mainWindow = windowTitled(QStringLiteral("modal test main"));
        ASSERT_NE(mainWindow, nullptr);
        press = buttonLabelled(mainWindow, QStringLiteral("Press"));
        ASSERT_NE(press, nullptr);
    }

    void TearDown() override
    {
        DiscardPanel(mainPanel);
        settle();
    }

    testutil::TempDir dir;
    std::string file;
    int mainPanel = 0;
    QWidget* mainWindow = nullptr;
    QPushButton* press = nullptr;
};

class ModalRemoval : public ModalFixture, public ::testing::WithParamInterface<Removal> {};

TEST_P(ModalRemoval, LeavesTheOtherWindowsTakingClicksAndKeys)
{
    const Removal& c = GetParam();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The operator works in the main window when a popup goes up.
        mainWindow->activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == mainWindow; }));
        const int popup = LoadPanel(0, file, c.panelNumber);
        ASSERT_GT(popup, 0);
        InstallPopup(popup);
        testutil::PumpEvents(20);
        QWidget* popupWindow = QApplication::activeModalWidget();
        ASSERT_NE(popupWindow, nullptr);

        // While the popup is up the main window is blocked: this is what the
        // click below must be able to see.
        const int before = commitsOf(mainPanel, M_PRESS);
        clickButton(mainWindow, press);
        ASSERT_EQ(commitsOf(mainPanel, M_PRESS), before);

        c.remove(popup, popupWindow);
        settle();

        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        clickButton(mainWindow, press);
        EXPECT_EQ(commitsOf(mainPanel, M_PRESS), before + 1) << "the main window lost a click";

        // Keys reach the main window's controls and its shortcuts.
        SetActiveCtrl(mainPanel, M_EDIT);
        for (char ch : {'o', 'k'})
            QTest::keyClick(mainWindow->windowHandle(), ch);
        EXPECT_EQ(EditText(mainPanel, M_EDIT), "ok");
        SetCtrlVal(mainPanel, M_EDIT, "");
        // A shortcut presses the button visibly: the commit comes a moment
        // later.
        QTest::keyClick(mainWindow->windowHandle(), Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return commitsOf(mainPanel, M_PRESS) == before + 2; }))
            << "the shortcut was lost";

        std::string title;
        const bool exists = GetPanelAttribute(popup, ATTR_TITLE, title) >= 0;
        EXPECT_EQ(exists, !c.discarded);
        if (exists) {
            // A hidden popup shown again as a plain panel is not modal.
            DisplayPanel(popup);
            EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
            clickButton(mainWindow, press);
            EXPECT_EQ(commitsOf(mainPanel, M_PRESS), before + 3);
            DiscardPanel(popup);
            settle();
        }
    }
}

TEST_F(ModalFixture, APopupOverAPopupHandsBackToTheOneBelow)
{
    mainWindow->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == mainWindow; }));
    const int lower = LoadPanel(0, file, 2);
    const int upper = LoadPanel(0, file, 3);
    ASSERT_GT(lower, 0);
    ASSERT_GT(upper, 0);
    InstallPopup(lower);
    settle();
    QWidget* lowerWindow = QApplication::activeModalWidget();
    ASSERT_NE(lowerWindow, nullptr);
    InstallPopup(upper);
    settle();
    ASSERT_NE(QApplication::activeModalWidget(), lowerWindow);

    DiscardPanel(upper);
    settle();
    // The lower popup is still modal, and has the keyboard again.
    EXPECT_EQ(QApplication::activeModalWidget(), lowerWindow);
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == lowerWindow; }));
    const int before = commitsOf(mainPanel, M_PRESS);
    clickButton(mainWindow, press);
    EXPECT_EQ(commitsOf(mainPanel, M_PRESS), before);

    DiscardPanel(lower);
    settle();
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == mainWindow; }));
    clickButton(mainWindow, press);
    EXPECT_EQ(commitsOf(mainPanel, M_PRESS), before + 1);
}

void clickLabelled(QWidget* window, const char* label)
{
    QPushButton* b = buttonLabelled(window, QString::fromLatin1(label));
    ASSERT_NE(b, nullptr) << label;
    clickButton(window, b);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ModalRemoval,
    ::testing::Values(
        Removal{"DiscardPanel", 2, [](int p, QWidget*) { DiscardPanel(p); }, true},
        Removal{"HidePanel", 2, [](int p, QWidget*) { HidePanel(p); }, false},
        Removal{"OkClicked", 2, [](int, QWidget* w) { clickLabelled(w, "OK"); }, true},
        Removal{"CancelClicked", 2, [](int, QWidget* w) { clickLabelled(w, "Cancel"); }, true},
        Removal{"CloseBoxCommitsCancel", 2, [](int, QWidget* w) { w->close(); }, true},
        Removal{"EscapeCommitsCancel", 2,
                [](int, QWidget* w) { QTest::keyClick(w->windowHandle(), Qt::Key_Escape); }, true},
        Removal{"CloseBoxHidesABarePopup", 3, [](int, QWidget* w) { w->close(); }, false}),
    [](const ::testing::TestParamInfo<Removal>& p) { return std::string(p.param.name); });

TEST(ModalEscape, OnlyAPopupIsClosedByEscape)
{
    RegisterTestCallbacks();
    Events().clear();
    testutil::TempDir dir;
    const std::string file = WriteFile(dir, "modal.uir", ModalPanelFile());
    // The same dialog shown as a plain panel: Escape is just a key there.
    const int plain = LoadPanel(0, file, 2);
    ASSERT_GT(plain, 0);
    DisplayPanel(plain);
    QWidget* w = windowTitled(QStringLiteral("modal test dialog"));
    ASSERT_NE(w, nullptr);
    w->winId();
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    std::string title;
    EXPECT_GE(GetPanelAttribute(plain, ATTR_TITLE, title), 0);
    int visible = 0;
    GetPanelAttribute(plain, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 1);
    DiscardPanel(plain);
    settle();
}

}  // namespace
