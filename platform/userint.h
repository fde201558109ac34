// User-interface run-time: panels, controls, list boxes, strip charts,
// popups, timers, menus and the event loop, addressed by integer handles.
//
// Thread rule: every function here may be called from any thread. Widgets
// live on the UI thread only; a call made elsewhere is carried there. Calls
// that only change the screen are posted and return at once (in order);
// calls that return something, and the popups, wait for the UI thread's
// answer. ProcessSystemEvents off the UI thread does nothing.
//
// Results: handles and ids are positive; a negative result is one of the
// UIE_* codes below. Functions that report nothing useful return 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- callbacks -------------------------------------------------------------
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void* callbackData, int panel);
// The main callback receives the idle event with panel and control 0.
using MainCallbackPtr = CtrlCallbackPtr;

// Panel files bind callbacks by name. Every module's callbacks are put in
// one table before the first LoadPanel; an unknown name makes LoadPanel fail.
struct CallbackEntry {
    const char* name;
    CtrlCallbackPtr ctrl;  // set for control and panel callbacks
    MenuCallbackPtr menu;  // set for menu-item callbacks
};
void RegisterCallbacks(std::span<const CallbackEntry> table);

// ---- events ----------------------------------------------------------------
enum {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,
    EVENT_VAL_CHANGED = 2,
    EVENT_KEYPRESS = 3,
    EVENT_TIMER_TICK = 4,
    EVENT_IDLE = 5,
    EVENT_CLOSE = 7,  // panel close box; panel callback only
};

// Key codes in eventData1 of EVENT_KEYPRESS: a virtual key or an ASCII
// character, or-ed with the modifier bits.
enum {
    VAL_MENUKEY_MODIFIER = 0x10000,  // Ctrl
    VAL_SHIFT_MODIFIER = 0x20000,
    VAL_UNDERLINE_MODIFIER = 0x40000,  // Alt
    VAL_VKEY_MASK = 0xFF00,
    VAL_UP_ARROW_VKEY = 0x0100,
    VAL_DOWN_ARROW_VKEY = 0x0200,
    VAL_LEFT_ARROW_VKEY = 0x0300,
    VAL_RIGHT_ARROW_VKEY = 0x0400,
    VAL_ENTER_VKEY = 0x0500,
    VAL_ESC_VKEY = 0x0600,
    VAL_TAB_VKEY = 0x0700,
    VAL_F1_VKEY = 0x0800,
};

// ---- error codes -----------------------------------------------------------
enum {
    UIE_NO_ERROR = 0,
    UIE_NOT_INITIALIZED = -1,
    UIE_BAD_PANEL = -2,
    UIE_BAD_CONTROL = -3,
    UIE_BAD_ATTRIBUTE = -4,
    UIE_BAD_VALUE_TYPE = -5,
    UIE_FILE_NOT_FOUND = -6,
    UIE_BAD_FILE = -7,
    UIE_PANEL_NOT_FOUND = -8,
    UIE_UNKNOWN_CALLBACK = -9,
    UIE_INDEX_OUT_OF_RANGE = -10,
    UIE_BAD_MENU = -11,
    UIE_WRITE_FAILED = -12,  // a file could not be written
};
// Our own text for a UIE_* code.
const char* GetUILErrorString(int status);

// ---- run-time life ----------------------------------------------------------
// Sets up the application object; 1 on success, 0 on failure.
int InitRunTime(int argc, char** argv);
void CloseRunTime();
// Where panel files, pictures and sounds are looked up ("ui", "assets").
// Set from the executable's location at InitRunTime; tests may override.
void SetResourceDir(std::string_view dir);
std::string ResourcePath(std::string_view relative);

int RunUserInterface();
int QuitUserInterface(int returnCode);
// Runs pending events once (UI thread only; elsewhere does nothing).
int ProcessSystemEvents();
bool IsUIThread();

enum { VAL_DEFAULT_CURSOR = 0, VAL_HOUR_GLASS_CURSOR = 1 };
int SetMouseCursor(int cursorStyle);

int InstallMainCallback(MainCallbackPtr fn, void* callbackData, int postIdle);
int SetIdleEventRate(int milliseconds);

