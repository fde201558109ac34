// The number, range, step and decimals of numeric entries, gauges and knobs.
#include "platform/ui/ctrl_number.h"
#include "platform/ui/control_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rtui {

QLocale NumberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c;
}

bool IsIntegerType(int t) { return t >= VAL_UNSIGNED_CHAR && t <= VAL_INTEGER; }

double Coerce(int t, double v)
{
    if (!IsIntegerType(t))
        return t == VAL_FLOAT ? static_cast<double>(static_cast<float>(v)) : v;
    if (!std::isfinite(v))
        return 0.0;
    const double r = std::nearbyint(std::clamp(v, -9.0e18, 9.0e18));
    const auto i = static_cast<int64_t>(r);
    switch (t) {
    case VAL_UNSIGNED_CHAR: return static_cast<uint8_t>(i);
    case VAL_UNSIGNED_SHORT_INTEGER: return static_cast<uint16_t>(i);
    default: return static_cast<int32_t>(i);
    }
}

void NumberKind::takeRange(const Control& c, const ControlSpec& s, double lo, double hi)
{
    minValue = s.hasMin ? s.minValue : lo;
    maxValue = s.hasMax ? s.maxValue : hi;
    if (minValue > maxValue)
        std::swap(minValue, maxValue);
    increment = s.increment;
    coerceRange = s.coerceRange;
    precision = s.precision >= 0 ? s.precision : (IsIntegerType(c.dataType) ? 0 : 2);
}

int NumberKind::shownDecimals(const Control& c) const
{
    return IsIntegerType(c.dataType) ? 0 : precision;
}

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void NumberKind::setNumber(const Control& c, double v)
{
    double x = Coerce(c.dataType, v);
    if (!std::isnan(x) && coerceRange)
        x = std::clamp(x, minValue, maxValue);
    if (SameNumber(x, number) && showsNumber())
        return;
    number = x;
    showNumber();
}

void NumberKind::takeFromWidget(const Control& c, double v) { number = Coerce(c.dataType, v); }

void NumberKind::initValue(Control& c, const ControlSpec& s)
{
    setNumber(c, s.hasValue ? s.number : 0.0);
    applyRange(c);
    committed = number;
}

int NumberKind::setValue(Control& c, const CtrlValue& v)
{
    const double* num = std::get_if<double>(&v);
    if (num == nullptr)
        return UIE_BAD_VALUE_TYPE;
    setNumber(c, *num);
    // What the program sets is the entry's new starting point: leaving the
    // entry untouched afterwards is no change to commit.
    committed = number;
    return 0;
}

int NumberKind::getValue(const Control& c, CtrlValue& v) const
{
    v = Coerce(c.dataType, shownNumber());
    return 0;
}

namespace {

NumberKind& numberOf(const Control& c) { return KindOf<NumberKind>(c); }

// ATTR_MAX_VALUE or ATTR_MIN_VALUE, in the control's data type.
int setLimit(Control& c, int attribute, const AttrValue& v)
{
    NumberKind& k = numberOf(c);
    const bool upper = attribute == ATTR_MAX_VALUE;
    const double end = Coerce(c.dataType, AttrNumber(v));
    double lo = upper ? k.minValue : end;
    double hi = upper ? end : k.maxValue;
    // A range set one end at a time passes through an empty range; the other
    // end follows until it is set.
    if (lo > hi && upper)
        lo = hi;
    else if (lo > hi)
        hi = lo;
    const double x = k.coerceRange ? std::clamp(k.number, lo, hi) : k.number;
    // The unit presentation sets every range again with each reading; a
    // range, step or precision that stays as it is changes nothing shown.
    if (k.showsNumber() && lo == k.minValue && hi == k.maxValue && SameNumber(x, k.number))
        return 0;
    k.minValue = lo;
    k.maxValue = hi;
    k.number = x;
    k.applyRange(c);
    return 0;
}

}  // namespace

int SetMaxValue(Control& c, const AttrValue& v) { return setLimit(c, ATTR_MAX_VALUE, v); }
int SetMinValue(Control& c, const AttrValue& v) { return setLimit(c, ATTR_MIN_VALUE, v); }

int SetPrecision(Control& c, const AttrValue& v)
{
    NumberKind& k = numberOf(c);
    const int p = std::clamp(AttrInt(v), 0, 15);
    if (k.showsNumber() && p == k.precision)
        return 0;
    k.precision = p;
    k.applyRange(c);
    return 0;
}

int SetIncrement(Control& c, const AttrValue& v)
{
    NumberKind& k = numberOf(c);
    const double step = AttrNumber(v);
    if (!std::isfinite(step) || step < 0.0)
        return UIE_BAD_ATTRIBUTE;
    if (k.showsNumber() && step == k.increment)
        return 0;
    k.increment = step;
    k.applyRange(c);
    return 0;
}

AttrValue GetMaxValue(const Control& c) { return numberOf(c).maxValue; }
AttrValue GetMinValue(const Control& c) { return numberOf(c).minValue; }
AttrValue GetPrecision(const Control& c) { return numberOf(c).precision; }
AttrValue GetIncrement(const Control& c) { return numberOf(c).increment; }

}  // namespace rtui
