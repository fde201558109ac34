// What numeric entries, gauges and knobs share: a number in the control's
// data type, kept at full precision (the widget may show fewer decimals),
// within a range that the widget is told of.
#pragma once

#include "platform/ui/control_kinds.h"

namespace rtui {

// Equal, or both NaN (no value to show).
bool SameNumber(double a, double b);

class NumberKind : public ControlKind {
public:
    int defaultDataType() const override { return VAL_DOUBLE; }
    bool holdsText() const override { return false; }
    void initValue(Control& c, const ControlSpec& s) override;
    int setValue(Control& c, const CtrlValue& v) override;
    int getValue(const Control& c, CtrlValue& v) const override;

    // The number as a signal from the widget gives it.
    void takeFromWidget(const Control& c, double v);
    double number = 0.0;
    // The value of the last commit (leaving an entry commits only a change).
    double committed = 0.0;
    double minValue = 0.0;
    double maxValue = 0.0;
    double increment = 1.0;
    int precision = 2;
    // false: values outside the range are shown as they are (indicators
    // that must show a reading unclamped); the range still scales gauges.
    bool coerceRange = true;

    // Shows range, step and decimals.
    virtual void applyRange(const Control& c) = 0;
    // Whether the widget shows number just as showNumber and applyRange
    // would leave it, so that a value or range set to what it already is
    // may be skipped (false: always apply).
    virtual bool showsNumber() const { return false; }

protected:
    // Range, step and decimals from the panel file; lo..hi where it names no
    // range.
    void takeRange(const Control& c, const ControlSpec& s, double lo, double hi);
    virtual void showNumber() = 0;
    virtual double shownNumber() const { return number; }
    int shownDecimals(const Control& c) const;

private:
    void setNumber(const Control& c, double v);
};

// A slot that takes the number the widget's signal gives into the control's
// kind K, then sends event to the control's callback.
template <typename K>
auto TakingFromWidget(const Control& c, int panel, int event)
{
    return [panel, id = c.id, event](double v) {
        int status = 0;
        Control* ctl = nullptr;
        if (K* k = FindKind<K>(panel, id, status, &ctl)) {
            k->takeFromWidget(*ctl, v);
            FireCtrl(panel, id, event, 0, 0);
        }
    };
}

}  // namespace rtui
