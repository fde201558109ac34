// Panels that scale their contents: every widget is its panel-file rectangle
// times the window's scale, after any number of resizes; the program keeps
// reading panel-file units; windows are fitted onto their screen (the test
// programs' offscreen screen is 1920 x 1200, see tests/common/test_main.cpp).
#include "platform/userint.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace uitest;

namespace {

// Checks that a panel's widgets grow and shrink with its window while the program goes on reading
// the sizes given in the panel file. The tests write the JSON below to a temporary folder and load
// it. Most then resize the window area and compare widget geometry with a rectangle worked out
// independently from the design numbers. The fixture holds the panel handle and discards it after
// the case. The later cases cover child panels, switching scaling on, and fitting windows onto the
// screen.
enum { S_GO = 2, S_GAUGE = 3, S_TEXT = 4, S_NUM = 5, S_FREE_TEXT = 6 };

// A panel of 400 x 300 units: a button, a gauge, a text of fixed size, a
// numeric with its caption above, and a text as wide as its words.
std::string ScalingPanelFile(bool scale)
{
    return std::string(R"({"panels": [{"number": 1, "constant": "SCALED", "title": "Scaled",
        "top": 40, "left": 40, "height": 300, "width": 400, "sizable": false, "scaleContents": )") +
           (scale ? "true" : "false") + R"(,
        "controls": [
          {"id": 2, "constant": "S_GO", "kind": "command", "top": 10, "left": 20,
           "width": 90, "height": 30, "label": "GO", "pointSize": 12},
          {"id": 3, "constant": "S_GAUGE", "kind": "gauge", "top": 50, "left": 20,
           "width": 150, "height": 150, "dataType": "float", "min": 0, "max": 100},
          {"id": 4, "constant": "S_TEXT", "kind": "text", "top": 210, "left": 200,
           "width": 180, "height": 20, "label": "fixed"},
          {"id": 5, "constant": "S_NUM", "kind": "numeric", "top": 80, "left": 250,
           "width": 101, "height": 27, "label": "Value", "dataType": "double", "pointSize": 10},
          {"id": 6, "constant": "S_FREE_TEXT", "kind": "text", "top": 250, "left": 33,
           "label": "as wide as its words", "pointSize": 9}
        ]}]})";
}

// Rounds the edges, not the size, so neighbours that share an edge still share it after scaling.
// The numeric at top 80, height 27, scaled by 217/300 has edges 57.87 and 77.40, which round to 58
// and 77. Its height is therefore 19, where rounding 27 * 0.7233 directly would give 20.
QRect Scaled(const QRect& d, double sx, double sy)
{
    const auto at = [](int v, double s) { return static_cast<int>(std::lround(v * s)); };
    return {at(d.left(), sx), at(d.top(), sy), at(d.left() + d.width(), sx) - at(d.left(), sx),
            at(d.top() + d.height(), sy) - at(d.top(), sy)};
}

class ScalingTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestCallbacks(); }
    void TearDown() override
    {
        // Zero means nothing was loaded and a failed load leaves an error code, so neither is
        // passed on as a handle.
        if (panel > 0)
            DiscardPanel(panel);
        // Gone at once: the next case's panel may get the same handle.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Load(bool scale = true)
    {
        const std::string file = WriteFile(dir, "scaled.uir", ScalingPanelFile(scale));
        panel = LoadPanel(0, file, 1);
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
    }

    // The window's area made this size, as a person's drag makes it.
    void ResizeArea(int width, int height)
    {
        // The two attributes are set one after the other, so the panel passes through a size with
        // the new width and the old height.
        ASSERT_EQ(SetPanelAttribute(panel, ATTR_SCALED_WIDTH, width), 0);
        ASSERT_EQ(SetPanelAttribute(panel, ATTR_SCALED_HEIGHT, height), 0);
        testutil::PumpEvents(10);
    }

    int Attr(int control, int attribute)
    {
        // Starts at -1 so that a failed read does not pass for a real position or size. The check
        // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
        int v = -1;
        EXPECT_EQ(GetCtrlAttribute(panel, control, attribute, v), 0);
        return v;
    }

    testutil::TempDir dir;
    int panel = 0;
};

// Design rectangles as x, y, width, height, whereas the panel file names top before left. They
// repeat the numbers in ScalingPanelFile and must change with them. S_FREE_TEXT is absent because
// the file gives it no size.
const struct {
    int control;
    QRect design;
} placed[] = {
    {S_GO, {20, 10, 90, 30}},
    {S_GAUGE, {20, 50, 150, 150}},
    {S_TEXT, {200, 210, 180, 20}},
    {S_NUM, {250, 80, 101, 27}},
};

