// Control attributes: each kind has what the panel files and the program
// use on it and nothing else. An attribute it lacks is refused by
// SetCtrlAttribute and GetCtrlAttribute, and a panel file that gives it a key
// it lacks does not load.
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace uitest;

namespace {

// Loads small panel files and checks what their controls accept and refuse. For each row of
// kindCases, EachKind builds a panel with one control, runs the row's check on it, tries an
// attribute the kind lacks, and then loads a second file with a lacking key added, whose error
// must name the file, the control and the key. AttrTest loads one panel holding several kinds and
// sets and reads attributes there, including values of the wrong type. Both fixtures keep the
// panel handle in a member so that TearDown can discard it even after a failed check.
constexpr int kCtrl = 2;

// One row per kind of control. control is a piece of JSON that goes into the panel file unchanged,
// so it must be a valid list of members without a trailing comma.
struct KindCase {
    const char* name;
    // The control's kind and keys, as the panel file gives them.
    const char* control;
    // Uses a key or attribute the kind has, and checks that it took.
    std::function<void(int panel)> used;
    // A key of another kind, and its value.
    const char* lackedKey;
    // JSON text as well, so a string brings its own quotes, as in "#00FF00", while [] and 0.5
    // stand bare.
    const char* lackedValue;
    // An attribute of another kind, or one this kind had before it was cut
    // down to what the program uses.
    int lacked;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of the bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// The type of v selects the GetCtrlAttribute overload, which is why there is one helper each for
// int, double and string. A failed read is reported here, and the odd start value keeps it from
// passing as a real result.
int IntAttr(int panel, int attribute)
{
    int v = -12345;
    EXPECT_EQ(GetCtrlAttribute(panel, kCtrl, attribute, v), 0) << attribute;
    return v;
}

double NumberAttr(int panel, int attribute)
{
    double v = -12345.0;
    EXPECT_EQ(GetCtrlAttribute(panel, kCtrl, attribute, v), 0) << attribute;
    return v;
}

std::string TextAttr(int panel, int attribute)
{
    std::string v = "<unset>";
    EXPECT_EQ(GetCtrlAttribute(panel, kCtrl, attribute, v), 0) << attribute;
    return v;
}

// Has the signature of KindCase::used, so rows can name it directly. isHidden tells whether the
// widget itself was hidden; isVisible would also be false merely because its window isn't shown.
void ExpectHiddenBy(int panel)
{
    ASSERT_EQ(SetCtrlAttribute(panel, kCtrl, ATTR_VISIBLE, 0), 0);
    EXPECT_EQ(IntAttr(panel, ATTR_VISIBLE), 0);
    ASSERT_NE(WidgetOf(panel, kCtrl), nullptr);
    EXPECT_TRUE(WidgetOf(panel, kCtrl)->isHidden());
}

// Without a widget the result is an invalid QColor, which equals none of the colours compared with
// it.
QColor PaletteOf(int panel, QPalette::ColorRole role)
{
    QWidget* w = WidgetOf(panel, kCtrl);
    return w != nullptr ? w->palette().color(role) : QColor();
}

const KindCase kindCases[] = {
    {"CommandButton",
     R"("kind": "command", "top": 10, "left": 10, "label": "GO", "buttonColor": "#C0C0C0",
        "shortcut": "Ctrl+G")",
     [](int p) {
         // The file's "#C0C0C0" reads back as the number 0xC0C0C0, red in the highest byte.
         EXPECT_EQ(IntAttr(p, ATTR_CMD_BUTTON_COLOR), 0xC0C0C0);
         EXPECT_EQ(IntAttr(p, ATTR_SHORTCUT_KEY), VAL_MENUKEY_MODIFIER | 'G');
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_LABEL_TEXT, "STOP"), 0);
         EXPECT_EQ(TextAttr(p, ATTR_LABEL_TEXT), "STOP");
     },
     "onColor", R"("#00FF00")", ATTR_TOP},
    {"Numeric",
     R"("kind": "numeric", "dataType": "float", "value": 100, "min": -10, "max": 125,
        "precision": 1, "label": "Upper")",
     [](int p) {
         EXPECT_EQ(NumberAttr(p, ATTR_MAX_VALUE), 125.0);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_MAX_VALUE, 50.0), 0);
         float v = 0;
         GetCtrlVal(p, kCtrl, v);
         // The file sets 100 in a range of -10 to 125; lowering the maximum to 50 must pull the
         // value down to 50.
         EXPECT_EQ(v, 50.0f) << "a new range clamps the value held";
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_LABEL_TEXT, "Band (\u00B0F)"), 0);
         // The degree sign is outside ASCII, so this also shows that text survives both directions
         // unharmed.
         EXPECT_EQ(TextAttr(p, ATTR_LABEL_TEXT), "Band (\u00B0F)");
     },
     "items", "[]", ATTR_VISIBLE},
    {"Gauge",
     R"("kind": "gauge", "dataType": "float", "min": -10, "max": 125, "precision": 0,
        "mode": "indicator")",
     [](int p) {
         EXPECT_EQ(IntAttr(p, ATTR_PRECISION), 0);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_MIN_VALUE, 14.0), 0);
         EXPECT_EQ(NumberAttr(p, ATTR_MIN_VALUE), 14.0);
     },
     "increment", "0.5", ATTR_INCREMENT},
    {"Knob",
     R"("kind": "knob", "dataType": "float", "value": 25, "min": -10, "max": 125,
        "increment": 0.5)",
     [](int p) {
         // 0.5 is exact in binary, so comparing the doubles for equality is sound.
         EXPECT_EQ(NumberAttr(p, ATTR_INCREMENT), 0.5);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_PRECISION, 1), 0);
         EXPECT_EQ(IntAttr(p, ATTR_PRECISION), 1);
     },
     "mode", R"("indicator")", ATTR_VISIBLE},
    {"Led", R"("kind": "led", "dataType": "int", "value": 1, "onColor": "#3FB950")", ExpectHiddenBy,
     "textColor", R"("#FFFFFF")", ATTR_DIMMED},
    {"TextMessage", R"("kind": "text", "top": 20, "left": 30, "label": "Hello")",
     [](int p) {
         EXPECT_EQ(IntAttr(p, ATTR_TOP), 20);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_LEFT, 44), 0);
         EXPECT_EQ(IntAttr(p, ATTR_LEFT), 44);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_TEXT_COLOR, 0x123456), 0);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_TEXT_BGCOLOR, 0x654321), 0);
         // 0x123456 splits into red 0x12, green 0x34 and blue 0x56. The text colour lands in the
         // WindowText role and the background in Window.
         EXPECT_EQ(PaletteOf(p, QPalette::WindowText), QColor(0x12, 0x34, 0x56));
         EXPECT_EQ(PaletteOf(p, QPalette::Window), QColor(0x65, 0x43, 0x21));
     },
     "dataType", R"("int")", ATTR_DIMMED},
    {"StringBox",
     R"("kind": "string", "label": "Name", "dataType": "string", "value": "", "maxLength": 4)",
     [](int p) {
         SetCtrlVal(p, kCtrl, "abcdef");
         // maxLength is 4, so the last two of the six characters are cut, also when the text is
         // set by the program.
         EXPECT_EQ(EditText(p, kCtrl), "abcd");
         // What was typed is read back (the program editor's name).
         std::string typed;
         ASSERT_EQ(GetCtrlVal(p, kCtrl, typed), 0);
         EXPECT_EQ(typed, "abcd");
     },
     "items", R"([])", ATTR_LABEL_TEXT},
    {"Ring",
     R"("kind": "ring", "dataType": "int", "value": 2,
        "items": [{"label": "one", "value": 1}, {"label": "two", "value": 2}])",
     [](int p) {
         int count = 0;
         GetNumListItems(p, kCtrl, count);
         EXPECT_EQ(count, 2);
         int v = 0;
         GetCtrlVal(p, kCtrl, v);
         // This is the value of the chosen item, not its position: the item with value 2 has index
         // 1.
         EXPECT_EQ(v, 2);
     },
     "maxLength", "3", ATTR_LABEL_TEXT},
    {"CheckBox", R"("kind": "checkbox", "dataType": "int", "value": 1, "label": "Sound")",
     [](int p) {
         int v = 0;
         GetCtrlVal(p, kCtrl, v);
         EXPECT_EQ(v, 1);
         EXPECT_EQ(IntAttr(p, ATTR_CTRL_STYLE), CTRL_CHECK_BOX);
     },
     "items", "[]", ATTR_LABEL_TEXT},
    {"ListBox", R"("kind": "listbox", "textColor": "#E6EDF3", "backColor": "#0D1117")",
     [](int p) {
         // A list paints its rows with the Text and Base roles, unlike the text control above,
         // which uses WindowText and Window.
         EXPECT_EQ(PaletteOf(p, QPalette::Text), QColor(0xE6, 0xED, 0xF3));
         EXPECT_EQ(PaletteOf(p, QPalette::Base), QColor(0x0D, 0x11, 0x17));
     },
     "items", R"([{"label": "one", "value": 1}])", ATTR_TEXT_FONT},
    {"StripChart",
     R"("kind": "stripchart", "traces": [{"name": "PV", "color": "#FF5050"}],
        "pointsPerScreen": 61, "xDivisions": 6)",
     [](int p) {
         EXPECT_EQ(IntAttr(p, ATTR_POINTS_PER_SCREEN), 61);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_XNAME, "1 Minute/Div"), 0);
         EXPECT_EQ(TextAttr(p, ATTR_XNAME), "1 Minute/Div");
     },
     "label", R"("Chart")", ATTR_TEXT_COLOR},
    {"Timer", R"("kind": "timer", "interval": 0.25, "enabled": false)",
     [](int p) {
         EXPECT_EQ(NumberAttr(p, ATTR_INTERVAL), 0.25);
         ASSERT_EQ(SetCtrlAttribute(p, kCtrl, ATTR_ENABLED, 1), 0);
         EXPECT_EQ(IntAttr(p, ATTR_ENABLED), 1);
         // Stopped again so that it doesn't tick during the rest of the test.
         SetCtrlAttribute(p, kCtrl, ATTR_ENABLED, 0);
     },
     "top", "0", ATTR_DIMMED},
    {"PictureRing",
     R"("kind": "picturering", "width": 40, "height": 40,
        "pictures": ["intro/frame00.png", "intro/frame01.png"])",
     [](int p) {
         // The cast gives null both for a missing widget and for one that isn't a QLabel.
         auto* ring = qobject_cast<QLabel*>(WidgetOf(p, kCtrl));
         ASSERT_NE(ring, nullptr);
         EXPECT_FALSE(ring->pixmap().isNull()) << "the first picture is shown";
     },
     "value", "1", ATTR_VISIBLE},
    {"Decoration", R"("kind": "decoration", "backColor": "#26303B")", ExpectHiddenBy, "textColor",
     R"("#FFFFFF")", ATTR_DIMMED},
};

