// Control attributes: the one table of which kind of control has which
// attribute, as the panel files and the program use them, the setters and
// getters that several kinds share, and SetCtrlAttribute/GetCtrlAttribute.
// An attribute a kind does not have is refused, whether a panel file gives it
// (the load fails, see panel_file.cpp) or the program sets it.
#include "platform/ui/control_kinds.h"

#include <algorithm>
#include <cstdint>

namespace rtui {

double AttrNumber(const AttrValue& v)
{
    if (const int* i = std::get_if<int>(&v))
        return *i;
    if (const double* d = std::get_if<double>(&v))
        return *d;
    return 0.0;
}

int AttrInt(const AttrValue& v)
{
    return static_cast<int>(std::clamp(AttrNumber(v), -2147483648.0, 2147483647.0));
}

// A dimming, visibility, caption or colour that already stands on the control
// and its widget is not applied again: the readings set the same ones every
// second, and each would restyle, relayout or repaint the control.
int SetVisible(Control& c, const AttrValue& v)
{
    const bool visible = AttrInt(v) != 0;
    if (c.visible == visible && c.widget->isHidden() == !visible)
        return 0;
    c.visible = visible;
    c.widget->setVisible(visible);
    PlaceLabel(c);
    return 0;
}

namespace {

AttrValue getVisible(const Control& c) { return c.visible ? 1 : 0; }

int setDimmed(Control& c, const AttrValue& v)
{
    const bool dimmed = AttrInt(v) != 0;
    if (c.dimmed == dimmed && c.widget->testAttribute(Qt::WA_ForceDisabled) == dimmed)
        return 0;
    c.dimmed = dimmed;
    c.widget->setEnabled(!dimmed);
    PlaceLabel(c);
    return 0;
}

AttrValue getDimmed(const Control& c) { return c.dimmed ? 1 : 0; }

// The caption in the label above the control (the kinds that have one make
// the label with the control).
int setCaption(Control& c, const AttrValue& v)
{
    const QString text = FromUtf8(std::get<std::string>(v));
    if (c.labelText == text && c.label->text() == text)
        return 0;
    c.labelText = text;
    c.label->setText(text);
    SetPaletteColor(c.label, QPalette::WindowText, c.labelColor);
    PlaceLabel(c);
    return 0;
}

AttrValue getCaption(const Control& c) { return ToUtf8(c.labelText); }

template <int Control::*colour>
int setColour(Control& c, const AttrValue& v)
{
    if (c.*colour == AttrInt(v))
        return 0;
    c.*colour = AttrInt(v);
    ApplyControlLook(c);
    return 0;
}

// The colour set, or else the one the widget's style gives it.
template <int Control::*colour, QPalette::ColorRole role>
AttrValue getColour(const Control& c)
{
    return c.*colour >= 0 ? c.*colour : FromQColor(c.widget->palette().color(role));
}

int setFont(Control& c, const AttrValue& v)
{
    const QString font = FromUtf8(std::get<std::string>(v));
    if (c.fontName == font)
        return 0;
    c.fontName = font;
    ApplyControlLook(c);
    return 0;
}

AttrValue getStyle(const Control& c) { return c.style; }

// What SetCtrlAttribute takes and GetCtrlAttribute gives; None for a key that
// only the panel file has.
enum class AttrType : uint8_t { None, Int, Number, Text };
using enum AttrType;

struct AttrRow {
    uint32_t kinds;   // the CTRL_* kinds that have it, one bit each
    int attribute;    // ATTR_*, or 0 for a key that only the panel file has
    const char* key;  // the panel file's key, or nullptr: the program's only
    AttrType type;
    AttrSetter* set;  // nullptr: the program does not set it
    AttrGetter* get;  // nullptr: the program does not read it
};

constexpr uint32_t bit(int style) { return 1u << style; }
constexpr uint32_t kButton = bit(CTRL_COMMAND_BUTTON), kNumeric = bit(CTRL_NUMERIC),
                   kGauge = bit(CTRL_GAUGE), kKnob = bit(CTRL_KNOB), kLed = bit(CTRL_LED),
                   kText = bit(CTRL_TEXT_MSG), kString = bit(CTRL_STRING), kRing = bit(CTRL_RING),
                   kCheckBox = bit(CTRL_CHECK_BOX), kListBox = bit(CTRL_LIST_BOX),
                   kChart = bit(CTRL_STRIP_CHART), kTimer = bit(CTRL_TIMER),
                   kPictures = bit(CTRL_PICTURE_RING), kDecoration = bit(CTRL_DECORATION);
// A password is a string box turned into one (PasswordCtrl_ConvertFromString).
constexpr uint32_t kEvery = kButton | kNumeric | kGauge | kKnob | kLed | kText | kString |
                            bit(CTRL_PASSWORD) | kRing | kCheckBox | kListBox | kChart | kTimer |
                            kPictures | kDecoration;
// Placed by their panel file and never moved: every kind with a widget but
// text messages, which the program moves and which slide.
constexpr uint32_t kPlaced = kEvery & ~(kText | kTimer | bit(CTRL_PASSWORD));
constexpr uint32_t kNumbers = kNumeric | kGauge | kKnob;
constexpr uint32_t kValued = kNumbers | kLed | kString | kRing | kCheckBox;

// A kind has what the panel files give it and what the program sets or reads
// on it, and nothing more.
constexpr AttrRow attrTable[] = {
    {kEvery, 0, "id", None, nullptr, nullptr},
    {kEvery, 0, "constant", None, nullptr, nullptr},
    {kEvery, ATTR_CTRL_STYLE, "kind", Int, nullptr, getStyle},
    // A callback is no attribute of a kind: it takes every control's events.
    {kEvery, 0, "callback", None, nullptr, nullptr},
    {kPlaced, ATTR_TOP, "top", Int, nullptr, nullptr},
    {kPlaced, ATTR_LEFT, "left", Int, nullptr, nullptr},
    {kPlaced, ATTR_WIDTH, "width", Int, nullptr, nullptr},
    {kPlaced, ATTR_HEIGHT, "height", Int, nullptr, nullptr},
    {kText, ATTR_TOP, "top", Int, SetTextTop, GetTextTop},
    {kText, ATTR_LEFT, "left", Int, SetTextLeft, GetTextLeft},
    {kText, ATTR_WIDTH, "width", Int, nullptr, GetTextWidth},
    {kText, ATTR_HEIGHT, "height", Int, nullptr, GetTextHeight},
    {kButton | kNumeric | kKnob | kGauge | kChart | kString | kRing | kCheckBox, ATTR_DIMMED,
     "dimmed", Int, setDimmed, getDimmed},
    {kButton | kLed | kDecoration, ATTR_VISIBLE, "visible", Int, SetVisible, getVisible},
    {kText, ATTR_VISIBLE, "visible", Int, SetTextVisible, getVisible},
    {kButton, ATTR_LABEL_TEXT, "label", Text, SetButtonText, GetButtonText},
    {kNumeric, ATTR_LABEL_TEXT, "label", Text, setCaption, getCaption},
    {kCheckBox | kText | kGauge | kLed | kRing | kListBox | kString, ATTR_LABEL_TEXT, "label", Text,
     nullptr, nullptr},
    {kButton, ATTR_LABEL_COLOR, "labelColor", Int, setColour<&Control::labelColor>,
     getColour<&Control::labelColor, QPalette::ButtonText>},
    {kButton, ATTR_CMD_BUTTON_COLOR, "buttonColor", Int, setColour<&Control::buttonColor>,
     getColour<&Control::buttonColor, QPalette::Button>},
    {kButton, ATTR_SHORTCUT_KEY, "shortcut", Int, SetButtonShortcut, GetButtonShortcut},
    {kText, ATTR_TEXT_COLOR, "textColor", Int, setColour<&Control::textColor>, nullptr},
    {kNumeric, ATTR_TEXT_COLOR, "textColor", Int, setColour<&Control::textColor>,
     getColour<&Control::textColor, QPalette::Text>},
    {kGauge | kKnob | kListBox | kChart, ATTR_TEXT_COLOR, "textColor", Int, nullptr, nullptr},
    {kText, ATTR_TEXT_BGCOLOR, nullptr, Int, setColour<&Control::textBgColor>, nullptr},
    {kNumeric | kListBox | kDecoration, ATTR_BACKCOLOR, "backColor", Int, nullptr, nullptr},
    {kText, ATTR_TEXT_FONT, nullptr, Text, setFont, nullptr},
    {kListBox | kString, ATTR_TEXT_FONT, "font", Text, nullptr, nullptr},
    {kButton | kNumeric | kListBox | kText, 0, "pointSize", None, nullptr, nullptr},
    {kButton | kNumeric | kText, 0, "bold", None, nullptr, nullptr},
    {kNumeric | kText, 0, "align", None, nullptr, nullptr},
    {kValued, 0, "dataType", None, nullptr, nullptr},
    {kValued, 0, "value", None, nullptr, nullptr},
    {kNumeric | kGauge, 0, "mode", None, nullptr, nullptr},
    {kNumbers, ATTR_MAX_VALUE, "max", Number, SetMaxValue, GetMaxValue},
    {kNumbers, ATTR_MIN_VALUE, "min", Number, SetMinValue, GetMinValue},
    {kNumbers, ATTR_PRECISION, "precision", Int, SetPrecision, GetPrecision},
    {kNumeric | kKnob, ATTR_INCREMENT, "increment", Number, SetIncrement, GetIncrement},
    {kNumbers, 0, "rangeCheck", None, nullptr, nullptr},
    {kGauge | kKnob, 0, "colorRamp", None, nullptr, nullptr},
    {kGauge | kKnob, 0, "hiColor", None, nullptr, nullptr},
    {kLed, 0, "onColor", None, nullptr, nullptr},
    {kLed, 0, "offColor", None, nullptr, nullptr},
    {kRing, 0, "items", None, nullptr, nullptr},
    {kString, 0, "maxLength", None, nullptr, nullptr},
    {kTimer, ATTR_INTERVAL, "interval", Number, SetTimerInterval, GetTimerInterval},
    {kTimer, ATTR_ENABLED, "enabled", Int, SetTimerEnabled, GetTimerEnabled},
    {kChart, 0, "traces", None, nullptr, nullptr},
    {kChart, ATTR_POINTS_PER_SCREEN, "pointsPerScreen", Int, SetPointsPerScreen,
     GetPointsPerScreen},
    {kChart, ATTR_XDIVISIONS, "xDivisions", Int, SetXDivisions, GetXDivisions},
    {kChart, 0, "yDivisions", None, nullptr, nullptr},
    {kChart, ATTR_XNAME, "xName", Text, SetXName, GetXName},
    {kChart, ATTR_YNAME, "yName", Text, SetYName, GetYName},
    {kChart, 0, "yMin", None, nullptr, nullptr},
    {kChart, 0, "yMax", None, nullptr, nullptr},
    {kChart, 0, "plotColor", None, nullptr, nullptr},
    {kChart, 0, "gridColor", None, nullptr, nullptr},
    {kChart, ATTR_NUM_POINTS, nullptr, Int, nullptr, GetNumPoints},
    {kPictures, 0, "pictures", None, nullptr, nullptr},
};

// The row of a kind's attribute; nullptr when the kind does not have it.
const AttrRow* findAttr(int style, int attribute)
{
    if (attribute == 0)
        return nullptr;
    for (const AttrRow& row : attrTable)
        if (row.attribute == attribute && (row.kinds & bit(style)) != 0)
            return &row;
    return nullptr;
}

int setAttrImpl(int panel, int control, int attribute, const AttrValue& v)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    const AttrRow* row = findAttr(c->style, attribute);
    if (row == nullptr || row->set == nullptr)
        return UIE_BAD_ATTRIBUTE;
    if ((row->type == Text) != std::holds_alternative<std::string>(v))
        return UIE_BAD_VALUE_TYPE;
    return row->set(*c, v);
}

int getAttrImpl(int panel, int control, int attribute, AttrValue& v)
{
    int status = 0;
    const Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    const AttrRow* row = findAttr(c->style, attribute);
    if (row == nullptr || row->get == nullptr)
        return UIE_BAD_ATTRIBUTE;
    v = row->get(*c);
    return 0;
}

template <typename T>
int getAttrNum(int panel, int control, int attribute, T& out)
{
    return UiCall([&]() -> int {
        AttrValue v;
        const int rc = getAttrImpl(panel, control, attribute, v);
        if (rc < 0)
            return rc;
        if (const int* i = std::get_if<int>(&v))
            out = static_cast<T>(*i);
        else if (const double* d = std::get_if<double>(&v))
            out = std::is_integral_v<T>
                      ? static_cast<T>(std::clamp(*d, -2147483648.0, 2147483647.0))
                      : static_cast<T>(*d);
        else
            return UIE_BAD_VALUE_TYPE;
        return 0;
    });
}

}  // namespace

