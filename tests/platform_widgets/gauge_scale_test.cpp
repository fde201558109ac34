// The numbers of a gauge's scale, measured: for every range the program
// shows (and a few wider ones) at the main window's dial sizes and beyond,
// no two numbers' boxes come within a few pixels of each other, and the
// scale still carries enough numbers to be read.
#include "platform/ui/widgets/gauge_scale.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLocale>

#include <cmath>
#include <string>

namespace gaugescaletest {
namespace {

struct ScaleRange {
    double min, max;
};
struct DialSize {
    double width, height;
};

// The Celsius and Fahrenheit ranges of the main window, then others.
const ScaleRange kRanges[] = {{-10, 125}, {14, 257}, {0, 100},   {32, 212},   {-50, 500},
                         {0, 1},     {0, 10000}, {-200, 1200}, {90, 110}};
// The main window's gauge and knob, smaller and larger dials.
const DialSize kSizes[] = {{220, 190}, {180, 165}, {140, 120}, {100, 90}, {330, 285}, {440, 380}};

TEST(GaugeScale, NumbersNeverTouchAtAnyRangeOrSize)
{
    const QLocale locale(QLocale::C);
    for (const ScaleRange& range : kRanges)
        for (const DialSize& size : kSizes) {
            const std::string where = std::to_string(range.min) + ".." + std::to_string(range.max) +
                                      " at " + std::to_string(size.width) + "x" +
                                      std::to_string(size.height);
            const gaugescale::Scale scale = gaugescale::LayOutForSize(
                range.min, range.max, size.width, size.height, QFont(), locale);
            ASSERT_GE(scale.labels.size(), 3u) << where;
            for (size_t i = 0; i < scale.labels.size(); ++i)
                for (size_t j = i + 1; j < scale.labels.size(); ++j) {
                    const QRectF a = scale.labels[i].box.adjusted(-1, -1, 1, 1);
                    const QRectF b = scale.labels[j].box.adjusted(-1, -1, 1, 1);
                    EXPECT_FALSE(a.intersects(b))
                        << where << ": " << scale.labels[i].text.toStdString() << " and "
                        << scale.labels[j].text.toStdString();
                }
        }
}

// The finest step that fits is kept: a large dial is not thinned out like a
// small one, and the step is one of the readable ones.
TEST(GaugeScale, LargerDialsKeepFinerSteps)
{
    const QLocale locale(QLocale::C);
    // The main window's °F range of the setpoint knob, on a small and a
    // large dial: the small one's numbers need every other step.
    const gaugescale::Scale small = gaugescale::LayOutForSize(32, 212, 140, 120, QFont(), locale);
    const gaugescale::Scale large = gaugescale::LayOutForSize(32, 212, 440, 380, QFont(), locale);
    EXPECT_EQ(large.major, 25.0) << "room for about eight divisions on a large dial";
    EXPECT_EQ(small.major, 50.0);
    // The Celsius gauge keeps the step it always had.
    EXPECT_EQ(gaugescale::LayOutForSize(-10, 125, 220, 190, QFont(), locale).major, 20.0);
    for (const gaugescale::Scale* s : {&small, &large}) {
        const double m = s->major / std::pow(10.0, std::floor(std::log10(s->major)));
        EXPECT_TRUE(m == 1.0 || m == 2.0 || m == 2.5 || m == 5.0) << s->major;
    }
}

}  // namespace
}  // namespace gaugescaletest
