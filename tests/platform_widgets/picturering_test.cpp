/*
 * Feeds PictureRing small PNG frames written to a temporary directory and checks how it loads,
 * scales and animates them. Each test sets the pictures before it picks an index or starts an
 * animation. The animation tests count indexChanged signals while PumpUntil turns the event loop.
 */
#include "platform/ui/widgets/picturering.h"
#include "tests/common/fixtures.h"
#include "tests/platform_widgets/support.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

QStringList MakeFrames(const testutil::TempDir& dir, int n)
{
    QStringList files;
    for (int i = 0; i < n; ++i) {
        QImage img(40, 20, QImage::Format_RGB32);
        // The hue moves 60 degrees a frame, so neighbours differ in colour; a frame 6 would repeat
        // the hue of frame 0.
        img.fill(QColor::fromHsv(i * 60 % 360, 200, 220));
        const QString path = QString::fromStdString(dir.file("frame" + std::to_string(i) + ".png"));
        img.save(path);
        files << path;
    }
    return files;
}

TEST(PictureRing, MissingFileIsAnEmptyPicture)
{
    testutil::TempDir dir;
    QStringList files = MakeFrames(dir, 2);
    // The unreadable file goes between two good ones, so it has index 1 and still counts as a
    // picture.
    files.insert(1, QString::fromStdString(dir.file("missing.png")));
    PictureRing ring;
    ring.resize(80, 80);
    ring.setPictures(files);
    EXPECT_EQ(ring.count(), 3);
    EXPECT_EQ(ring.index(), 0);
    EXPECT_FALSE(ring.pixmap().isNull());
    ring.setIndex(1);
    EXPECT_TRUE(ring.pixmap().isNull());
    // An index past the end lands on the last picture: 99 becomes 2.
    ring.setIndex(99);
    EXPECT_EQ(ring.index(), 2);
    EXPECT_FALSE(ring.pixmap().isNull());
}

TEST(PictureRing, ScalesToTheControlKeepingTheAspect)
{
    testutil::TempDir dir;
    PictureRing ring;
    ring.resize(200, 200);
    ring.setPictures(MakeFrames(dir, 1));  // 40 x 20
    const QPixmap pm = ring.pixmap();
    // The pixmap's size is in device pixels, so the ratio is divided out. The smaller of 200/40
    // and 200/20 sets the scale: 5 times 40 x 20 is 200 x 100.
    EXPECT_EQ(qRound(pm.width() / pm.devicePixelRatio()), 200);
    EXPECT_EQ(qRound(pm.height() / pm.devicePixelRatio()), 100);
}

TEST(PictureRing, OneShotStopsOnTheLastPicture)
{
    testutil::TempDir dir;
    PictureRing ring;
    ring.resize(60, 60);
    ring.setPictures(MakeFrames(dir, 5));
    int finished = 0;
    int steps = 0;
    QObject::connect(&ring, &PictureRing::finished, [&] { ++finished; });
    QObject::connect(&ring, &PictureRing::indexChanged, [&](int) { ++steps; });
    ring.startAnimation(0.01, true);
    EXPECT_TRUE(ring.isRunning());
    ASSERT_TRUE(widgettest::PumpUntil([&] { return !ring.isRunning(); }, 5000));
    // From index 0 to index 4 is four steps, so the start itself must not send indexChanged.
    EXPECT_EQ(ring.index(), 4);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(finished, 1);
    // It stays there.
    widgettest::PumpUntil([] { return false; }, 60);
    EXPECT_EQ(ring.index(), 4);
    EXPECT_EQ(steps, 4);
}

TEST(PictureRing, RepeatingAnimationStartsOverUntilStopped)
{
    testutil::TempDir dir;
    PictureRing ring;
    ring.setPictures(MakeFrames(dir, 3));
    int steps = 0;
    bool wrapped = false;
    QObject::connect(&ring, &PictureRing::indexChanged, [&](int i) {
        ++steps;
        // A 0 in the very first signal would not prove a wrap; from index 0 the three pictures run
        // 1, 2, 0.
        if (steps > 1 && i == 0)
            wrapped = true;
    });
    ring.startAnimation(0.005, false);
    ASSERT_TRUE(widgettest::PumpUntil([&] { return steps >= 7; }, 5000));
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(ring.isRunning());
    ring.stopAnimation();
    EXPECT_FALSE(ring.isRunning());
    const int at = steps;
    widgettest::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(steps, at);
}

}  // namespace
