// Panel and control ids of launchexe.uir. The panel file names each panel
// and control by these constant names; a test checks that both agree.
#pragma once

// Panels (resource numbers in launchexe.uir).
constexpr int ABOUT = 1;
constexpr int INTRO = 3;
constexpr int STATUS = 4;
constexpr int MSPPANEL = 5;
constexpr int MAIN = 6;
constexpr int PASS = 7;

// About box.
constexpr int ABOUT_OK = 2;
constexpr int ABOUT_PRODUCT = 3;
constexpr int ABOUT_HIDDEN = 4;
constexpr int ABOUT_CREDITS = 5;
constexpr int ABOUT_VERSION = 6;
constexpr int ABOUT_CONTROLLER = 7;
constexpr int ABOUT_NOTICE = 8;
constexpr int ABOUT_LOGO = 9;

// Intro.
constexpr int INTRO_ANIMATION = 2;
constexpr int INTRO_TITLE = 3;
constexpr int INTRO_SUBTITLE = 4;

// Status overlay.
constexpr int STATUS_TEXT = 2;

// Settings dialog.
constexpr int SETUP_OK = 2;
constexpr int SETUP_CANCEL = 3;
constexpr int SETUP_HELP = 4;
constexpr int SETUP_CHART_TIME = 6;
constexpr int SETUP_UNIT = 7;
constexpr int SETUP_DECIMAL = 8;
constexpr int SETUP_COM_PORT = 9;
constexpr int SETUP_PORT_INFO = 10;
constexpr int SETUP_SOUND = 23;
constexpr int SETUP_AUTOSCALE = 24;
constexpr int SETUP_MAXIMIZE = 25;
constexpr int SETUP_HISTORY = 26;
constexpr int SETUP_UPPER = 28;
constexpr int SETUP_LOWER = 29;
constexpr int SETUP_PORT_LIST = 40;  // serial devices present, beside the port ring
constexpr int SETUP_GROUP_SETPOINT = 43;  // "At setpoint" caption
constexpr int SETUP_BAND = 44;            // band around the set value, in the unit shown
constexpr int SETUP_HOLD = 45;            // seconds within the band before "stable"

// Main window.
constexpr int MAIN_GO = 2;
constexpr int MAIN_LED = 4;
constexpr int MAIN_TIMER = 5;
constexpr int MAIN_PRESET_6 = 6;    // hottest
constexpr int MAIN_PRESET_7 = 7;
constexpr int MAIN_PRESET_8 = 8;
constexpr int MAIN_PRESET_9 = 9;
constexpr int MAIN_PRESET_10 = 10;
constexpr int MAIN_PRESET_11 = 11;
constexpr int MAIN_PRESET_12 = 12;
constexpr int MAIN_PRESET_13 = 13;
constexpr int MAIN_PRESET_14 = 14;
constexpr int MAIN_PRESET_15 = 15;  // coldest
constexpr int MAIN_SV_GAUGE = 16;
constexpr int MAIN_PV_GAUGE = 17;
constexpr int MAIN_CHART = 18;
constexpr int MAIN_PV_DISPLAY = 19;
constexpr int MAIN_BLINKER = 20;
constexpr int MAIN_SV_DISPLAY = 21;
constexpr int MAIN_SETPOINT = 22;
constexpr int MAIN_CELSIUS_ONLY_1 = 23;     // "room temperature" preset, C
constexpr int MAIN_FAHRENHEIT_ONLY_1 = 24;  // "room temperature" preset, F
constexpr int MAIN_CELSIUS_ONLY_2 = 25;
constexpr int MAIN_FAHRENHEIT_ONLY_2 = 26;
constexpr int MAIN_CELSIUS_DECOR = 27;
constexpr int MAIN_FAHRENHEIT_DECOR = 28;
constexpr int MAIN_KNOB = 29;
constexpr int MAIN_SV_LABEL = 30;
constexpr int MAIN_PV_LABEL = 31;
constexpr int MAIN_PRESET_TITLE = 32;
constexpr int MAIN_SETPOINT_LABEL = 33;
constexpr int MAIN_FINE_DOWN = 34;  // fine-tune down
constexpr int MAIN_FINE_UP = 35;    // fine-tune up
constexpr int MAIN_CHART_TITLE = 36;
constexpr int MAIN_RANGE_WARNING = 37;
constexpr int MAIN_UNIT_TEXT_1 = 38;
constexpr int MAIN_LED_LABEL = 39;
constexpr int MAIN_UNIT_TEXT_2 = 40;
constexpr int MAIN_DECOR_GAUGES = 41;
constexpr int MAIN_UNIT_TEXT_3 = 42;
constexpr int MAIN_SETTINGS = 43;   // opens the settings dialog
constexpr int MAIN_HISTORY = 44;    // shows the history viewer
constexpr int MAIN_ABOUT = 45;      // About box
constexpr int MAIN_QUIT = 46;
constexpr int MAIN_DECOR_SETPOINT = 47;
constexpr int MAIN_DECOR_CHART = 48;
constexpr int MAIN_AT_SETPOINT = 60;   // approaching / stable at setpoint
constexpr int MAIN_LINK_STATUS = 61;   // port, device, controller type, link state

// Password dialog.
constexpr int PASS_PASSWORD = 2;
constexpr int PASS_OK = 3;
constexpr int PASS_CANCEL = 4;
constexpr int PASS_PROMPT = 5;

// Main window menu bar (its handle: GetPanelAttribute(mainPanel,
// ATTR_PANEL_MENU_BAR)). Item ids are unique within the menu bar.
constexpr int MAINMENU_FILE = 1;
constexpr int MAINMENU_FILE_SETTINGS = 2;
constexpr int MAINMENU_MAINTENANCE = 3;     // "Maintenance..." entry
constexpr int MAINMENU_FILE_QUIT = 4;
constexpr int MAINMENU_VIEW = 5;
constexpr int MAINMENU_VIEW_HISTORY = 6;
constexpr int MAINMENU_HELP = 7;
constexpr int MAINMENU_HELP_CONTENTS = 8;
constexpr int MAINMENU_HELP_ABOUT = 9;
constexpr int MAINMENU_FILE_EXPORT_PNG = 10;   // chart as a PNG picture
constexpr int MAINMENU_FILE_EXPORT_PDF = 11;   // chart as a PDF page
constexpr int MAINMENU_FILE_EXPORT_CSV = 12;   // chart's points as CSV
constexpr int MAINMENU_FILE_RUNS_FOLDER = 13;  // folder of the run data files

// Settings dialog group captions.
constexpr int SETUP_GROUP_LINK = 11;
constexpr int SETUP_GROUP_CHART = 12;
constexpr int SETUP_GROUP_START = 13;
