// Every widget paints (on a dark and on a light panel) without crashing and
// draws what its state says. Set RX_WIDGET_SHOTS to a folder to keep the
// pictures for a look.
#include "platform/ui/widgets/colorlist.h"
#include "platform/ui/widgets/gauge.h"
#include "platform/ui/widgets/led.h"
#include "platform/ui/widgets/picturering.h"
#include "platform/ui/widgets/stripchart.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The ASSERT leaves this helper, not the calling test, so after a null pixmap the test goes on to
// its next picture. The name must differ for each picture of a run, or a later one overwrites an
// earlier one.
void Save(const QPixmap& pm, const testutil::TempDir& dir, const QString& name)
{
    ASSERT_FALSE(pm.isNull()) << name.toStdString();
    EXPECT_TRUE(pm.save(QString::fromStdString(dir.file(name.toStdString()))))
        << name.toStdString();
    // The extra copy is a convenience: its result is not checked, so a folder that cannot be
    // written to does not fail the test.
    if (const char* keep = std::getenv("RX_WIDGET_SHOTS"))
        pm.save(QDir(QString::fromLocal8Bit(keep)).filePath(name));
}

// The middle is taken from the image's own size, not the widget's, because on a scaled display a
// grab has more pixels than the widget has logical units.
QColor CentreOf(QWidget& w)
{
    const QImage img = w.grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

TEST(WidgetPainting, EveryWidgetGrabsOnDarkAndLightPanels)
{
    testutil::TempDir dir;
    const std::array<std::pair<const char*, QColor>, 2> panels = {
        {{"dark", QColor(0x2b, 0x30, 0x36)}, {"light", QColor(0xe4, 0xe4, 0xe0)}}};
    for (const auto& [name, back] : panels) {
        // Declared before the widgets that sit on it, and built anew for each colour so that no
        // palette or state carries over from the dark pass to the light one.
        QWidget panel;
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::WindowText,
                     qGray(back.rgb()) < 128 ? QColor(0xee, 0xee, 0xee) : QColor(0x11, 0x11, 0x11));
        panel.setPalette(pal);
        panel.setAutoFillBackground(true);
        panel.resize(1040, 300);
        const QString suffix = QString("_%1.png").arg(name);

        auto gauge = std::make_unique<GaugeWidget>(&panel);
        gauge->setGeometry(10, 10, 220, 220);
        gauge->setRange(-10, 125);
        gauge->setColorRamp({{0, QColor(0, 204, 255)}, {100, QColor(192, 192, 192)}},
                            QColor(255, 0, 0));
        gauge->setValue(23.4);
        gauge->setLabel("Process Value");
        auto knob = std::make_unique<GaugeWidget>(&panel);
        knob->setGeometry(240, 10, 220, 220);
        // The gauge's Celsius range in Fahrenheit: -10 becomes 14 and 125 becomes 257, as the
        // ramp's 0 and 100 become 32 and 212.
        knob->setRange(14, 257);
        knob->setColorRamp({{32, QColor(0, 204, 255)}, {212, QColor(192, 192, 192)}},
                           QColor(255, 0, 0));
        // Above the ramp's last entry, 212, so the colour for this value is the red given as
        // hiColor; the gauge's 23.4 falls between two entries and gets a blend.
        knob->setValue(230);
        knob->setKnobMode(true);
        knob->setLabel("Setpoint");
        auto dimmed = std::make_unique<GaugeWidget>(&panel);
        dimmed->setGeometry(470, 10, 160, 160);
        // A span of 1 with two decimals, on a disabled knob, covers a fractional scale and the
        // dimmed look together.
        dimmed->setRange(0, 1);
        dimmed->setPrecision(2);
        dimmed->setValue(0.35);
        dimmed->setKnobMode(true);
        dimmed->setEnabled(false);
        auto ledOn = std::make_unique<LedWidget>(&panel);
        ledOn->setGeometry(640, 10, 24, 24);
        ledOn->setOn(true);
        auto ledRed = std::make_unique<LedWidget>(&panel);
        ledRed->setGeometry(670, 10, 24, 24);
        ledRed->setColors(Qt::red, QColor(0x40, 0, 0));
        ledRed->setOn(true);
        auto ledOff = std::make_unique<LedWidget>(&panel);
        ledOff->setGeometry(700, 10, 24, 24);
        auto list = std::make_unique<QListWidget>(&panel);
        list->setGeometry(640, 40, 390, 120);
        auto delegate = std::make_unique<ColorListDelegate>(list.get());
        // The list does not take ownership through setItemDelegate; the delegate is released here
        // because the list, passed as its parent, deletes it.
        list->setItemDelegate(delegate.release());
        // The history list is black on the dark panel; on the light one it keeps
        // the style's white base, where the white and yellow codes must still read.
        if (qGray(back.rgb()) < 128) {
            QPalette lp = list->palette();
            lp.setColor(QPalette::Base, Qt::black);
            lp.setColor(QPalette::Text, QColor(0xc0, 0xc0, 0xc0));
            list->setPalette(lp);
        }
        const QString esc(QChar(27));
        list->addItem("3/14 09:05 " + esc + "fgFFFFFFSTAT: Program started!");
        list->addItem("3/14 09:06 " + esc + "fgFFFF00INFO: " + esc +
                      "fgFFFFFFGlobal chart time 10");
        list->addItem("3/14 09:07 " + esc + "fgFF00FFWARN: " + esc + "fgFFFFFFlow");
        list->addItem("3/14 09:08 " + esc + "fgFF0000ERR : " + esc + "fgFFFFFFtime-out");
        // The label ends in a code cut short after two digits, which has to stay visible as text.
        list->addItem("3/14 09:09 " + esc + "fg00FF00DONE: " + esc + "fgFFFFFFok " + esc + "fg12");
        // Rows count from 0, so this selects the WARN line and has a coloured label painted in the
        // selected state as well.
        list->setCurrentRow(2);
        auto ring = std::make_unique<PictureRing>(&panel);
        ring->setGeometry(640, 170, 120, 120);
        QImage frame(64, 32, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before it is saved. At 64 by 32
        // it is twice as wide as high, while the ring's area is square.
        frame.fill(QColor(0x30, 0x80, 0xd0));
        const QString framePath = QString::fromStdString(dir.file("frame.png"));
        frame.save(framePath);
        ring->setPictures({framePath});

        Save(gauge->grab(), dir, "gauge" + suffix);
        Save(knob->grab(), dir, "knob" + suffix);
        Save(list->grab(), dir, "list" + suffix);
        Save(panel.grab(), dir, "panel" + suffix);
        // From here the panel is the sole owner and deletes its children at the end of the pass;
        // release gives up the pointers without deleting anything.
        gauge.release();
        knob.release();
        dimmed.release();
        ledOn.release();
        ledRed.release();
        ledOff.release();
        list.release();
        ring.release();
    }

    // The chart, light with the default colours and dark with the panel's,
    // on its first screen (labels up to the right edge) and scrolled.
    for (const bool dark : {false, true}) {
        StripChartWidget chart;
        if (dark) {
            QPalette pal = chart.palette();
            pal.setColor(QPalette::Window, QColor(0x2b, 0x30, 0x36));
            chart.setPalette(pal);
            chart.setColors(QColor(0, 0, 0), QColor(0x50, 0x50, 0x50), QColor(0xee, 0xee, 0xee));
        }
        chart.resize(640, 320);
        chart.show();
        chart.setTraces({"Process Value", "Set Value"},
                        {QColor(255, 208, 42), QColor(63, 208, 255)});
        // With one point a second, 61 points span 0 to 60 s with both ends included, so six
        // divisions are 10 s each, as the axis name says.
        chart.setPointsPerScreen(61);
        chart.setXDivisions(6);
        chart.setXName("10 Seconds/Div (1 Min/Frame)");
        chart.setYName("Process Value (\u00b0C)");
        chart.setYRange(0, 48);
        chart.insertXLabel(-1, "0m", 0);
        // Minute m covers the seconds from 60(m - 1): for m = 2 the labels 10s to 50s stand at 70
        // to 110 and 2m at 120. They run on to 180, beyond the last point of either chart.
        for (int m = 1; m <= 3; ++m) {
            for (int s = 10; s <= 50; s += 10)
                chart.insertXLabel(-1, QString("%1s").arg(s), 60.0 * (m - 1) + s);
            chart.insertXLabel(-1, QString("%1m").arg(m), 60.0 * m);
        }
        // 45 points stay within the first screen of 61; 100 points overrun it by 39 and make the
        // chart scroll.
        const int points = dark ? 100 : 45;
        for (int i = 0; i < points; ++i) {
            // One value for each trace, in the order given to setTraces. The first starts at 20
            // and closes in on the constant 23 with a small ripple, well inside the 0 to 48 axis.
            // The cast is needed because braces do not allow narrowing a double to float.
            const std::array<float, 2> v = {
                static_cast<float>(23.0 - 3.0 * std::exp(-i / 20.0) + 0.2 * std::sin(i / 3.0)),
                23.0f};
            chart.plot(v);
        }
        // Redraws at once, so the grab below does not depend on the event loop running first.
        chart.customPlot()->replot(QCustomPlot::rpImmediateRefresh);
        Save(chart.grab(), dir, dark ? "chart_dark.png" : "chart_light.png");
    }
}

TEST(WidgetPainting, LedCentreShowsItsState)
{
    LedWidget led;
    led.resize(30, 30);
    led.setColors(QColor(255, 0, 0), QColor(40, 0, 0));
    // Sampled before setOn, while the LED is still in its initial off state.
    const QColor off = CentreOf(led);
    led.setOn(true);
    EXPECT_TRUE(led.isOn());
    const QColor on = CentreOf(led);
    // The two set reds are 215 apart; asking for 80 leaves room for shading at the centre. The
    // next check fails if the centre is washed out to white or grey, where red and green are
    // equal.
    EXPECT_GT(on.red(), off.red() + 80);
    EXPECT_GT(on.red(), on.green());
}

}  // namespace
