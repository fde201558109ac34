#include "platform/ui/widgets/gauge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

const QColor kLightBlue(0, 204, 255);
const QColor kGrey(192, 192, 192);
const QColor kRed(255, 0, 0);

struct RampCase {
    double value;
    QColor expected;
};

// The Celsius ramp of the main window: light blue at 0, grey at 100, red above.
TEST(GaugeColorRamp, LooksUpBelowBetweenAndAbove)
{
    GaugeWidget g;
    g.setColorRamp({{0.0, kLightBlue}, {100.0, kGrey}}, kRed);
    const std::vector<RampCase> cases = {
        {-10.0, kLightBlue},           // below the first entry: its colour
        {0.0, kLightBlue},             // on the first entry
        {50.0, QColor(96, 198, 224)},  // halfway, channel by channel
        {25.0, QColor(48, 201, 239)},
        {100.0, kGrey},  // on the last entry: still the ramp
        {100.01, kRed},  // above the last entry: hiColor
        {125.0, kRed},
    };
    for (const auto& c : cases) {
        const QColor got = g.colorAt(c.value);
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(got.red(), c.expected.red(), 1);
        EXPECT_NEAR(got.green(), c.expected.green(), 1);
        EXPECT_NEAR(got.blue(), c.expected.blue(), 1);
    }
}

TEST(GaugeColorRamp, EntriesGivenOutOfOrderAreSorted)
{
    GaugeWidget g;
    g.setColorRamp({{212.0, kGrey}, {32.0, kLightBlue}}, kRed);
    EXPECT_EQ(g.colorAt(14.0), kLightBlue);
    EXPECT_EQ(g.colorAt(212.0), kGrey);
    EXPECT_EQ(g.colorAt(213.0), kRed);
}

TEST(GaugeColorRamp, ThreeEntriesInterpolateWithinTheirOwnInterval)
{
    const QList<QPair<double, QColor>> ramp = {
        {0.0, QColor(0, 0, 0)}, {10.0, QColor(200, 0, 0)}, {20.0, QColor(200, 200, 0)}};
    EXPECT_NEAR(ColorRampLookup(ramp, kRed, 5.0).red(), 100, 1);
    const QColor upper = ColorRampLookup(ramp, kRed, 15.0);
    EXPECT_NEAR(upper.red(), 200, 1);
    EXPECT_NEAR(upper.green(), 100, 1);
}

TEST(Gauge, ValueIsClampedToTheRangeWithoutSignals)
{
    GaugeWidget g;
    int emitted = 0;
    QObject::connect(&g, &GaugeWidget::valueChanging, [&](double) { ++emitted; });
    QObject::connect(&g, &GaugeWidget::valueCommitted, [&](double) { ++emitted; });
    g.setRange(-10.0, 125.0);
    g.setValue(200.0);
    EXPECT_DOUBLE_EQ(g.value(), 125.0);
    g.setValue(-50.0);
    EXPECT_DOUBLE_EQ(g.value(), -10.0);
    g.setValue(23.5);
    EXPECT_DOUBLE_EQ(g.value(), 23.5);
    // The Fahrenheit range pulls a Celsius-sized value up to its minimum.
    g.setValue(-5.0);
    g.setRange(14.0, 257.0);
    EXPECT_DOUBLE_EQ(g.value(), 14.0);
    EXPECT_EQ(emitted, 0);
}

TEST(Gauge, ReversedRangeIsTakenInOrder)
{
    GaugeWidget g;
    g.setRange(125.0, -10.0);
    EXPECT_DOUBLE_EQ(g.minimum(), -10.0);
    EXPECT_DOUBLE_EQ(g.maximum(), 125.0);
}

class KnobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        knob.resize(200, 200);
        knob.setRange(0.0, 100.0);
        knob.setIncrement(0.5);
        knob.setValue(20.0);
        knob.setKnobMode(true);
        QObject::connect(&knob, &GaugeWidget::valueChanging,
                         [this](double v) { changing.push_back(v); });
        QObject::connect(&knob, &GaugeWidget::valueCommitted,
                         [this](double v) { committed.push_back(v); });
    }
    void key(int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&knob, &press);
    }
    void mouse(QEvent::Type type, QPointF at)
    {
        QMouseEvent ev(type, at, knob.mapToGlobal(at), Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(&knob, &ev);
    }

    GaugeWidget knob;
    std::vector<double> changing;
    std::vector<double> committed;
};

