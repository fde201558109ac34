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

namespace {

void typeRange(int t, double& lo, double& hi)
{
    switch (t) {
    case VAL_UNSIGNED_CHAR:
        lo = 0;
        hi = 255;
        break;
    case VAL_UNSIGNED_SHORT_INTEGER:
        lo = 0;
        hi = 65535;
        break;
    case VAL_INTEGER:
        lo = -2147483648.0;
        hi = 2147483647.0;
        break;
    default:
        lo = -1e12;
        hi = 1e12;
        break;
    }
}

}  // namespace

void NumberKind::takeRange(const Control& c, const ControlSpec& s, double lo, double hi)
{
    if (lo > hi)
        typeRange(c.dataType, lo, hi);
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

namespace {

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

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
    return 0;
}

int NumberKind::getValue(const Control& c, CtrlValue& v) const
{
    v = Coerce(c.dataType, shownNumber());
    return 0;
}

// The unit presentation sets every range again with each reading; a range,
// step or precision that stays as it is changes nothing shown.
int NumberKind::setLimit(const Control& c, int attribute, double v)
{
    double lo = minValue;
    double hi = maxValue;
    if (attribute == ATTR_MAX_VALUE)
        hi = Coerce(c.dataType, v);
    else
        lo = Coerce(c.dataType, v);
    if (lo > hi) {
        // A range set one end at a time passes through an empty range; the
        // other end follows until it is set.
        if (attribute == ATTR_MAX_VALUE)
            lo = hi;
        else
            hi = lo;
    }
    const double x = coerceRange ? std::clamp(number, lo, hi) : number;
    if (showsNumber() && lo == minValue && hi == maxValue && SameNumber(x, number))
        return 0;
    minValue = lo;
    maxValue = hi;
    number = x;
    applyRange(c);
    return 0;
}

int NumberKind::setPrecision(const Control& c, int decimals)
{
    const int p = std::clamp(decimals, 0, 15);
    if (showsNumber() && p == precision)
        return 0;
    precision = p;
    applyRange(c);
    return 0;
}

int NumberKind::setIncrement(const Control& c, double step)
{
    if (!std::isfinite(step) || step < 0.0)
        return UIE_BAD_ATTRIBUTE;
    if (showsNumber() && step == increment)
        return 0;
    increment = step;
    applyRange(c);
    return 0;
}

int SetMaxValue(Control& c, const AttrValue& v)
{
    return KindOf<NumberKind>(c).setLimit(c, ATTR_MAX_VALUE, AttrNumber(v));
}
int SetMinValue(Control& c, const AttrValue& v)
{
    return KindOf<NumberKind>(c).setLimit(c, ATTR_MIN_VALUE, AttrNumber(v));
}
int SetPrecision(Control& c, const AttrValue& v)
{
    return KindOf<NumberKind>(c).setPrecision(c, AttrInt(v));
}
int SetIncrement(Control& c, const AttrValue& v)
{
    return KindOf<NumberKind>(c).setIncrement(c, AttrNumber(v));
}

int GetMaxValue(const Control& c, AttrValue& v)
{
    v = KindOf<const NumberKind>(c).maxValue;
    return 0;
}
int GetMinValue(const Control& c, AttrValue& v)
{
    v = KindOf<const NumberKind>(c).minValue;
    return 0;
}
int GetPrecision(const Control& c, AttrValue& v)
{
    v = KindOf<const NumberKind>(c).precision;
    return 0;
}
int GetIncrement(const Control& c, AttrValue& v)
{
    v = KindOf<const NumberKind>(c).increment;
    return 0;
}

}  // namespace rtui