// ---- panels ------------------------------------------------------------------
// parent 0 = top-level panel. file is relative to the resource dir
// ("launchexe.uir" finds ui/launchexe.uir) unless it is an absolute path.
int LoadPanel(int parent, std::string_view file, int panelNumber);
int NewPanel(int parent, std::string_view title, int top, int left, int height, int width);
int DisplayPanel(int panel);
int HidePanel(int panel);
// Shows the panel modally: it returns at once; input goes to the popup
// until it is hidden or discarded.
int InstallPopup(int panel);
int DiscardPanel(int panel);
int SetPanelPos(int panel, int top, int left);

// ---- attributes ----------------------------------------------------------
// A control has the attributes of its kind only (the kinds named below; the
// table in platform/ui/ctrl_attrs.cpp is the whole list): any other gives
// UIE_BAD_ATTRIBUTE, as does setting one that is only read.
//
// Units. Everything on a panel is placed in panel-file units: the numbers of
// the panel file, whatever size the window has now. On a panel that scales
// its contents (ATTR_SCALE_CONTENTS_ON_RESIZE) a control's top, left, width
// and height read back exactly as the panel file or the last SetCtrlAttribute
// gave them after any number of resizes; a child panel's place and size are
// in its parent's panel-file units, and a panel's width and height are its
// design size. Only a top-level panel's top and left (its window's place)
// and its scaled width and height (ATTR_SCALED_WIDTH, ATTR_SCALED_HEIGHT)
// are in pixels of the screen.
enum {
    // panels and controls
    ATTR_TOP = 1,           // int; panels (VAL_AUTO_CENTER centres), text messages
    ATTR_LEFT,              // int; panels (VAL_AUTO_CENTER centres), text messages
    ATTR_WIDTH,             // int; panels; text messages: read only
    ATTR_HEIGHT,            // int; panels; text messages: read only
    ATTR_VISIBLE,           // int 0/1; panels: read only; command button, LED, text, decoration
    ATTR_DIMMED,            // int 0/1; command button, numeric, gauge, knob, strip chart
    ATTR_TITLE,             // text (panel)
    ATTR_CONSTANT_NAME,     // text, read-only (panel)
    ATTR_SIZABLE,           // int (panel)
    ATTR_CAN_MINIMIZE,      // int (panel)
    ATTR_CAN_MAXIMIZE,      // int (panel)
    ATTR_TITLEBAR_VISIBLE,  // int (panel)
    ATTR_FRAME_STYLE,       // int VAL_*_FRAME (panel)
    ATTR_WINDOW_ZOOM,       // int VAL_NO_ZOOM / VAL_MAXIMIZE (panel); read: the window's state
    ATTR_BACKCOLOR,         // int RGB (panel)
    ATTR_PANEL_MENU_BAR,    // int, read-only: menu bar handle of the panel
    // int 0/1 (top-level panel; a child panel reads its parent's): the window
    // can be resized and everything on it (geometry, fonts, painted controls,
    // child panels) scales with it from the panel file's design size, across
    // and down; fonts by the smaller factor. Such a window is also kept on its
    // screen when shown, shrunk with its proportions kept when it would not
    // fit there. The panel files' "scaleContents".
    ATTR_SCALE_CONTENTS_ON_RESIZE,
    // int (scaling top-level panel): the size of its area on the screen, in
    // the window's normal state (a maximized window answers the size it goes
    // back to); set, the window is resized and its contents follow.
    ATTR_SCALED_WIDTH,
    ATTR_SCALED_HEIGHT,
    // controls
    ATTR_LABEL_TEXT = 100,  // text; command button (its caption), numeric (the label above)
    ATTR_LABEL_COLOR,       // int RGB; command button
    ATTR_SHORTCUT_KEY,      // int key code with modifiers; command button
    ATTR_CMD_BUTTON_COLOR,  // int RGB; command button
    ATTR_TEXT_COLOR,        // int RGB; text message, set only
    ATTR_TEXT_BGCOLOR,      // int RGB; text message, set only
    ATTR_TEXT_FONT,         // text; text message, set only
    ATTR_MAX_VALUE,         // number in the control's data type; numeric, gauge, knob
    ATTR_MIN_VALUE,         // number in the control's data type; numeric, gauge, knob
    ATTR_PRECISION,         // int decimals; numeric, gauge, knob
    ATTR_ENABLED,           // int; timer
    ATTR_INTERVAL,          // double seconds; timer
    ATTR_CTRL_STYLE,        // int CTRL_*, read-only; every control
    ATTR_INCREMENT,         // double: step of the arrows, keys and wheel; numeric, knob
    // strip chart
    ATTR_XDIVISIONS = 200,   // int
    ATTR_POINTS_PER_SCREEN,  // int
    ATTR_XNAME,              // text
    ATTR_YNAME,              // text
    ATTR_NUM_POINTS,         // int, read-only: points held per trace (tests)
};
enum { VAL_AUTO_CENTER = -2147483647 - 1 };
enum { VAL_NO_ZOOM = 0, VAL_MINIMIZE = 1, VAL_MAXIMIZE = 2 };
enum { VAL_OUTLINED_FRAME = 0, VAL_STEP_FRAME = 1, VAL_RAISED_FRAME = 2 };
enum { VAL_HOT = 0, VAL_INDICATOR = 1 };

