// A value or attribute set to what the control already holds is left alone
// (the readings set the same ones every second); what the operator or
// another attribute changed in between must still be put back by it.
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

using namespace uitest;

namespace {

class UnchangedSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RegisterTestCallbacks();
        Events().clear();
        panel = LoadPanel(0, WriteFile(dir, "test.uir", AllKindsPanelFile()), 1);
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
        DisplayPanel(panel);
    }
    void TearDown() override
    {
        if (panel > 0)
            DiscardPanel(panel);
        testutil::PumpEvents(1);
    }

public:
    void Key(int control, int key) { FakeCtrlEvent(panel, control, EVENT_KEYPRESS, key, 0); }
    void Type(int control, const std::string& text)
    {
        Key(control, VAL_MENUKEY_MODIFIER | 'A');
        for (const char ch : text)
            Key(control, static_cast<unsigned char>(ch));
    }

protected:
    testutil::TempDir dir;
    int panel = 0;
};

struct EntryCase {
    const char* name;
    // What happens between two sets of the same value.
    std::function<void(UnchangedSetTest&, int panel)> between;
    // What the entry shows after the second set.
    const char* shown;
};

// The numeric entry TESTP_NUM (float, one decimal, -10..125) set to 25.5,
// something else changes it, then it is set to 25.5 again.
const EntryCase entryCases[] = {
    {"TypedAndCommitted",
     [](UnchangedSetTest& t, int) {
         t.Type(P_NUM, "40");
         t.Key(P_NUM, VAL_ENTER_VKEY);
     },
     "25.5"},
    {"TypedNotCommitted", [](UnchangedSetTest& t, int) { t.Type(P_NUM, "40"); }, "25.5"},
    {"SteppedUp", [](UnchangedSetTest& t, int) { t.Key(P_NUM, VAL_UP_ARROW_VKEY); }, "25.5"},
    {"SteppedUpAndDown",
     [](UnchangedSetTest& t, int) {
         t.Key(P_NUM, VAL_UP_ARROW_VKEY);
         t.Key(P_NUM, VAL_DOWN_ARROW_VKEY);
     },
     "25.5"},
    {"PrecisionRaised",
     [](UnchangedSetTest&, int p) { SetCtrlAttribute(p, P_NUM, ATTR_PRECISION, 2); }, "25.50"},
    {"PrecisionSetToItsValue",
     [](UnchangedSetTest&, int p) { SetCtrlAttribute(p, P_NUM, ATTR_PRECISION, 1); }, "25.5"},
    {"RangeNarrowedBelow",
     [](UnchangedSetTest&, int p) { SetCtrlAttribute(p, P_NUM, ATTR_MAX_VALUE, 20.0); }, "20.0"},
    {"RangeSetToItsEnds",
     [](UnchangedSetTest&, int p) {
         SetCtrlAttribute(p, P_NUM, ATTR_MAX_VALUE, 125.0);
         SetCtrlAttribute(p, P_NUM, ATTR_MIN_VALUE, -10.0);
     },
     "25.5"},
    {"Blanked",
     [](UnchangedSetTest&, int p) {
         SetCtrlVal(p, P_NUM, std::numeric_limits<double>::quiet_NaN());
     },
     "25.5"},
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntrySetTwice : public UnchangedSetTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntrySetTwice, TheSecondSetShowsTheValueAgain)
{
    const EntryCase& c = GetParam();
    ASSERT_EQ(SetCtrlVal(panel, P_NUM, 25.5), 0);
    ASSERT_EQ(ShownText(panel, P_NUM), "25.5");
    c.between(*this, panel);
    testutil::PumpEvents(1);
    ASSERT_EQ(SetCtrlVal(panel, P_NUM, 25.5), 0);
    EXPECT_EQ(ShownText(panel, P_NUM), c.shown);
    double v = 0.0;
    ASSERT_EQ(GetCtrlVal(panel, P_NUM, v), 0);
    EXPECT_EQ(v, std::stod(c.shown));
}

INSTANTIATE_TEST_SUITE_P(UnchangedSet, EntrySetTwice, ::testing::ValuesIn(entryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& p) { return p.param.name; });

// The knob turned by the operator goes back to the value the program sets
// again, though that is the value it was last given.
TEST_F(UnchangedSetTest, KnobTurnedByTheOperatorTakesTheSameValueAgain)
{
    ASSERT_EQ(SetCtrlVal(panel, P_KNOB, 30.0), 0);
    Key(P_KNOB, VAL_UP_ARROW_VKEY);
    double turned = 0.0;
    ASSERT_EQ(GetCtrlVal(panel, P_KNOB, turned), 0);
    ASSERT_EQ(turned, 30.5) << "the up arrow should have turned the knob by its increment";
    ASSERT_EQ(SetCtrlVal(panel, P_KNOB, 30.0), 0);
    double v = 0.0;
    ASSERT_EQ(GetCtrlVal(panel, P_KNOB, v), 0);
    EXPECT_EQ(v, 30.0);
}

// A caption with a mnemonic takes the button's shortcut; the control's own
// key, set again to what it was, must win it back.
TEST_F(UnchangedSetTest, ShortcutKeySetAgainAfterAMnemonicCaption)
{
    const int key = VAL_MENUKEY_MODIFIER | 'G';
    ASSERT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_SHORTCUT_KEY, key), 0);
    auto* button = qobject_cast<QAbstractButton*>(WidgetOf(panel, P_BUTTON));
    ASSERT_NE(button, nullptr);
    const QKeySequence own = button->shortcut();
    ASSERT_FALSE(own.isEmpty());
    button->setText(QStringLiteral("&Run"));
    ASSERT_NE(button->shortcut(), own) << "Qt no longer takes the mnemonic as the shortcut";
    ASSERT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_SHORTCUT_KEY, key), 0);
    EXPECT_EQ(button->shortcut(), own);
}

// Visibility, dimming and colours set back to what the record holds after
// the widget was changed underneath it are applied again.
TEST_F(UnchangedSetTest, SharedAttributesFollowTheWidgetNotOnlyTheRecord)
{
    QWidget* text = WidgetOf(panel, P_TEXT);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(SetCtrlAttribute(panel, P_TEXT, ATTR_VISIBLE, 1), 0);
    text->hide();
    ASSERT_EQ(SetCtrlAttribute(panel, P_TEXT, ATTR_VISIBLE, 1), 0);
    EXPECT_FALSE(text->isHidden());

    QWidget* button = WidgetOf(panel, P_BUTTON);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_DIMMED, 0), 0);
    button->setEnabled(false);
    ASSERT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_DIMMED, 0), 0);
    EXPECT_TRUE(button->isEnabled());

    ASSERT_EQ(SetCtrlAttribute(panel, P_TEXT, ATTR_LEFT, 40), 0);
    text->move(90, text->y());
    ASSERT_EQ(SetCtrlAttribute(panel, P_TEXT, ATTR_LEFT, 40), 0);
    EXPECT_EQ(text->x(), 40);
}

}  // namespace
