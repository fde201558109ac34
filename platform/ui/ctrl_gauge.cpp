// Gauges (indicators only) and knobs, and their colour ramps.
#include "platform/ui/control_kinds.h"
#include "platform/ui/ctrl_number.h"
#include "platform/ui/widgets/gauge.h"
#include "platform/userint_testing.h"

#include <QSignalBlocker>

#include <algorithm>

namespace rtui {

namespace {

// Shows a number on a GaugeWidget, either as a read-only gauge or as a knob the user can turn, and
// converts colour ramps between ColorMapEntry and Qt colours. NumberKind owns the number, range,
// step and precision and pushes them to the widget through showNumber and applyRange; shownNumber
// and showsNumber read the widget back. User changes travel the other way, from the widget's
// signals through TakingFromWidget.
QList<QPair<double, QColor>> toRamp(std::span<const ColorMapEntry> entries)
{
    QList<QPair<double, QColor>> ramp;
    for (const ColorMapEntry& e : entries)
        ramp.append({e.dataValue, ToQColor(e.color)});
    return ramp;
}

class GaugeKind : public NumberKind {
public:
    QWidget* create(Control& c, const ControlSpec& s, QWidget* area) override
    {
        // Only the members are filled here; the widget gets its range later, when initValue calls
        // applyRange. A spec with a minimum of 150 and no maximum meets the default of 100, and
        // takeRange swaps the two to 100..150.
        takeRange(c, s, 0.0, 100.0);
        gauge = new GaugeWidget(area);
        gauge->setLocale(NumberLocale());
        gauge->setKnobMode(s.style == CTRL_KNOB);
        gauge->setLabel(s.label);
        // Without a colour of its own for hiColor, the ramp's last entry supplies it; back() needs
        // the check for an empty ramp.
        if (!s.colorRamp.empty())
            gauge->setColorRamp(toRamp(s.colorRamp),
                                ToQColor(s.hiColor >= 0 ? s.hiColor : s.colorRamp.back().color));
        // Gauges are indicators: only a knob takes the keyboard.
        if (s.style == CTRL_GAUGE)
            gauge->setFocusPolicy(Qt::NoFocus);
        return gauge;
    }

    void connect(Control& c, int panel) override
    {
        QObject::connect(gauge, &GaugeWidget::valueChanging, gauge,
                         TakingFromWidget<GaugeKind>(c, panel, EVENT_VAL_CHANGED));
        QObject::connect(gauge, &GaugeWidget::valueCommitted, gauge,
                         TakingFromWidget<GaugeKind>(c, panel, EVENT_COMMIT));
    }

    void applyLook(Control& c) override
    {
        if (c.textColor >= 0)
            gauge->setTextColor(ToQColor(c.textColor));
    }

    void setRamp(std::span<const ColorMapEntry> entries, int hiColor)
    {
        gauge->setColorRamp(toRamp(entries), ToQColor(hiColor));
    }
    void ramp(std::vector<ColorMapEntry>& entries, int& hiColor) const
    {
        entries.clear();
        for (const auto& [value, color] : gauge->colorRamp())
            entries.push_back({value, FromQColor(color)});
        hiColor = FromQColor(gauge->hiColor());
    }

protected:
    void showNumber() override
    {
        // Signals are blocked so that a value set by the program does not come back through
        // connect as a user's change.
        const QSignalBlocker block(gauge);
        gauge->setValue(number);
    }
    void applyRange(const Control& c) override
    {
        const QSignalBlocker block(gauge);
        gauge->setRange(minValue, maxValue);
        gauge->setPrecision(shownDecimals(c));
        gauge->setIncrement(increment);
        // The number goes in after the range, so that the widget takes it against the new limits.
        // When 0..100 becomes 0..500, a number of 300 would otherwise meet the old maximum.
        gauge->setValue(number);
    }
    double shownNumber() const override { return gauge->value(); }
    // The gauge has no text of its own: its value is all a set could change.
    bool showsNumber() const override { return gauge && gauge->value() == number; }

private:
    QPointer<GaugeWidget> gauge;
};

}  // namespace

std::unique_ptr<ControlKind> MakeGauge() { return std::make_unique<GaugeKind>(); }

}  // namespace rtui

using namespace rtui;

int SetNumericColorRamp(int panel, int control, std::span<const ColorMapEntry> entries, int hiColor,
                        int numEntries, int /*options*/)
{
    // The count is raised to at least 0 before the cast, as -1 would turn into a huge size_t. With
    // five entries, a count of 3 takes three, 10 takes five and -1 takes none.
    const size_t n = std::min(entries.size(), static_cast<size_t>(std::max(0, numEntries)));
    std::vector<ColorMapEntry> sorted(entries.begin(),
                                      entries.begin() + static_cast<std::ptrdiff_t>(n));
    // Works on a copy, as the caller's entries are const. The order of entries with equal data
    // values is unspecified.
    std::sort(sorted.begin(), sorted.end(), [](const ColorMapEntry& a, const ColorMapEntry& b) {
        return a.dataValue < b.dataValue;
    });
    return WithKind<GaugeKind>(panel, control, [&](GaugeKind& k) -> int {
        k.setRamp(sorted, hiColor);
        return 0;
    });
}

int GetNumericColorRampForTest(int panel, int control, std::vector<ColorMapEntry>& entries,
                               int& hiColor)
{
    return WithKind<GaugeKind>(panel, control, [&](const GaugeKind& k) -> int {
        k.ramp(entries, hiColor);
        return 0;
    });
}
