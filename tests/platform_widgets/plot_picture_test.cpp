// A chart leaving as a picture: the PNG carries its title line above the
// plot, the PDF is drawn on white with none of the screen's dark ground,
// and the chart on screen looks as it did before either.
#include "platform/ui/widgets/stripchart.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <string>

namespace plotpicturetest {
namespace {

const QColor kGround(0x0D, 0x11, 0x17);

// The chart of the main window as it looks: dark ground, light text.
void DarkChart(StripChartWidget& chart)
{
    chart.resize(560, 300);
    chart.setTraces({"Process value", "Set value"}, {QColor(0xFF, 0xB8, 0x6C), QColor(0x7F, 0xDB, 0xFF)});
    chart.setColors(kGround, QColor(0x30, 0x36, 0x3D), QColor(0xE6, 0xED, 0xF3));
    chart.setYRange(0, 50);
    for (int i = 0; i < 30; ++i) {
        const float v[2] = {20.0f + static_cast<float>(i) * 0.5f, 30.0f};
        chart.plot(v);
    }
    chart.show();
    QCoreApplication::processEvents();
}

// Every colour a page stream of the PDF fills with (the streams inflated).
std::string FillColours(const QByteArray& pdf)
{
    std::string fills;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        const qsizetype start = at + 7;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        // qUncompress wants the size first; a generous guess is enough.
        QByteArray zipped(4, '\0');
        qToBigEndian<quint32>(1u << 24, zipped.data());
        zipped += pdf.mid(start, end - start);
        const QString page = QString::fromLatin1(qUncompress(zipped));
        const QRegularExpression fill(QStringLiteral("([0-9.]+ [0-9.]+ [0-9.]+) scn"));
        for (auto m = fill.globalMatch(page); m.hasNext();)
            fills += m.next().captured(1).toStdString() + ";";
        at = end;
    }
    return fills;
}

TEST(PlotPicture, ThePdfIsDrawnOnWhiteWithoutTheScreensGround)
{
    QTemporaryDir dir;
    StripChartWidget chart;
    DarkChart(chart);
    const QString file = dir.filePath("chart.pdf");
    ASSERT_TRUE(chart.savePdf(file, "2026-12-15 16:20:05 title"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string fills = FillColours(f.readAll());
    ASSERT_FALSE(fills.empty()) << "no page stream read";
    EXPECT_NE(fills.find("1 1 1;"), std::string::npos) << fills;
    // 0x0D/255 = 0.0509...: the screen's ground.
    EXPECT_EQ(fills.find("0.0509"), std::string::npos) << fills;
}

TEST(PlotPicture, ThePngCarriesItsTitleAboveThePlotAndTheScreenIsLeftAlone)
{
    QTemporaryDir dir;
    StripChartWidget chart;
    DarkChart(chart);
    const QImage before = chart.grab().toImage();
    ASSERT_TRUE(chart.savePng(dir.filePath("plain.png")));
    ASSERT_TRUE(chart.savePng(dir.filePath("titled.png"), "2026-12-15 16:20:05  6200-A1  COM1"));
    ASSERT_TRUE(chart.savePdf(dir.filePath("paper.pdf"), "title"));
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.grab().toImage(), before) << "the chart on screen changed";

    const QImage plain(dir.filePath("plain.png"));
    const QImage titled(dir.filePath("titled.png"));
    ASSERT_EQ(plain.size(), titled.size());
    // The title's text in the top rows, where the plain picture has ground.
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = plain.width() / 4; x < plain.width() * 3 / 4; ++x)
            if (qGray(titled.pixel(x, y)) > 128 && qGray(plain.pixel(x, y)) < 64)
                ++lit;
    EXPECT_GT(lit, 40);
}

}  // namespace
}  // namespace plotpicturetest
