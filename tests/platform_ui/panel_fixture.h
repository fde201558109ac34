// A panel file with one control of every kind, written to a temporary folder,
// and the callbacks its controls are bound to.
#pragma once

#include "platform/userint.h"
#include "tests/common/fixtures.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace uitest {

enum {
    P_BUTTON = 2,
    P_NUM = 3,
    P_IND = 4,
    P_TEXT = 5,
    P_STRING = 6,
    P_RING = 8,
    P_CHECK = 9,
    P_LIST = 10,
    P_TIMER = 11,
    P_PICTS = 12,
    P_DECOR = 13,
    P_GAUGE = 14,
    P_KNOB = 15,
    P_LED = 16,
    P_CHART = 17,
    P_BYTE = 18,
    P_SHORT = 19,
    P_DISCARD = 20,
    P_STEXT = 21,
};

struct Recorded {
    int panel;
    int control;
    int event;
    int data1;
};

// Events seen by the test callbacks (UI thread only).
std::vector<Recorded>& Events();
extern std::atomic<int> timerTicks;
extern int keySwallow;  // TestKeyCB returns it for key presses

int TestCB(int panel, int control, int event, void* data, int d1, int d2);
int TestTimerCB(int panel, int control, int event, void* data, int d1, int d2);
int DiscardOwnPanelCB(int panel, int control, int event, void* data, int d1, int d2);
void TestMenuCB(int menuBar, int item, void* data, int panel);

// Registers the callbacks above (once).
void RegisterTestCallbacks();

// Writes text to dir/name and returns the path.
std::string WriteFile(const testutil::TempDir& dir, const std::string& name,
                      const std::string& text);

// The panel file with every kind of control, as panel 1 (top-level with a
// menu bar) and panel 2 (a small child panel).
std::string AllKindsPanelFile();

// The visible top-level window with this title, or null.
QWidget* windowTitled(const QString& title);

// The widget that shows a control, or null.
QWidget* WidgetOf(int panel, int control);

// What a numeric control's entry shows, or "<no entry>".
std::string ShownText(int panel, int control);

// What a string box holds, or "<no edit>".
std::string EditText(int panel, int control);

}  // namespace uitest
