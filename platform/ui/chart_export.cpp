// Strip chart contents leaving the program: the points a trace holds and the
// chart drawn into a PNG or PDF file. Both wait for the UI thread, where the
// chart lives.
#include "platform/ui/uicore.h"
#include "platform/ui/widgets/stripchart.h"
#include "platform/userint.h"

#include <QList>
#include <QPointF>

using namespace rtui;

int GetStripChartTrace(int panel, int control, int trace, std::vector<double>& x,
                       std::vector<double>& y)
{
    const auto copy = [&](Control&, StripChartWidget& chart) -> int {
        QList<QPointF> points;
        if (!chart.tracePoints(trace - 1, points))
            return UIE_INDEX_OUT_OF_RANGE;
        x.clear();
        y.clear();
        x.reserve(static_cast<size_t>(points.size()));
        y.reserve(static_cast<size_t>(points.size()));
        for (const QPointF& p : points) {
            x.push_back(p.x());
            y.push_back(p.y());
        }
        return 0;
    };
    return WithWidget<StripChartWidget>(panel, control, copy);
}

int SaveTitledChartToFile(int panel, int control, std::string_view path, int format,
                          std::string_view title)
{
    const QString file = FromUtf8(path);
    const QString titleText = FromUtf8(title);
    return WithWidget<StripChartWidget>(
        panel, control, [&](Control&, StripChartWidget& chart) -> int {
            if (file.isEmpty() || (format != VAL_PNG && format != VAL_PDF))
                return UIE_BAD_VALUE_TYPE;
            const bool written =
                format == VAL_PNG ? chart.savePng(file, titleText) : chart.savePdf(file, titleText);
            return written ? 0 : UIE_WRITE_FAILED;
        });
}