TEST_F(KnobTest, ArrowKeysStepByTheIncrementAndCommitEachStep)
{
    key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(knob.value(), 20.5);
    key(Qt::Key_Down);
    key(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(knob.value(), 19.5);
    EXPECT_EQ(committed, (std::vector<double>{20.5, 20.0, 19.5}));
    EXPECT_EQ(changing, committed);
    key(Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(knob.value(), 24.5);
}

TEST_F(KnobTest, StepsStopAtTheEndsWithoutSignals)
{
    key(Qt::Key_End);
    EXPECT_DOUBLE_EQ(knob.value(), 100.0);
    committed.clear();
    key(Qt::Key_Up);
    key(Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(knob.value(), 100.0);
    EXPECT_TRUE(committed.empty());
    key(Qt::Key_Home);
    EXPECT_DOUBLE_EQ(knob.value(), 0.0);
}

TEST_F(KnobTest, TenthStepsDoNotCollectRoundingErrors)
{
    knob.setIncrement(0.1);
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Up);
    EXPECT_EQ(knob.value(), 21.0);
}

TEST_F(KnobTest, WheelNotchesStepAndCommit)
{
    QWheelEvent wheel(QPointF(100, 100), knob.mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&knob, &wheel);
    EXPECT_DOUBLE_EQ(knob.value(), 21.0);
    EXPECT_EQ(committed, (std::vector<double>{21.0}));
}

TEST_F(KnobTest, GaugeModeIgnoresTheOperator)
{
    knob.setKnobMode(false);
    key(Qt::Key_Up);
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {100, 10});
    mouse(QEvent::MouseButtonRelease, {100, 10});
    EXPECT_DOUBLE_EQ(knob.value(), 20.0);
    EXPECT_TRUE(changing.empty());
    EXPECT_TRUE(committed.empty());
}

TEST_F(KnobTest, DragTurnsWhileMovingAndCommitsOnRelease)
{
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {100, 10});  // straight up: the middle of the scale
    EXPECT_DOUBLE_EQ(knob.value(), 50.0);
    EXPECT_EQ(changing, (std::vector<double>{50.0}));
    EXPECT_TRUE(committed.empty());
    mouse(QEvent::MouseButtonRelease, {100, 10});
    EXPECT_EQ(committed, (std::vector<double>{50.0}));
}

TEST_F(KnobTest, PressOnTheScaleGrabsTheKnobThere)
{
    mouse(QEvent::MouseButtonPress, {190, 100});  // 3 o'clock: five sixths of the scale
    EXPECT_NEAR(knob.value(), 83.5, 0.01);        // snapped to the 0.5 increment
    EXPECT_EQ(changing.size(), 1u);
    EXPECT_TRUE(committed.empty());
    mouse(QEvent::MouseButtonRelease, {190, 100});
    EXPECT_EQ(committed.size(), 1u);
}

TEST_F(KnobTest, DragThroughTheGapDoesNotJumpToTheOtherEnd)
{
    mouse(QEvent::MouseButtonPress, {100, 10});
    mouse(QEvent::MouseMove, {190, 110});  // right, a little below: high on the scale
    mouse(QEvent::MouseMove, {150, 190});  // into the gap on the maximum's side
    EXPECT_DOUBLE_EQ(knob.value(), 100.0);
    mouse(QEvent::MouseMove, {60, 190});  // across the gap to the minimum's side
    EXPECT_DOUBLE_EQ(knob.value(), 100.0);
    mouse(QEvent::MouseButtonRelease, {60, 190});
    EXPECT_EQ(committed, (std::vector<double>{100.0}));
}

}  // namespace

