// A sliding text message on a real X server: on X11 its moves go straight
// into the window, past the backing store, so only the screen shows whether
// they are right, and the screen must stay right when another window has
// covered the strip and goes away. These tests skip on other platforms;
// CTest runs them once more on a private Xvfb screen.
#include "platform/ui/widgets/textmessage.h"

#include "support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QImage ScreenOf(QWidget& widget)
{
    QWidget* top = widget.window();
    const QPoint at = widget.mapTo(top, QPoint());
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool Exposed(QWidget& w)
{
    return widgettest::PumpUntil(
        [&] { return w.windowHandle() != nullptr && w.windowHandle()->isExposed(); }, 5000);
}

void Black(QWidget& w)
{
    QPalette palette = w.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    w.setPalette(palette);
    w.setAutoFillBackground(true);
}

// A window with a black strip at the top and a line of white text on it,
// and beside it, off the screen's path, the same text moved by hand: what the
// strip must show.
struct Strip {
    // width: that of the message, narrower than its text; 0 fits the text.
    explicit Strip(int width = 0)
    {
        window.resize(600, 120);
        window.move(0, 0);
        strip.setGeometry(0, 10, 500, 25);
        Black(strip);
        Black(message);
        message.adjustSize();
        message.move(50, 5);
        Black(expectedStrip);
        expectedStrip.resize(strip.size());
        Black(expected);
        expected.adjustSize();
        if (width > 0) {
            message.resize(width, message.height());
            expected.resize(width, expected.height());
        }
    }
    QImage want(int at)
    {
        expected.move(at, 5);
        return expectedStrip.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Moves the text there a pixel at a time, as the banner moves it.
    void walkTo(int to)
    {
        for (const int step = to < left ? -1 : 1; left != to;) {
            left += step;
            message.moveLeftTo(left);
            QCoreApplication::processEvents();
        }
    }

    int left = 50;

    QWidget window;
    QWidget strip{&window};
    TextMessage message{
        QStringLiteral("RX7300 Programmer  Version 1.04  -  steady temperatures, day and night  -"),
        &strip};
    QWidget expectedStrip;
    TextMessage expected{message.text(), &expectedStrip};
};

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

TEST(TextMessageOnX11, EachMoveShowsOnTheScreenWhereTheMovedTextWouldBe)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server";
    Strip s;
    s.window.show();
    ASSERT_TRUE(Exposed(s.window));
    // One pixel at a time, then a jump, then across the strip's right edge so
    // the text comes in column by column.
    for (const int to : {49, 48, 47, 10, 0, -1, -40, 400, 399, 398, 460, 499, 499, 498}) {
        s.walkTo(to);
        ASSERT_TRUE(s.message.isSliding());
        EXPECT_EQ(ScreenOf(s.strip), s.want(to)) << "text at " << to;
    }
}

// The text cut off where the message ends, as a label cuts it, while the
// cut moves with it.
TEST(TextMessageOnX11, AMessageNarrowerThanItsTextShowsOnlyWhatFitsWhereverItMoves)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server";
    Strip s(150);
    s.window.show();
    ASSERT_TRUE(Exposed(s.window));
    for (const int to : {49, 48, 20, 0, -30, 400, 402, 420}) {
        s.walkTo(to);
        ASSERT_TRUE(s.message.isSliding());
        EXPECT_EQ(ScreenOf(s.strip), s.want(to)) << "text at " << to;
    }
}

TEST(TextMessageOnX11, AWindowThatCoveredTheStripLeavesNoOldPicture)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server";
    Strip s;
    s.window.show();
    ASSERT_TRUE(Exposed(s.window));
    s.walkTo(30);

    // A window over the right half of the strip while the text moves on; X
    // keeps nothing of what it hides.
    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setGeometry(QRect(s.strip.mapToGlobal(QPoint(200, -5)), QSize(300, 40)));
    cover.show();
    ASSERT_TRUE(Exposed(cover));
    s.walkTo(-60);
    cover.hide();
    widgettest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(ScreenOf(s.strip), s.want(-60)) << "right after the cover went";
    s.walkTo(-61);
    EXPECT_EQ(ScreenOf(s.strip), s.want(-61)) << "after one more move";
}

}  // namespace