TEST_F(ScalingTest, EveryControlIsItsDesignRectangleScaledAcrossAndDownAtEverySize)
{
    Load();
    const QFont goAtDesign = WidgetOf(panel, S_GO)->font();
    // Sizes a person might drag the window through, ending where it began.
    const QSize sizes[] = {{800, 600}, {283, 217}, {1000, 300}, {437, 911}, {613, 459}, {400, 300}};
    // The panel is not reloaded between sizes, so a layout computed from the previous widget
    // geometry would pile up rounding errors and miss the exact rectangles.
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        ResizeArea(size.width(), size.height());
        // Floating-point divisors matter: 283 / 400 in integers would be 0. The two factors often
        // differ; 1000 x 300 gives 2.5 across and 1 down, so there the button widens but its font
        // stays at design size.
        const double sx = size.width() / 400.0;
        const double sy = size.height() / 300.0;
        for (const auto& c : placed)
            EXPECT_EQ(WidgetOf(panel, c.control)->geometry(), Scaled(c.design, sx, sy))
                << "control " << c.control;
        // Fonts by the smaller factor: text never outgrows its control.
        EXPECT_NEAR(WidgetOf(panel, S_GO)->font().pointSizeF(),
                    goAtDesign.pointSizeF() * std::min(sx, sy), 0.01);
        // The caption stays right above its numeric.
        const QLabel* caption = nullptr;
        for (const QLabel* l : WidgetOf(panel, S_NUM)->parentWidget()->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Value"))
                caption = l;
        ASSERT_NE(caption, nullptr);
        // QRect::bottom() is the last row inside the rectangle, so a difference of 3 leaves two
        // clear rows. The gap is in pixels and stays the same at every scale.
        EXPECT_EQ(caption->geometry().bottom() + 3, WidgetOf(panel, S_NUM)->geometry().top());
        // What the program reads is the panel file's, whatever the size.
        EXPECT_EQ(Attr(S_TEXT, ATTR_LEFT), 200);
        EXPECT_EQ(Attr(S_TEXT, ATTR_TOP), 210);
        EXPECT_EQ(Attr(S_TEXT, ATTR_WIDTH), 180);
        EXPECT_EQ(Attr(S_TEXT, ATTR_HEIGHT), 20);
        int width = 0, height = 0;
        GetPanelAttribute(panel, ATTR_WIDTH, width);
        GetPanelAttribute(panel, ATTR_HEIGHT, height);
        EXPECT_EQ(width, 400);
        EXPECT_EQ(height, 300);
        GetPanelAttribute(panel, ATTR_SCALED_WIDTH, width);
        GetPanelAttribute(panel, ATTR_SCALED_HEIGHT, height);
        EXPECT_EQ(QSize(width, height), size);
    }
    // Exact equality, not the tolerance used in the loop: the original font has to come back
    // without drift.
    EXPECT_EQ(WidgetOf(panel, S_GO)->font(), goAtDesign) << "back at its size, back to its font";
}

TEST_F(ScalingTest, AMovedTextAndATextAsWideAsItsWordsAnswerInPanelFileUnits)
{
    Load();
    const int wordsWidth = Attr(S_FREE_TEXT, ATTR_WIDTH);
    const int wordsHeight = Attr(S_FREE_TEXT, ATTR_HEIGHT);
    // Guards the comparisons below: an unmeasured text with a width near zero would make them
    // meaningless.
    ASSERT_GT(wordsWidth, 40);
    ResizeArea(1000, 750);
    ASSERT_EQ(SetCtrlAttribute(panel, S_FREE_TEXT, ATTR_LEFT, 61), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, S_FREE_TEXT, ATTR_TOP, 101), 0);
    EXPECT_EQ(Attr(S_FREE_TEXT, ATTR_LEFT), 61);
    EXPECT_EQ(Attr(S_FREE_TEXT, ATTR_TOP), 101);
    EXPECT_EQ(Attr(S_FREE_TEXT, ATTR_WIDTH), wordsWidth);
    EXPECT_EQ(Attr(S_FREE_TEXT, ATTR_HEIGHT), wordsHeight);
    const QWidget* words = WidgetOf(panel, S_FREE_TEXT);
    // Odd units are used on purpose here: 61 * 2.5 = 152.5 and 101 * 2.5 = 252.5, so both
    // positions also show that halves round up.
    EXPECT_EQ(words->pos(), QPoint(153, 253)) << "61 and 101 units at 2.5 pixels each";
    EXPECT_GT(words->width(), wordsWidth * 2) << "its words in a font 2.5 times the size";
}

