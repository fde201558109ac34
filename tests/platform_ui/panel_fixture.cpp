/*
 * Gives the panel tests their panel file, the callbacks it names, and a way to look at the widgets
 * behind panel and control numbers. A test registers the callbacks, writes a file and loads it;
 * the callbacks then note what reaches them in Events() or timerTicks, which the test reads back.
 * These records and keySwallow are shared by the whole process and are not reset here, so a test
 * has to put them in a known state itself. The lookups at the end go past the panel functions to
 * Qt, so they report what a widget really shows.
 */
#include "tests/platform_ui/panel_fixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QVariant>

#include <array>

namespace uitest {

// Returns the one list by reference, so callers clear it as well as read it. It has no lock: use
// it from the thread the callbacks run on.
std::vector<Recorded>& Events()
{
    static std::vector<Recorded> events;
    return events;
}
// Only ever counts up here; a test must zero it or compare with an earlier reading.
std::atomic<int> timerTicks{0};
// What TestCB returns for a key press; other events get 0 whatever is set here.
int keySwallow = 0;

// Records before it answers, so a key press shows up in Events() whatever keySwallow holds. The
// second data value and the callback data are dropped.
int TestCB(int panel, int control, int event, void*, int d1, int)
{
    Events().push_back({panel, control, event, d1});
    return event == EVENT_KEYPRESS ? keySwallow : 0;
}

// Ticks are counted and left out of Events(), so a running timer does not mix its events with
// those a test checks.
int TestTimerCB(int, int, int event, void*, int, int)
{
    if (event == EVENT_TIMER_TICK)
        ++timerTicks;
    return 0;
}

// Discards the panel from inside the callback of one of its own buttons, the hard case for the
// panel code: control returns into that button's handling afterwards.
int DiscardOwnPanelCB(int panel, int control, int event, void*, int, int)
{
    if (event == EVENT_COMMIT) {
        // The discard must come first: the record's last field takes the result of DisplayPanel on
        // the old handle, which shows a test whether the handle was still known. The numbers are
        // copies, so they stay usable here.
        DiscardPanel(panel);
        // The handle is gone at once, though the button is still on the stack.
        Events().push_back({panel, control, event, DisplayPanel(panel)});
    }
    return 0;
}

// Fits a menu choice into the same record: the item takes the control's place and the negated menu
// bar number the event's, so for a positive number it cannot be taken for a control event with a
// positive code.
void TestMenuCB(int menuBar, int item, void*, int panel)
{
    Events().push_back({panel, item, -menuBar, 0});
}

// The names must match the "callback" strings in the panel files. Control callbacks go in the
// second field and menu callbacks in the third, with the other left null.
void RegisterTestCallbacks()
{
    // Static, so the entries stay alive after the return even if the registry keeps only a view of
    // them. The array takes its size from the list.
    static const std::array table{
        CallbackEntry{"TestCB", TestCB, nullptr},
        CallbackEntry{"TestTimerCB", TestTimerCB, nullptr},
        CallbackEntry{"DiscardOwnPanelCB", DiscardOwnPanelCB, nullptr},
        CallbackEntry{"TestMenuCB", nullptr, TestMenuCB},
    };
    RegisterCallbacks(table);
}

std::string WriteFile(const testutil::TempDir& dir, const std::string& name,
                      const std::string& text)
{
    const std::string path = dir.file(name);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the path is returned for loading. Binary mode keeps line ends as they are in the
    // text.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The tests lean on details of this text: the three pictures fix the last animation frame at 2,
// the two traces fix the values per plot call, and the fixed-width text's 300 fixes its centred
// position. Change them together with the tests.
std::string AllKindsPanelFile()
{
    // A raw string, so the JSON quotes need no escapes; the text must not contain a closing
    // parenthesis directly followed by a quote, which would end it.
    return R"({
  "panels": [
    { "number": 1, "constant": "TESTP", "title": "All kinds", "top": 10, "left": 10,
      "height": 500, "width": 700, "backColor": "#202020", "closeControl": 2,
      "menuBar": [
        { "id": 1, "constant": "TM_FILE", "label": "&File", "items": [
          { "id": 2, "constant": "TM_FILE_OPEN", "label": "&Open", "callback": "TestMenuCB", "shortcut": "Ctrl+O" },
          { "separator": true },
          { "id": 3, "constant": "TM_FILE_QUIT", "label": "&Quit", "callback": "TestMenuCB", "dimmed": true } ] } ],
      "controls": [
        { "id": 2, "constant": "TESTP_BUTTON", "kind": "command", "top": 10, "left": 10, "width": 80, "height": 30,
          "label": "Press", "callback": "TestCB", "labelColor": "#008000", "buttonColor": "#C0C0C0", "shortcut": "Ctrl+G" },
        { "id": 3, "constant": "TESTP_NUM", "kind": "numeric", "top": 60, "left": 10, "width": 100, "height": 26,
          "label": "Number", "dataType": "float", "value": 25.5, "min": -10, "max": 125, "precision": 1,
          "increment": 0.5, "mode": "hot", "callback": "TestCB" },
        { "id": 4, "constant": "TESTP_IND", "kind": "numeric", "top": 60, "left": 130, "width": 100, "height": 26,
          "dataType": "int", "value": 7, "mode": "indicator" },
        { "id": 5, "constant": "TESTP_TEXT", "kind": "text", "top": 100, "left": 10, "label": "Hello" },
        { "id": 6, "constant": "TESTP_STRING", "kind": "string", "top": 130, "left": 10, "width": 120, "height": 24,
          "dataType": "string", "value": "abc", "maxLength": 10, "callback": "TestCB" },
        { "id": 8, "constant": "TESTP_RING", "kind": "ring", "top": 190, "left": 10, "width": 120, "height": 24,
          "dataType": "uchar", "value": 3, "items": [ {"label": "one", "value": 1}, {"label": "three", "value": 3},
          {"label": "ten", "value": 10} ], "callback": "TestCB" },
        { "id": 9, "constant": "TESTP_CHECK", "kind": "checkbox", "top": 220, "left": 10, "width": 120, "height": 22,
          "label": "Check", "dataType": "int", "value": 1 },
        { "id": 10, "constant": "TESTP_LIST", "kind": "listbox", "top": 250, "left": 10, "width": 200, "height": 120,
          "callback": "TestCB" },
        { "id": 11, "constant": "TESTP_TIMER", "kind": "timer", "callback": "TestTimerCB", "interval": 0.01, "enabled": false },
        { "id": 12, "constant": "TESTP_PICTS", "kind": "picturering", "top": 10, "left": 300, "width": 40, "height": 40,
          "pictures": ["a.png", "b.png", "c.png"] },
        { "id": 13, "constant": "TESTP_DECOR", "kind": "decoration", "top": 400, "left": 10, "width": 200, "height": 50,
          "backColor": "#26303B" },
        { "id": 14, "constant": "TESTP_GAUGE", "kind": "gauge", "top": 60, "left": 300, "width": 120, "height": 110,
          "dataType": "float", "min": -10, "max": 125, "precision": 0, "mode": "indicator",
          "colorRamp": [ {"value": 0, "color": "#00CCFF"}, {"value": 100, "color": "#C0C0C0"} ], "hiColor": "#FF0000" },
        { "id": 15, "constant": "TESTP_KNOB", "kind": "knob", "top": 60, "left": 430, "width": 120, "height": 110,
          "dataType": "float", "value": 25, "min": -10, "max": 125, "increment": 0.5, "callback": "TestCB" },
        { "id": 16, "constant": "TESTP_LED", "kind": "led", "top": 180, "left": 300, "width": 16, "height": 16,
          "dataType": "int", "onColor": "#3FB950", "offColor": "#3A3F44" },
        { "id": 17, "constant": "TESTP_CHART", "kind": "stripchart", "top": 220, "left": 300, "width": 380, "height": 200,
          "traces": [ {"name": "PV", "color": "#FF5050"}, {"name": "SV", "color": "#5050FF"} ],
          "pointsPerScreen": 61, "xDivisions": 6, "yDivisions": 5, "xName": "Time", "yName": "Temp",
          "yMin": 0, "yMax": 100 },
        { "id": 18, "constant": "TESTP_BYTE", "kind": "numeric", "top": 100, "left": 130, "width": 60, "height": 24,
          "dataType": "uchar", "value": 1 },
        { "id": 19, "constant": "TESTP_SHORT", "kind": "numeric", "top": 100, "left": 200, "width": 60, "height": 24,
          "dataType": "ushort" },
        { "id": 20, "constant": "TESTP_DISCARD", "kind": "command", "top": 460, "left": 10, "width": 80, "height": 30,
          "label": "Close", "callback": "DiscardOwnPanelCB" },
        { "id": 21, "constant": "TESTP_STEXT", "kind": "text", "top": 460, "left": 200, "width": 300, "height": 20,
          "label": "fixed width", "align": "center" }
      ] },
    { "number": 2, "constant": "CHILDP", "title": "", "top": 20, "left": 20, "height": 75, "width": 300,
      "titleBar": false, "frame": "step",
      "controls": [ { "id": 2, "constant": "CHILDP_TEXT", "kind": "text", "top": 25, "left": 10, "label": "Busy" } ] }
  ]
})";
}

// Hidden windows are passed over, as a panel that is hidden or waiting for deletion may carry the
// same title. Returns null when nothing matches, so callers check before use.
QWidget* windowTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

// Goes by the two properties on the widgets. A missing property reads as 0, so 0 for both numbers
// would match unrelated widgets. Widgets of a discarded panel can still be found until their
// deferred deletion has run.
QWidget* WidgetOf(int panel, int control)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->property("rxPanel").toInt() == panel && w->property("rxCtrl").toInt() == control)
            return w;
    return nullptr;
}

// The cast gives null for a missing widget as for one of another kind. Both yield the marker text,
// which cannot be confused with the empty string of an entry that shows nothing.
std::string ShownText(int panel, int control)
{
    auto* box = qobject_cast<QAbstractSpinBox*>(WidgetOf(panel, control));
    return box != nullptr ? box->text().toStdString() : "<no entry>";
}

// The same for text fields: a wrong number makes the caller's comparison fail with a readable
// marker instead of crashing.
std::string EditText(int panel, int control)
{
    auto* edit = qobject_cast<QLineEdit*>(WidgetOf(panel, control));
    return edit != nullptr ? edit->text().toStdString() : "<no edit>";
}

}  // namespace uitest