// Wraps the given members into a complete file with one panel and one control. The id 2 has to
// match kCtrl, and KINDP_CTRL is the name the load error is searched for.
std::string PanelFileWith(const std::string& control)
{
    return R"({ "panels": [ { "number": 1, "constant": "KINDP", "title": "kinds",
      "height": 200, "width": 300, "controls": [
        { "id": 2, "constant": "KINDP_CTRL", )" +
           control + " } ] } ] }";
}

class EachKind : public ::testing::TestWithParam<KindCase> {
protected:
    void TearDown() override
    {
        // panel is still 0 if the test never got to loading and not positive if the load failed;
        // there is nothing to discard then.
        if (panel > 0)
            DiscardPanel(panel);
        testutil::PumpEvents(1);
    }
    testutil::TempDir dir;
    int panel = 0;
};

TEST_P(EachKind, HasWhatItIsUsedWithAndNothingElse)
{
    const KindCase& c = GetParam();
    panel = LoadPanel(0, WriteFile(dir, "kind.uir", PanelFileWith(c.control)), 1);
    ASSERT_GT(panel, 0) << GetLastPanelLoadError();
    // A failed ASSERT in the row's function leaves only that function, so the refusals below are
    // still checked.
    c.used(panel);

    int before = -12345;
    int after = -12345;
    EXPECT_EQ(GetCtrlAttribute(panel, kCtrl, c.lacked, before), UIE_BAD_ATTRIBUTE);
    // Tried with a number and then with a string: both must give UIE_BAD_ATTRIBUTE, so the
    // attribute is refused before the type of the value matters.
    EXPECT_EQ(SetCtrlAttribute(panel, kCtrl, c.lacked, 1), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(SetCtrlAttribute(panel, kCtrl, c.lacked, "1"), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(GetCtrlAttribute(panel, kCtrl, c.lacked, after), UIE_BAD_ATTRIBUTE);
    // A refused read must leave the caller's variable as it was.
    EXPECT_EQ(after, -12345);

    // The same control text loaded above, so the one added key is the only reason to fail. For
    // CommandButton the addition is "onColor": "#00FF00".
    const std::string file = WriteFile(
        dir, "lacking.uir",
        PanelFileWith(std::string(c.control) + ", \"" + c.lackedKey + "\": " + c.lackedValue));
    EXPECT_EQ(LoadPanel(0, file, 1), UIE_BAD_FILE);
    const std::string error = GetLastPanelLoadError();
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find("KINDP_CTRL"), std::string::npos) << error;
    // Searched for with its quotes, so that a short key such as "top" isn't found inside a longer
    // word.
    EXPECT_NE(error.find(std::string("\"") + c.lackedKey + "\""), std::string::npos) << error;
}

// The row's name becomes part of the test name, so it must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::ValuesIn(kindCases),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return p.param.name; });

// The attributes the program uses, set and read back on the panel with every
// kind of control.
class AttrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestCallbacks();
        panel = LoadPanel(0, WriteFile(dir, "test.uir", AllKindsPanelFile()), 1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // loaded panel.
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
    }
    void TearDown() override
    {
        if (panel > 0)
            DiscardPanel(panel);
        testutil::PumpEvents(1);
    }
    testutil::TempDir dir;
    int panel = 0;
};

TEST_F(AttrTest, AttributesRoundTrip)
{
    // Rows run in order on the same panel, so the button is already dimmed and hidden when its
    // colours and shortcut are set; these must be accepted all the same.
    const struct {
        int control;
        int attribute;
        int value;
    } ints[] = {
        {P_BUTTON, ATTR_DIMMED, 1},
        {P_BUTTON, ATTR_VISIBLE, 0},
        {P_BUTTON, ATTR_LABEL_COLOR, 0xFF0000},
        {P_BUTTON, ATTR_CMD_BUTTON_COLOR, 0x008000},
        {P_BUTTON, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER | 'S'},
        {P_NUM, ATTR_PRECISION, 3},
        {P_TEXT, ATTR_TOP, 33},
        {P_TIMER, ATTR_ENABLED, 1},
        {P_CHART, ATTR_XDIVISIONS, 10},
        {P_CHART, ATTR_POINTS_PER_SCREEN, 3601},
    };
    for (const auto& row : ints) {
        EXPECT_EQ(SetCtrlAttribute(panel, row.control, row.attribute, row.value), 0)
            << row.control << "/" << row.attribute;
        // Reset for each row, so a value left by the previous one can't make the comparison pass.
        int back = -12345;
        EXPECT_EQ(GetCtrlAttribute(panel, row.control, row.attribute, back), 0);
        EXPECT_EQ(back, row.value) << row.control << "/" << row.attribute;
    }
    // The table switched the timer on.
    SetCtrlAttribute(panel, P_TIMER, ATTR_ENABLED, 0);

    std::string text;
    SetCtrlAttribute(panel, P_CHART, ATTR_YNAME, "Process Value (\u00B0F)");
    GetCtrlAttribute(panel, P_CHART, ATTR_YNAME, text);
    EXPECT_EQ(text, "Process Value (\u00B0F)");

    double interval = 0;
    SetCtrlAttribute(panel, P_TIMER, ATTR_INTERVAL, 0.25);
    GetCtrlAttribute(panel, P_TIMER, ATTR_INTERVAL, interval);
    EXPECT_DOUBLE_EQ(interval, 0.25);
    // A double is the right type here, but a zero interval is refused with the same code as a
    // wrong type.
    EXPECT_EQ(SetCtrlAttribute(panel, P_TIMER, ATTR_INTERVAL, 0.0), UIE_BAD_VALUE_TYPE);

    double step = 0;
    SetCtrlAttribute(panel, P_KNOB, ATTR_INCREMENT, 0.1);
    GetCtrlAttribute(panel, P_KNOB, ATTR_INCREMENT, step);
    // 0.1 has no exact binary form, so the comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(step, 0.1);
}

TEST_F(AttrTest, ValuesOfTheWrongTypeAndReadOnlyAttributesAreRefused)
{
    // The first four calls use attributes the control has, with a value or variable of the wrong
    // type. They must give UIE_BAD_VALUE_TYPE, not the code for a refused attribute.
    EXPECT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_LABEL_TEXT, 3), UIE_BAD_VALUE_TYPE);
    EXPECT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_DIMMED, "1"), UIE_BAD_VALUE_TYPE);
    int number = 0;
    EXPECT_EQ(GetCtrlAttribute(panel, P_BUTTON, ATTR_LABEL_TEXT, number), UIE_BAD_VALUE_TYPE);
    std::string text;
    EXPECT_EQ(GetCtrlAttribute(panel, P_NUM, ATTR_PRECISION, text), UIE_BAD_VALUE_TYPE);
    EXPECT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_CONSTANT_NAME, "X"), UIE_BAD_ATTRIBUTE);
    // The CheckBox row above reads this attribute; setting it is what gets refused.
    EXPECT_EQ(SetCtrlAttribute(panel, P_BUTTON, ATTR_CTRL_STYLE, CTRL_LED), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(SetCtrlAttribute(panel, P_CHART, ATTR_NUM_POINTS, 5), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(SetCtrlAttribute(panel, P_TEXT, ATTR_WIDTH, 100), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(SetCtrlAttribute(panel, P_TEXT, 0, 1), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(GetCtrlAttribute(panel, P_TEXT, 0, number), UIE_BAD_ATTRIBUTE);
}

}  // namespace
