// Strip chart contents leaving the program: the points a trace holds and the
// chart drawn into a PNG or PDF file. Both wait for the UI thread, where the
// chart lives.
#include "platform/ui/uicore.h"
#include "platform/ui/widgets/stripchart.h"
#include "platform/userint.h"

#include <QList>
#include <QPointF>

using namespace rtui;

namespace {

StripChartWidget* ChartOf(int panel, int control, int& status)
{
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return nullptr;
    auto* chart = qobject_cast<StripChartWidget*>(c->widget.data());
    if (chart == nullptr)
        status = UIE_BAD_CONTROL;
    return chart;
}

}  // namespace

int GetStripChartTrace(int panel, int control, int trace, std::vector<double>& x,
                       std::vector<double>& y)
{
    return UiCall([&]() -> int {
        int status = 0;
        StripChartWidget* chart = ChartOf(panel, control, status);
        if (chart == nullptr)
            return status;
        QList<QPointF> points;
        if (!chart->tracePoints(trace - 1, points))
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
    });
}

int SaveChartToFile(int panel, int control, std::string_view path, int format)
{
    return SaveTitledChartToFile(panel, control, path, format, "");
}

int SaveTitledChartToFile(int panel, int control, std::string_view path, int format,
                          std::string_view title)
{
    const QString file = FromUtf8(path);
    const QString titleText = FromUtf8(title);
    return UiCall([&]() -> int {
        int status = 0;
        StripChartWidget* chart = ChartOf(panel, control, status);
        if (chart == nullptr)
            return status;
        if (file.isEmpty() || (format != VAL_PNG && format != VAL_PDF))
            return UIE_BAD_VALUE_TYPE;
        const bool written = format == VAL_PNG ? chart->savePng(file, titleText)
                                           : chart->savePdf(file, titleText);
        return written ? 0 : UIE_WRITE_FAILED;
    });
}
