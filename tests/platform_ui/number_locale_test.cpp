// Numbers on the panels under a user locale with a decimal comma: the window
// writes every number with a point, and an entry takes a typed point or
// comma alike, committed by Enter or by leaving the field.
#include "app/state.h"
#include "platform/ui/widgets/stripchart.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "ui/launchexe.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

int AnswerPopup(std::string_view, std::string_view, std::string*) { return VAL_GENERIC_POPUP_BTN1; }

class NumberLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets of panels discarded by earlier tests may still wait for
        // deletion under the same handles.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        saved = QLocale();
        // What QApplication makes of LANG=de_DE.UTF-8.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ResetProgramState();
        SetPopupHook(AnswerPopup);
        panel = LoadPanel(0, "launchexe.uir", MAIN);
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
        mainPanel = panel;
    }
    void TearDown() override
    {
        if (setup > 0)
            DiscardPanel(setup);
        if (panel > 0)
            DiscardPanel(panel);
        SetPopupHook(nullptr);
        ResetProgramState();
        QLocale::setDefault(saved);
    }

    void Type(int p, int control, std::string_view text)
    {
        FakeCtrlEvent(p, control, EVENT_KEYPRESS, VAL_MENUKEY_MODIFIER | 'A', 0);
        for (const char ch : text)
            FakeCtrlEvent(p, control, EVENT_KEYPRESS, static_cast<unsigned char>(ch), 0);
        FakeCtrlEvent(p, control, EVENT_KEYPRESS, VAL_ENTER_VKEY, 0);
    }

    QLocale saved;
    int panel = 0;
    int setup = 0;
};

TEST_F(NumberLocaleTest, EveryNumberOfTheWindowIsWrittenWithAPoint)
{
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","))
        << "the test locale has no decimal comma";
    SetCtrlVal(panel, MAIN_SV_DISPLAY, 25.0f);
    SetCtrlVal(panel, MAIN_PV_DISPLAY, 23.4f);
    SetCtrlVal(panel, MAIN_SETPOINT, 37.0f);
    EXPECT_EQ(ShownText(panel, MAIN_SV_DISPLAY), "25.0");
    EXPECT_EQ(ShownText(panel, MAIN_PV_DISPLAY), "23.4");
    EXPECT_EQ(ShownText(panel, MAIN_SETPOINT), "37.0");
    // The gauges' and the knob's readouts and scales, and the chart's axis.
    for (const int control : {MAIN_SV_GAUGE, MAIN_PV_GAUGE, MAIN_KNOB}) {
        QWidget* w = WidgetOf(panel, control);
        ASSERT_NE(w, nullptr) << control;
        EXPECT_EQ(w->locale().toString(23.5, 'f', 1), QStringLiteral("23.5")) << control;
    }
    auto* chart = qobject_cast<StripChartWidget*>(WidgetOf(panel, MAIN_CHART));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->customPlot()->locale().toString(12.5, 'f', 1), QStringLiteral("12.5"));
}

TEST_F(NumberLocaleTest, EntriesTakeAPointOrAComma)
{
    programState.tempUnit = 1;
    programState.decimalPoint = 1;
    SetCtrlAttribute(panel, MAIN_SETPOINT, ATTR_DIMMED, 0);
    setup = LoadPanel(0, "launchexe.uir", MSPPANEL);
    ASSERT_GT(setup, 0) << GetLastPanelLoadError();
    SetCtrlAttribute(setup, SETUP_UPPER, ATTR_DIMMED, 0);
    SetCtrlAttribute(setup, SETUP_LOWER, ATTR_DIMMED, 0);

    struct Case {
        int panelOfEntry;
        int control;
        const char* typed;
        float value;
        const char* shown;
    };
    const Case cases[] = {
        {panel, MAIN_SETPOINT, "37.5", 37.5f, "37.5"},
        {panel, MAIN_SETPOINT, "38,5", 38.5f, "38.5"},
        {setup, SETUP_UPPER, "87.5", 87.5f, "87.5"},
        {setup, SETUP_UPPER, "88,5", 88.5f, "88.5"},
        {setup, SETUP_LOWER, "-2,5", -2.5f, "-2.5"},
    };
    for (const Case& c : cases) {
        Type(c.panelOfEntry, c.control, c.typed);
        float v = -999.0f;
        GetCtrlVal(c.panelOfEntry, c.control, v);
        EXPECT_EQ(v, c.value) << c.typed;
        EXPECT_EQ(ShownText(c.panelOfEntry, c.control), c.shown) << c.typed;
    }
    EXPECT_EQ(programState.setValue.load(), 38.5f);
}

// Leaving the field commits the entry as Enter does.
TEST_F(NumberLocaleTest, LeavingTheSetpointFieldCommitsIt)
{
    programState.tempUnit = 1;
    programState.decimalPoint = 1;
    programState.setValue = 25.0f;
    SetCtrlVal(panel, MAIN_SETPOINT, 25.0f);
    for (const int control : {MAIN_SETPOINT, MAIN_GO})
        SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
    DisplayPanel(panel);
    QWidget* field = WidgetOf(panel, MAIN_SETPOINT);
    QWidget* go = WidgetOf(panel, MAIN_GO);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(go, nullptr);
    field->window()->activateWindow();
    field->setFocus(Qt::TabFocusReason);
    testutil::PumpEvents(50);
    if (!field->hasFocus())
        GTEST_SKIP() << "the window system gives no focus here";
    FakeCtrlEvent(panel, MAIN_SETPOINT, EVENT_KEYPRESS, VAL_MENUKEY_MODIFIER | 'A', 0);
    for (const char ch : std::string_view("42,5"))
        FakeCtrlEvent(panel, MAIN_SETPOINT, EVENT_KEYPRESS, static_cast<unsigned char>(ch), 0);
    EXPECT_EQ(programState.setValue.load(), 25.0f);
    go->setFocus(Qt::TabFocusReason);
    testutil::PumpEvents(50);
    EXPECT_EQ(programState.setValue.load(), 42.5f);
    float knob = 0.0f;
    GetCtrlVal(panel, MAIN_KNOB, knob);
    EXPECT_EQ(knob, 42.5f);
}

}  // namespace

// An indicator with nothing to show (NaN) shows no number at all, keeps that
// through a change of its decimals, and shows the next number again, also
// when it is the number it showed before.
TEST_F(NumberLocaleTest, NaNShowsNoNumberUntilTheNextOne)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    SetCtrlVal(panel, MAIN_PV_DISPLAY, 23.4f);
    SetCtrlVal(panel, MAIN_PV_DISPLAY, none);
    EXPECT_EQ(ShownText(panel, MAIN_PV_DISPLAY), "");
    float v = 0.0f;
    GetCtrlVal(panel, MAIN_PV_DISPLAY, v);
    EXPECT_TRUE(std::isnan(v));
    SetCtrlAttribute(panel, MAIN_PV_DISPLAY, ATTR_PRECISION, 0);
    EXPECT_EQ(ShownText(panel, MAIN_PV_DISPLAY), "");
    SetCtrlAttribute(panel, MAIN_PV_DISPLAY, ATTR_PRECISION, 1);
    SetCtrlVal(panel, MAIN_PV_DISPLAY, 23.4f);
    EXPECT_EQ(ShownText(panel, MAIN_PV_DISPLAY), "23.4");
}