TEST_F(ScalingTest, AChildPanelScalesWithItsParentAndStandsInItsUnits)
{
    Load();
    // The numbers are top, left, height and width, in the parent's panel-file units.
    const int child = NewPanel(panel, "", 100, 50, 40, 200);
    ASSERT_GT(child, 0);
    const int text = NewCtrl(child, CTRL_TEXT_MSG, "inside", 5, 10);
    ASSERT_GT(text, 0);
    DisplayPanel(child);
    // 800 / 400 gives 2 across and 450 / 300 gives 1.5 down, so swapped axes would show in the
    // positions below.
    ResizeArea(800, 450);
    int top = 0, left = 0, width = 0, scales = 0;
    GetPanelAttribute(child, ATTR_TOP, top);
    GetPanelAttribute(child, ATTR_LEFT, left);
    GetPanelAttribute(child, ATTR_WIDTH, width);
    GetPanelAttribute(child, ATTR_SCALE_CONTENTS_ON_RESIZE, scales);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(left, 50);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(scales, 1) << "a child panel scales with its parent";
    // The text's parent is the child's content area, and the parent of that is the frame which is
    // placed in the outer panel.
    const QWidget* frame = WidgetOf(child, text)->parentWidget()->parentWidget();
    EXPECT_EQ(frame->pos(), QPoint(100, 150));
    // The frame adds one unit on both sides, and these scale too: 202 * 2 = 404.
    EXPECT_EQ(frame->width(), static_cast<int>(std::lround((200 + 2 * 1) * 2.0)));
    EXPECT_EQ(WidgetOf(child, text)->pos(), QPoint(20, 8));

    // Centred in its parent's units, placed at its parent's scale.
    SetPanelAttribute(child, ATTR_LEFT, VAL_AUTO_CENTER);
    GetPanelAttribute(child, ATTR_LEFT, left);
    // Reading back gives the computed position, 99, not the constant that asked for centring; on
    // screen that is 198.
    EXPECT_EQ(left, (400 - 202) / 2);
    EXPECT_EQ(frame->x(), static_cast<int>(std::lround(left * 2.0)));
}

TEST_F(ScalingTest, APanelThatDoesNotScaleKeepsItsLayoutAndFollowsItsWindow)
{
    Load(false);
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_SCALED_WIDTH, 800), UIE_BAD_ATTRIBUTE);
    ASSERT_EQ(SetPanelAttribute(panel, ATTR_WIDTH, 640), 0);
    for (const auto& c : placed)
        EXPECT_EQ(WidgetOf(panel, c.control)->geometry(), c.design);
    // Turned on, the same panel scales from then on.
    ASSERT_EQ(SetPanelAttribute(panel, ATTR_SCALE_CONTENTS_ON_RESIZE, 1), 0);
    // The width set above is the new design width, so the factor across is 1280 / 640 = 2 and not
    // 1280 / 400.
    ResizeArea(1280, 600);
    EXPECT_EQ(WidgetOf(panel, S_GAUGE)->geometry(), Scaled({20, 50, 150, 150}, 2.0, 2.0));
}

TEST_F(ScalingTest, AWindowTooLargeForItsScreenIsShrunkWithItsProportionsAndPutOnIt)
{
    Load();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1920, 1200)) << "the test programs' offscreen screen";
    // This is 7.5 times the design size. Height is the tighter limit, 1200 / 2250 against 1920 /
    // 3000, so the window becomes 1600 x 1200, which is a scale of 4.
    ResizeArea(3000, 2250);
    SetPanelPos(panel, 700, -400);
    DisplayPanel(panel);
    testutil::PumpEvents(20);
    int width = 0, height = 0, top = 0, left = 0;
    GetPanelAttribute(panel, ATTR_SCALED_WIDTH, width);
    GetPanelAttribute(panel, ATTR_SCALED_HEIGHT, height);
    GetPanelAttribute(panel, ATTR_TOP, top);
    GetPanelAttribute(panel, ATTR_LEFT, left);
    EXPECT_EQ(height, 1200);
    EXPECT_EQ(width, 1600) << "3:4 as it was";
    EXPECT_TRUE(screen.contains(QRect(left, top, width, height))) << left << "," << top;
    EXPECT_EQ(WidgetOf(panel, S_GAUGE)->geometry(), Scaled({20, 50, 150, 150}, 4.0, 4.0));
}

TEST_F(ScalingTest, ACentredDialogOpensCentredOnTheWindowItIsOpenedFromAndStaysOnTheScreen)
{
    Load();
    // Top comes first, then left. The 400 x 300 window then has its centre at 1520 + 200 and 500 +
    // 150.
    SetPanelPos(panel, 500, 1520);
    DisplayPanel(panel);
    testutil::PumpEvents(20);
    const std::string file = WriteFile(
        dir, "dialog.uir",
        R"({"panels": [{"number": 1, "constant": "DIALOG", "title": "Dialog", "top": -2147483648,
            "left": -2147483648, "height": 200, "width": 1000, "scaleContents": true,
            "controls": []}]})");
    const int dialog = LoadPanel(0, file, 1);
    ASSERT_GT(dialog, 0) << GetLastPanelLoadError();
    InstallPopup(dialog);
    testutil::PumpEvents(20);
    int top = 0, left = 0;
    GetPanelAttribute(dialog, ATTR_TOP, top);
    GetPanelAttribute(dialog, ATTR_LEFT, left);
    // The owner's centre is at 1720,650; centred there the dialog would
    // reach past the screen's right edge, so it stops at it.
    EXPECT_EQ(top, 650 - 100);
    // Centring alone would give left 1720 - 500 = 1220 and a right edge at 2220, beyond the 1920
    // pixels of the screen.
    EXPECT_EQ(left, 1920 - 1000);
    // The dialog was loaded without a parent, so discarding the fixture's panel would not take it
    // along.
    DiscardPanel(dialog);
}

}  // namespace