int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, std::string_view value);
int GetPanelAttribute(int panel, int attribute, int& value);
int GetPanelAttribute(int panel, int attribute, std::string& value);

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, std::string_view value);
inline int SetCtrlAttribute(int panel, int control, int attribute, const char* value)
{
    return SetCtrlAttribute(panel, control, attribute, std::string_view(value));
}
int GetCtrlAttribute(int panel, int control, int attribute, int& value);
int GetCtrlAttribute(int panel, int control, int attribute, double& value);
int GetCtrlAttribute(int panel, int control, int attribute, std::string& value);

// ---- control values ----------------------------------------------------------
// The value is converted to and from the control's own data type (bytes,
// shorts and floats are set as the int or double they promote to). A NaN
// given to a float or double numeric control makes it show no number (and
// GetCtrlVal gives NaN back) until the next number.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, std::string_view value);
inline int SetCtrlVal(int panel, int control, const char* value)
{
    return SetCtrlVal(panel, control, std::string_view(value));
}
int GetCtrlVal(int panel, int control, int& value);
int GetCtrlVal(int panel, int control, unsigned char& value);
int GetCtrlVal(int panel, int control, unsigned short& value);
int GetCtrlVal(int panel, int control, float& value);
int GetCtrlVal(int panel, int control, double& value);
int GetCtrlVal(int panel, int control, std::string& value);

// ---- creating controls -----------------------------------------------------------
enum {
    CTRL_COMMAND_BUTTON = 1,
    CTRL_NUMERIC,  // entry or indicator (the panel file's "mode")
    CTRL_GAUGE,
    CTRL_KNOB,
    CTRL_LED,
    CTRL_TEXT_MSG,
    CTRL_STRING,
    CTRL_PASSWORD,  // a string box turned into one (PasswordCtrl_ConvertFromString)
    CTRL_RING,
    CTRL_CHECK_BOX,
    CTRL_LIST_BOX,
    CTRL_STRIP_CHART,
    CTRL_TIMER,
    CTRL_PICTURE_RING,
    CTRL_DECORATION,
};
int NewCtrl(int panel, int style, std::string_view label, int top, int left);
int SetActiveCtrl(int panel, int control);
// Size in pixels of a text drawn in the named font.
int GetTextDisplaySize(std::string_view text, std::string_view font, int& height, int& width);

enum { VAL_ALL_OBJECTS = -1 };
// mode 0 switches input off, 1 on, for every control (control VAL_ALL_OBJECTS).
// Input off leaves the look alone (nothing is dimmed): mouse, keys and
// shortcut keys simply do not reach the control.
int SetInputMode(int panel, int control, int mode);

// ---- list boxes and rings ------------------------------------------------------
// A list box label may carry ESC "fg" RRGGBB: the text after it is drawn in
// that colour. Labels are kept byte for byte; they are shown as UTF-8 when
// they are valid UTF-8, otherwise one character per byte (Latin-1). Ring
// items carry a text label and a numeric value.
// List boxes and rings:
int InsertListItem(int panel, int control, int index, std::string_view label, int value);
int GetNumListItems(int panel, int control, int& count);
int GetLabelFromIndex(int panel, int control, int index, std::string& label);
int GetValueFromIndex(int panel, int control, int index, int& value);
// List boxes:
int DeleteListItem(int panel, int control, int index, int count);
int GetCtrlIndex(int panel, int control, int& index);  // -1 when empty
int SetCtrlIndex(int panel, int control, int index);   // selects and scrolls
int ClearListCtrl(int panel, int control);
// Rings:
int ReplaceListItem(int panel, int control, int index, std::string_view label, int value);

