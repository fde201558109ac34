#include "platform/ui/widgets/gauge_scale.h"

#include "platform/ui/widgets/gauge_dial.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gaugescale {
namespace {

// Clear space between two numbers, in pixels, so they read as two.
constexpr double MIN_GAP = 3.0;

// The "nice" steps (1, 2, 2.5 or 5 times a power of ten) from the one giving
// about eight divisions upwards, with the minor divisions of each.
struct Step {
    double major;
    int minorPerMajor;
};

Step NiceStep(double raw, int coarser)
{
    static constexpr double kMantissa[] = {1.0, 2.0, 2.5, 5.0};
    static constexpr int kMinor[] = {5, 4, 5, 5};
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    int i = norm < 1.5 ? 0 : norm < 2.25 ? 1 : norm < 3.5 ? 2 : norm < 7.5 ? 3 : 4;
    i += coarser;
    mag *= std::pow(10.0, i / 4);
    return {kMantissa[i % 4] * mag, kMinor[i % 4]};
}

int DecimalsFor(double step)
{
    int d = 0;
    while (d < 6 &&
           std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6)
        ++d;
    return d;
}

bool Touch(const QRectF& a, const QRectF& b)
{
    const double g = MIN_GAP / 2.0;
    return a.adjusted(-g, -g, g, g).intersects(b.adjusted(-g, -g, g, g));
}

std::vector<Label> Place(double min, double max, const Step& step, int decimals, QPointF centre,
                         double rf, double tickOuter, const QFontMetricsF& fm,
                         const QLocale& locale)
{
    std::vector<Label> labels;
    const double major = step.major;
    const double first = std::ceil((min - 1e-9 * major) / major) * major;
    for (int k = 0; k <= 1000; ++k) {
        const double v = first + k * major;
        if (v > max + 1e-9 * major)
            break;
        const double ang = gaugedial::kStartAngle - (v - min) / (max - min) * gaugedial::kSweep;
        Label label;
        label.value = std::fabs(v) < 1e-9 * major ? 0.0 : v;
        label.text = locale.toString(label.value, 'f', decimals);
        const double tw = fm.horizontalAdvance(label.text);
        const double th = fm.height();
        // Keep the number's box clear of the ticks whatever its angle.
        const double a = ang * std::numbers::pi / 180.0;
        const double reach = std::fabs(std::cos(a)) * tw / 2.0 + std::fabs(std::sin(a)) * th / 2.0;
        const QPointF at = gaugedial::OnCircle(centre, tickOuter - rf * 0.14 - reach, ang);
        label.box = QRectF(at.x() - tw / 2.0, at.y() - th / 2.0, tw, th);
        labels.push_back(label);
    }
    return labels;
}

bool AnyTouch(const std::vector<Label>& labels)
{
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            if (Touch(labels[i].box, labels[j].box))
                return true;
    return false;
}

}  // namespace

Scale LayOut(double min, double max, QPointF centre, double rf, double tickOuter, double side,
             const QFont& baseFont, const QLocale& locale)
{
    Scale scale;
    scale.font = baseFont;
    scale.font.setPixelSize(std::max(7, static_cast<int>(side * 0.068)));
    const double span = max - min;
    if (!(span > 0.0) || !std::isfinite(span))
        return scale;
    const QFontMetricsF fm(scale.font);
    // The step for about eight divisions, coarser until the numbers clear
    // each other: three-digit numbers near the top of a small dial need it
    // where two-digit ones do not. Past a step of the whole span only the
    // ends are left, which stand apart across the open quarter.
    for (int coarser = 0; coarser < 12; ++coarser) {
        const Step step = NiceStep(span / 8.0, coarser);
        scale.major = step.major;
        scale.minorPerMajor = step.minorPerMajor;
        scale.decimals = DecimalsFor(step.major);
        scale.labels = Place(min, max, step, scale.decimals, centre, rf, tickOuter, fm, locale);
        if (!AnyTouch(scale.labels) || step.major >= span)
            break;
    }
    return scale;
}

Scale LayOutForSize(double min, double max, double width, double height, const QFont& baseFont,
                    const QLocale& locale)
{
    const gaugedial::Geometry g = gaugedial::GeometryFor(width, height);
    return LayOut(min, max, g.centre, g.rf, g.tickOuter, g.side, baseFont, locale);
}

}  // namespace gaugescale
