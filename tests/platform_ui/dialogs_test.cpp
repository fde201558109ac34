// The real popups and the close box, driven through Qt as the operator would
// (these tests look at the widgets, so they include Qt themselves).
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using namespace uitest;

namespace {

// Operates popups and panels through Qt events and checks what the calls return and which events
// get recorded. A popup call blocks until the popup closes, so a test first arms whenPopupShows,
// whose timer fires inside the popup's own event loop and presses the key that ends it. The panel
// tests need no such timer: they close a window or fake a key and then look at Events(). That list
// is shared between tests, so they clear it first.
void pressKey(QWidget* w, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// Runs fn on the popup once it is up (polling, since exec() blocks).
void whenPopupShows(std::function<void(QWidget*)> fn)
{
    auto* timer = new QTimer(qApp);
    // fn is captured by value because whenPopupShows returns long before the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        if (QWidget* popup = QApplication::activeModalWidget()) {
            // Stopped before fn runs, so that a tick during fn or for a later popup can't call it
            // again.
            timer->stop();
            timer->deleteLater();
            fn(popup);
        }
    });
    timer->start(10);
}

// One key press in the popup: which control starts active, what is typed, and the button and text
// expected back.
struct GenericCase {
    Qt::Key key;
    int activeCtrl;
    int expected;
    const char* typed;
    const char* response;
};

class GenericPopupKeys : public ::testing::TestWithParam<GenericCase> {};

TEST_P(GenericPopupKeys, EnterAndEscapePressTheirButtons)
{
    const GenericCase c = GetParam();
    whenPopupShows([c](QWidget* popup) {
        QWidget* focus = popup->focusWidget();
        auto* edit = popup->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The other row starts on a button, where the edit field isn't expected to have the focus.
        if (c.activeCtrl == VAL_GENERIC_POPUP_INPUT_STRING) {
            EXPECT_EQ(focus, edit);
        }
        edit->setText(QString::fromLatin1(c.typed));  // longer than allowed: cut
        // Sent to the widget with the focus, where a real key press would go.
        pressKey(focus != nullptr ? focus : popup, c.key);
    });
    // A start value that no row expects, so the popup must have written its text, also when it is
    // left with Escape.
    std::string response = "untouched";
    const int rc =
        GenericMessagePopup("Search History", "Search for:", "Search", "Forget it", "", &response,
                            5, 0, c.activeCtrl, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2);
    // In the last row button 2 is active, yet Return gives button 1: the Enter button wins over
    // the focused one.
    EXPECT_EQ(rc, c.expected);
    // With a limit of 5 characters, "error!" comes back as "error".
    EXPECT_EQ(response, c.response);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GenericPopupKeys,
    ::testing::Values(GenericCase{Qt::Key_Return, VAL_GENERIC_POPUP_INPUT_STRING,
                                  VAL_GENERIC_POPUP_BTN1, "error!", "error"},
                      GenericCase{Qt::Key_Escape, VAL_GENERIC_POPUP_INPUT_STRING,
                                  VAL_GENERIC_POPUP_BTN2, "err", "err"},
                      GenericCase{Qt::Key_Return, VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_BTN1,
                                  "x", "x"}));

TEST(MessagePopupReal, ReturnsWhenClosed)
{
    whenPopupShows([](QWidget* popup) {
        pressKey(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Return);
    });
    EXPECT_EQ(
        MessagePopup("WARNING",
                     "Some program information could not be retrieved. Defaults will be used."),
        0);
}

TEST(CloseBox, CommitsTheCloseControlOrHides)
{
    RegisterTestCallbacks();
    Events().clear();
    testutil::TempDir dir;
    const std::string file = WriteFile(dir, "test.uir", AllKindsPanelFile());
    const int withClose = LoadPanel(0, file, 1);
    ASSERT_GT(withClose, 0);
    SetPanelAttribute(withClose, ATTR_TITLE, "closing test");
    DisplayPanel(withClose);
    // The window is looked up by its title, which is why a distinctive one was set before.
    QWidget* w = windowTitled(QStringLiteral("closing test"));
    ASSERT_NE(w, nullptr);
    w->close();
    // close() delivers its event before it returns, so the commit is recorded without pumping
    // events.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].control, P_BUTTON);
    EXPECT_EQ(Events()[0].event, EVENT_COMMIT);
    int visible = 0;
    GetPanelAttribute(withClose, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 1);  // the close control's callback decides
    DiscardPanel(withClose);

    // Without a close control and a panel callback the close box hides.
    const int plain = NewPanel(0, "plain panel", 10, 10, 100, 200);
    DisplayPanel(plain);
    w = windowTitled(QStringLiteral("plain panel"));
    ASSERT_NE(w, nullptr);
    w->close();
    GetPanelAttribute(plain, ATTR_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    // Showing it again succeeds only if the close box hid the panel rather than discarding it.
    EXPECT_EQ(DisplayPanel(plain), 0);  // still there
    DiscardPanel(plain);
    testutil::PumpEvents(1);
}

TEST(NumericEntry, ArrowKeyStepsAndCommits)
{
    RegisterTestCallbacks();
    Events().clear();
    testutil::TempDir dir;
    const int p = LoadPanel(0, WriteFile(dir, "test.uir", AllKindsPanelFile()), 1);
    ASSERT_GT(p, 0);
    DisplayPanel(p);
    SetActiveCtrl(p, P_NUM);
    FakeCtrlEvent(p, P_NUM, EVENT_KEYPRESS, VAL_UP_ARROW_VKEY, 0);
    float f = 0;
    GetCtrlVal(p, P_NUM, f);
    EXPECT_EQ(f, 26.0f);
    // Keeps the events of P_NUM alone, in the order they came. The list must match exactly, so
    // activating the control beforehand may not add an event for it.
    std::vector<int> events;
    for (const Recorded& r : Events())
        if (r.control == P_NUM)
            events.push_back(r.event);
    // The key is reported first, then the changed value, and the commit last.
    EXPECT_EQ(events, (std::vector<int>{EVENT_KEYPRESS, EVENT_VAL_CHANGED, EVENT_COMMIT}));
    DiscardPanel(p);
    testutil::PumpEvents(1);
}

}  // namespace
