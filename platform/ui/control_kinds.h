// The kinds of control (one file each), the few helpers they share, and the
// setters and getters of the attributes that belong to one kind (the table
// in ctrl_attrs.cpp says which kind has which attribute).
#pragma once

#include "platform/ui/uicore.h"

#include <QLocale>
#include <QPalette>

#include <memory>

namespace rtui {

std::unique_ptr<ControlKind> MakeCommandButton();
std::unique_ptr<ControlKind> MakeCheckBox();
std::unique_ptr<ControlKind> MakeLed();
std::unique_ptr<ControlKind> MakeDecoration();
std::unique_ptr<ControlKind> MakeNumeric();
std::unique_ptr<ControlKind> MakeGauge();  // gauges and knobs
std::unique_ptr<ControlKind> MakeTextMessage();
std::unique_ptr<ControlKind> MakeStringBox();
std::unique_ptr<ControlKind> MakeRing();
std::unique_ptr<ControlKind> MakeListBox();
std::unique_ptr<ControlKind> MakeStripChart();
std::unique_ptr<ControlKind> MakeTimer();
std::unique_ptr<ControlKind> MakePictureRing();

// Numbers on the panels are written with a point whatever the user's
// locale: the program writes them so everywhere else (history, messages,
// text labels), and one window must not show "25.0" beside "37,0".
QLocale NumberLocale();

bool IsIntegerType(int dataType);
// The number as the control's own type would hold it: integer types wrap to
// their width the way a C assignment of that width does (260 in a byte is 4).
double Coerce(int dataType, double v);

// An attribute's number (the caller has checked that it is one), and the
// same as an int, clamped to the int range.
double AttrNumber(const AttrValue& v);
int AttrInt(const AttrValue& v);

void SetPaletteColor(QWidget* w, QPalette::ColorRole role, int rgb);
// Marks a widget as the control's, for the input filter.
void TagControl(QWidget* w, int panel, int id);

// A slot that sends event to the control's callback, whatever the signal
// carries.
inline auto Firing(const Control& c, int panel, int event)
{
    return [panel, id = c.id, event] { FireCtrl(panel, id, event, 0, 0); };
}

// A panel file's key the kind takes.
bool KindTakesKey(int style, const QString& key);

// One attribute of a control: a setter takes a value of the attribute's type
// (numbers as int or double) and returns a status, a getter gives a value.
using AttrSetter = int(Control& c, const AttrValue& v);
using AttrGetter = AttrValue(const Control& c);
AttrSetter SetButtonText, SetButtonShortcut;
AttrGetter GetButtonText, GetButtonShortcut;
AttrSetter SetMaxValue, SetMinValue, SetPrecision, SetIncrement;
AttrGetter GetMaxValue, GetMinValue, GetPrecision, GetIncrement;
AttrSetter SetTextTop, SetTextLeft, SetTextVisible;
AttrGetter GetTextTop, GetTextLeft, GetTextWidth, GetTextHeight;
AttrSetter SetXDivisions, SetPointsPerScreen, SetXName, SetYName;
AttrGetter GetXDivisions, GetPointsPerScreen, GetXName, GetYName, GetNumPoints;
AttrSetter SetTimerEnabled, SetTimerInterval;
AttrGetter GetTimerEnabled, GetTimerInterval;
// Shared by several kinds (ctrl_attrs.cpp).
AttrSetter SetVisible;

// The control's kind as K, for the setters and getters of one kind: the
// attribute table hands them only controls of that kind.
template <typename K>
K& KindOf(const Control& c)
{
    return static_cast<K&>(*c.kind);
}

// The control's kind as K; nullptr (status set) when the control is gone or
// of another kind. Signal handlers look their control up each time, since
// the control may have been discarded while the signal was on its way.
template <typename K>
K* FindKind(int panel, int control, int& status, Control** found = nullptr)
{
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return nullptr;
    auto* k = dynamic_cast<K*>(c->kind.get());
    if (k == nullptr)
        status = UIE_BAD_CONTROL;
    if (found != nullptr)
        *found = c;
    return k;
}

// WithControl of fn(kind) on a control whose kind is K; UIE_BAD_CONTROL for
// another kind.
template <typename K, typename F>
int WithKind(int panel, int control, F&& fn, const char* caller = __builtin_FUNCTION())
{
    return WithControl(
        panel, control,
        [&](Control& c) -> int {
            K* k = dynamic_cast<K*>(c.kind.get());
            return k == nullptr ? UIE_BAD_CONTROL : fn(*k);
        },
        caller);
}

}  // namespace rtui