bool KindTakesKey(int style, const QString& key)
{
    for (const AttrRow& row : attrTable)
        if (row.key != nullptr && (row.kinds & bit(style)) != 0 && key == QLatin1String(row.key))
            return true;
    return false;
}

}  // namespace rtui

using namespace rtui;

int SetCtrlAttribute(int panel, int control, int attribute, int value)
{
    return UiCall([=] { return setAttrImpl(panel, control, attribute, AttrValue(value)); });
}
int SetCtrlAttribute(int panel, int control, int attribute, double value)
{
    return UiCall([=] { return setAttrImpl(panel, control, attribute, AttrValue(value)); });
}
int SetCtrlAttribute(int panel, int control, int attribute, std::string_view value)
{
    std::string s(value);
    return UiCall([=] { return setAttrImpl(panel, control, attribute, AttrValue(s)); });
}
int GetCtrlAttribute(int panel, int control, int attribute, int& value)
{
    return getAttrNum(panel, control, attribute, value);
}
int GetCtrlAttribute(int panel, int control, int attribute, double& value)
{
    return getAttrNum(panel, control, attribute, value);
}
int GetCtrlAttribute(int panel, int control, int attribute, std::string& value)
{
    return UiCall([&]() -> int {
        AttrValue v;
        const int rc = getAttrImpl(panel, control, attribute, v);
        return rc < 0 ? rc : TakeAlternative(v, value);
    });
}