namespace {

// A gauge keeps a picture of its dial between paints. Whatever changes the
// dial, a gauge that was on screen before the change looks exactly like one
// that is drawn for the first time after it.
struct DialChange {
    const char* name;
    std::function<void(GaugeWidget&)> apply;
    // Set on both gauges before the first one is drawn.
    std::function<void(GaugeWidget&)> setUp = [](GaugeWidget&) {};
};

void PrintTo(const DialChange& c, std::ostream* os) { *os << c.name; }

void Prepare(GaugeWidget& g)
{
    g.resize(220, 190);
    g.setRange(-10.0, 125.0);
    g.setPrecision(1);
    g.setColorRamp({{0.0, kLightBlue}, {100.0, kGrey}}, kRed);
    g.setLabel("Process Value");
    g.setValue(23.4);
}

QImage Painted(GaugeWidget& g) { return g.grab().toImage().convertToFormat(QImage::Format_RGB32); }

const DialChange dialChanges[] = {
    {"Value", [](GaugeWidget& g) { g.setValue(87.5); }},
    {"Range", [](GaugeWidget& g) { g.setRange(14.0, 257.0); }},
    {"Label", [](GaugeWidget& g) { g.setLabel("Set Value"); }},
    {"TextColour", [](GaugeWidget& g) { g.setTextColor(Qt::white); }},
    {"Size", [](GaugeWidget& g) { g.resize(180, 165); }},
    {"Font",
     [](GaugeWidget& g) {
         QFont f = g.font();
         f.setFamily("DejaVu Serif");
         g.setFont(f);
     }},
    // On a scale whose numbers have decimals.
    {"Locale", [](GaugeWidget& g) { g.setLocale(QLocale(QLocale::German)); },
     [](GaugeWidget& g) { g.setRange(0.0, 2.5); }},
    {"KnobMode", [](GaugeWidget& g) { g.setKnobMode(true); }},
    {"Dimmed", [](GaugeWidget& g) { g.setEnabled(false); }},
    {"DimmedAndBack",
     [](GaugeWidget& g) {
         g.setEnabled(false);
         g.grab();
         g.setEnabled(true);
         g.setValue(50.0);
     }},
};

class GaugeDial : public ::testing::TestWithParam<DialChange> {};

TEST_P(GaugeDial, ADialShownBeforeAChangeLooksLikeOneDrawnAfterIt)
{
    GaugeWidget shown;
    Prepare(shown);
    GetParam().setUp(shown);
    Painted(shown);
    GetParam().apply(shown);

    GaugeWidget fresh;
    Prepare(fresh);
    GetParam().setUp(fresh);
    GetParam().apply(fresh);
    EXPECT_TRUE(Painted(shown) == Painted(fresh));
}

std::string DialChangeName(const ::testing::TestParamInfo<DialChange>& change)
{
    return change.param.name;
}

INSTANTIATE_TEST_SUITE_P(Gauge, GaugeDial, ::testing::ValuesIn(dialChanges), DialChangeName);

}  // namespace

namespace {

// The needle's red (0xE8452C), the only red the dial of a gauge in its
// middle range has.
bool HasNeedle(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 50 && c.green() < 90 && c.blue() > 25 && c.blue() < 65)
                return true;
        }
    return false;
}

// A gauge reads the number it was given: beyond its scale the needle stops
// at the end, but the readout does not say the end's number.
TEST(GaugeReading, ANumberBeyondTheScaleIsReadWhileTheNeedleStopsAtTheEnd)
{
    GaugeWidget beyond;
    GaugeWidget end;
    Prepare(beyond);
    Prepare(end);
    beyond.setValue(140.0);
    end.setValue(125.0);
    EXPECT_DOUBLE_EQ(beyond.value(), 125.0);
    EXPECT_FALSE(Painted(beyond) == Painted(end)) << "140 is drawn exactly as 125";
}

// NaN is no value: no needle (a gauge at 0 would point at 0 and read "0"),
// and a knob without one has nothing for a key to step from.
TEST(GaugeReading, NoValueShowsNoNeedleAndGivesNoStep)
{
    GaugeWidget none;
    Prepare(none);
    none.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(none.value()));
    EXPECT_FALSE(HasNeedle(Painted(none)));
    GaugeWidget zero;
    Prepare(zero);
    zero.setValue(0.0);
    EXPECT_TRUE(HasNeedle(Painted(zero))) << "the test's needle colour is off";
    none.setValue(12.0);
    EXPECT_TRUE(HasNeedle(Painted(none))) << "a value after none";

    GaugeWidget knob;
    Prepare(knob);
    knob.setKnobMode(true);
    knob.setValue(std::numeric_limits<double>::quiet_NaN());
    int commits = 0;
    QObject::connect(&knob, &GaugeWidget::valueCommitted, [&](double) { ++commits; });
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&knob, &up);
    EXPECT_TRUE(std::isnan(knob.value()));
    EXPECT_EQ(commits, 0);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QCoreApplication::sendEvent(&knob, &home);
    EXPECT_DOUBLE_EQ(knob.value(), -10.0);
    EXPECT_EQ(commits, 1);
}

}  // namespace