// ---- strip chart -----------------------------------------------------------
enum { VAL_XAXIS = 0, VAL_LEFT_YAXIS = 1 };
enum { VAL_MANUAL = 0, VAL_AUTOSCALE = 1 };
// One point per trace; values.size() must equal the trace count.
int PlotStripChart(int panel, int control, std::span<const float> values);
int ClearStripChart(int panel, int control);
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
// index -1 appends; text labels at x positions in points.
int InsertAxisItem(int panel, int control, int axis, int index, std::string_view label,
                   double value);
// index -1 with count -1 deletes every item.
int DeleteAxisItem(int panel, int control, int axis, int index, int count);
// The points a trace (1 = first) holds now, oldest first: x in points since
// the last clear, y as plotted. A chart keeps at most one screen of points.
int GetStripChartTrace(int panel, int control, int trace, std::vector<double>& x,
                       std::vector<double>& y);
// Writes a chart as it is drawn now to a file, with a title line above the
// plot: VAL_PNG a picture at its size on screen, VAL_PDF one vector page in
// print colours. UIE_WRITE_FAILED when the file cannot be written.
enum { VAL_PNG = 1, VAL_PDF = 2 };
int SaveTitledChartToFile(int panel, int control, std::string_view path, int format,
                          std::string_view title);

// ---- colours -----------------------------------------------------------------
constexpr int MakeColor(int red, int green, int blue)
{
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}
enum { VAL_WHITE = 0xFFFFFF, VAL_BLACK = 0x000000, VAL_RED = 0xFF0000, VAL_LT_GRAY = 0xC0C0C0 };
struct ColorMapEntry {
    double dataValue;
    int color;
};
// Gauges and knobs: colour by value; above the last entry hiColor.
int SetNumericColorRamp(int panel, int control, std::span<const ColorMapEntry> entries, int hiColor,
                        int numEntries, int options);

// ---- popups ------------------------------------------------------------------
// Modal popup with one OK button; returns when closed.
int MessagePopup(std::string_view title, std::string_view message);
enum {
    VAL_GENERIC_POPUP_NO_CTRL = 0,
    VAL_GENERIC_POPUP_BTN1 = 1,
    VAL_GENERIC_POPUP_BTN2 = 2,
    VAL_GENERIC_POPUP_BTN3 = 3,
    VAL_GENERIC_POPUP_INPUT_STRING = 4,
};
// Buttons with an empty text are not shown. With response non-null a text
// field of at most maxResponseLength characters is shown. enterButton and
// escapeButton name the buttons that Enter and Escape press (BTN1..BTN3);
// activeCtrl names what has the focus (INPUT_STRING or a button).
// Returns the button pressed (VAL_GENERIC_POPUP_BTN1..3).
int GenericMessagePopup(std::string_view title, std::string_view message, std::string_view button1,
                        std::string_view button2, std::string_view button3, std::string* response,
                        int maxResponseLength, int buttonAlignment, int activeCtrl, int enterButton,
                        int escapeButton);

// Answers the next popups without showing them (tests, and the program when no screen is left to show them on). The hook runs on
// the UI thread with the popup's title and message and returns the button;
// for GenericMessagePopup it may fill response. Pass nullptr to restore.
using PopupHook = int (*)(std::string_view title, std::string_view message, std::string* response);
void SetPopupHook(PopupHook hook);
// The platform's file dialog, modal over the active window, for naming a
// file to write. fileTypeList is a filter such as "PNG picture (*.png)"; its
// first extension is added to a name typed without one. Replacing an
// existing file is confirmed in the dialog. Returns VAL_NO_FILE_SELECTED
// (cancelled; pathName untouched), VAL_EXISTING_FILE_SELECTED or
// VAL_NEW_FILE_SELECTED with the chosen absolute path.
enum {
    VAL_NO_FILE_SELECTED = 0,
    VAL_EXISTING_FILE_SELECTED = 1,
    VAL_NEW_FILE_SELECTED = 2,
};
int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultFileName,
                    std::string_view fileTypeList, std::string_view title, std::string& pathName);

// ---- menus -------------------------------------------------------------------
// Menu items have ids from the panel file; item attributes: ATTR_DIMMED.
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value);
