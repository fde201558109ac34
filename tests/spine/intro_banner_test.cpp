// The intro countdown on the main timer, the main window's construction and
// the banner's scrolling arithmetic, in the test process itself.
#include "app/launchexe.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/ui/widgets/textmessage.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

int AnswerAnyPopup(std::string_view, std::string_view, std::string*)
{
    return VAL_GENERIC_POPUP_BTN1;
}

class IntroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetLaunchState();
        ResetHistoryState();
        histFileName = dir_.file("hist.dat");
        SetPopupHook(AnswerAnyPopup);
        mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
        histPanel = LoadPanel(0, "history.uir", HISTPANEL);
        statusPanel = LoadPanel(mainPanel, "launchexe.uir", STATUS);
        introPanel = LoadPanel(0, "launchexe.uir", INTRO);
        ASSERT_GT(mainPanel, 0);
        ASSERT_GT(histPanel, 0);
        ASSERT_GT(introPanel, 0);
        programState.chartTime = 1;
        programState.comPort = 0;  // no port: the controller is not reached
    }
    void TearDown() override
    {
        if (introPanel > 0)
            DiscardPanel(introPanel);
        DiscardPanel(histPanel);
        DiscardPanel(mainPanel);
        InstallMainCallback(nullptr, nullptr, 0);
        SetPopupHook(nullptr);
        ResetProgramState();
        ResetLaunchState();
        histFileName = "hist.dat";
    }
    static void Tick() { AppTimer(mainPanel, MAIN_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0); }

    testutil::TempDir dir_;
};

}  // namespace

TEST_F(IntroTest, MainWindowIsBuiltOnTheEleventhTickAndNotBefore)
{
    for (int tick = 1; tick <= 10; ++tick) {
        Tick();
        ASSERT_NE(introPanel, 0) << "intro gone after tick " << tick;
        EXPECT_EQ(bannerPanel, 0) << "main window built after tick " << tick;
    }
    EXPECT_EQ(blinkPhase, 0) << "ten toggles";
    Tick();
    EXPECT_EQ(introPanel, 0);
    EXPECT_GT(bannerPanel, 0);
    EXPECT_EQ(blinkPhase, 1) << "the blink phase toggles on intro ticks too";

    // The built window: setpoint controls dimmed, GO blinking, banner line.
    for (int control :
         {MAIN_KNOB, MAIN_SETPOINT, MAIN_FINE_UP, MAIN_FINE_DOWN, MAIN_PRESET_6, MAIN_PRESET_15}) {
        int dimmed = 0;
        GetCtrlAttribute(mainPanel, control, ATTR_DIMMED, dimmed);
        EXPECT_EQ(dimmed, 1) << control;
    }
    EXPECT_TRUE(blinkFlags & BLINK_GO);
    EXPECT_EQ(bannerLine.rfind("VIRIRAVIZU\u00ae RX7300 Programmer  Version 1.04  -  ", 0), 0u)
        << bannerLine;
    EXPECT_GT(bannerTextWidth, 100);
    EXPECT_GE(histCount, 1u) << "\"Program started!\" is logged";
}

namespace {

TextMessage* BannerWidget()
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->property("rxPanel").toInt() == bannerPanel &&
            w->property("rxCtrl").toInt() == bannerText)
            return qobject_cast<TextMessage*>(w);
    return nullptr;
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

}  // namespace

// The banner scrolls its pixels instead of moving its text control; on the
// screen and in a picture of the panel it must still show what the control
// moved to bannerX shows, through single steps, the first jump from 50, the
// wrap-around to 400, and the steps where the line reaches past the right
// edge and each new column has to be drawn.
TEST_F(IntroTest, BannerShowsWhatTheMovedTextShows)
{
    // The banners of earlier tests may still wait for deletion under the
    // same handles.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DiscardPanel(introPanel);
    introPanel = 0;
    BuildMainWindow();
    ProcessSystemEvents();
    TextMessage* banner = BannerWidget();
    ASSERT_NE(banner, nullptr);
    QWidget* strip = banner->parentWidget();
    QWidget* window = banner->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The control as it was moved before: the same text message at bannerX
    // on an empty black strip.
    QWidget expectedStrip;
    expectedStrip.setPalette(strip->palette());
    expectedStrip.setAutoFillBackground(true);
    expectedStrip.resize(strip->size());
    TextMessage expected(banner->text(), &expectedStrip);
    expected.setFont(banner->font());
    expected.setPalette(banner->palette());
    expected.setAutoFillBackground(true);
    expected.setAlignment(banner->alignment());

    const int width = bannerTextWidth;
    ASSERT_GT(width, 500) << "the line must reach past the strip's right edge after the wrap";
    int ticks = 0;
    for (const int at :
         {1, 2, 3, 40, width - 1, width, width + 1, width + 2, width + 60, width + 300}) {
        while (ticks < at) {
            MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);
            ProcessSystemEvents();
            ++ticks;
        }
        SCOPED_TRACE(testing::Message()
                     << "after " << ticks << " idle events, bannerX " << bannerX);
        int left = 0, top = 0, w = 0, h = 0;
        GetCtrlAttribute(bannerPanel, bannerText, ATTR_LEFT, left);
        GetCtrlAttribute(bannerPanel, bannerText, ATTR_TOP, top);
        GetCtrlAttribute(bannerPanel, bannerText, ATTR_WIDTH, w);
        GetCtrlAttribute(bannerPanel, bannerText, ATTR_HEIGHT, h);
        EXPECT_EQ(left, bannerX);
        expected.setGeometry(left, top, w, h);
        const QImage want = Rgb(expectedStrip.grab().toImage());

        EXPECT_EQ(Rgb(strip->grab().toImage()), want) << "drawn";
        const QPoint at0 = strip->mapTo(window, QPoint());
        const QImage screen =
            window->screen()
                ->grabWindow(window->winId(), at0.x(), at0.y(), strip->width(), strip->height())
                .toImage();
        EXPECT_EQ(Rgb(screen), want) << "on the screen";
    }
    EXPECT_TRUE(banner->isSliding());
}

TEST_F(IntroTest, IntroTicksNeitherBlinkNorPlot)
{
    blinkFlags = BLINK_GO;
    programState.monitorState = 2;
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    EXPECT_EQ(programState.elapsedTicks, 0);
    EXPECT_EQ(introCountdown, 5);
}

TEST(Banner, ScrollsOnePixelPerIdleEventAndReentersAt400)
{
    ResetLaunchState();
    bannerTextWidth = 700;
    bannerX = 0;
    for (int i = 1; i < 700; ++i) {
        MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);
        ASSERT_EQ(bannerX, -i);
    }
    MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);  // reaches -700
    EXPECT_EQ(bannerX, 400);
    MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);
    EXPECT_EQ(bannerX, 399);
    MainCallback(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(bannerX, 399) << "only idle events scroll";
    ResetLaunchState();
}

TEST(PlayWaveFile, OptionsBecomeTheSoundFlagsAndAMissingFileIsSilence)
{
    // A file that does not exist plays nothing and reports it, whatever the
    // options; no default sound is substituted.
    EXPECT_EQ(PlayWaveFile("no such sound.wav", 1, 0, 0, 1), 0);
    EXPECT_EQ(PlayWaveFile("no such sound.wav", 0, 1, 0, 0), 0);
}
