#!/usr/bin/env python3
# Writes the panel files ui/launchexe.uir, ui/history.uir and
# ui/maintenance.uir and their id headers ui/launchexe.h, ui/history.h and
# ui/maintenance.h, so every panel's and control's id is written down once,
# here. Usage: gen_panels.py [output folder]; the
# default is the tree's ui/ folder. A CTest test (label spine) runs it into a
# folder of its own and fails when the committed files differ from its output.
#
# Layout conventions (ui/FORMAT.md has the file format):
# - Geometry is absolute, in logical pixels from the panel's top left corner,
#   given to control() as top, left, width, height.
# - The main window's gauges, setpoint and preset columns sit in three boxes
#   (decorations) on one row from top 32; captions sit 8 px inside a box's top,
#   the controls below them. The chart spans the width below the boxes and the
#   Settings/History/About/Quit row closes the window at top 648.
# - A program row under that row shows a temperature program and the alarms.
# - Dark colours belong to the main window and the history viewer, the light
#   ones to the dialogs; each shared colour has a name below.
# - A control's or panel's `doc` is the comment its id gets in the header; it
#   is not written to the panel file.
import json
import sys
from pathlib import Path

DEGREE = "\u00b0"
# top/left value that centres a panel in its parent when first displayed.
AUTO_CENTER = -2147483648

# Shared colours.
TEXT = "#E6EDF3"            # text on the dark panels
DIM_TEXT = "#8B98A5"        # captions and notes on the dark panels
DARK_BACKGROUND = "#1B222B"
BOX_BACKGROUND = "#26303B"
DISPLAY_BACKGROUND = "#0D1117"  # numeric displays, chart plot, history list
DIALOG_BACKGROUND = "#F4F6F8"
DIALOG_NOTE = "#57606A"
LED_OFF = "#3A3F44"
HISTORY_LED_OFF = "#30363D"
# Gauges and knobs: cold blue at the bottom of the scale, grey above.
COLD_TO_NEUTRAL_RAMP = [{"value": 0, "color": "#00CCFF"}, {"value": 100, "color": "#C0C0C0"}]
# The temperature controls' range in degrees Celsius.
CELSIUS_MIN = -10
CELSIUS_MAX = 125


def control(id, constant, kind, top, left, width=None, height=None, doc=None, **attributes):
    """One control; attributes go into the panel file in the order given."""
    entry = {"id": id, "constant": constant, "kind": kind, "top": top, "left": left}
    if width is not None:
        entry["width"] = width
    if height is not None:
        entry["height"] = height
    entry.update(attributes)
    if doc is not None:
        entry["doc"] = doc
    return entry


def timer(id, constant, doc=None, **attributes):
    """A timer control: it has no place on the panel, so no geometry."""
    entry = {"id": id, "constant": constant, "kind": "timer"}
    entry.update(attributes)
    if doc is not None:
        entry["doc"] = doc
    return entry


def menu_item(id, constant, label, doc=None, **attributes):
    entry = {"id": id, "constant": constant, "label": label}
    entry.update(attributes)
    if doc is not None:
        entry["doc"] = doc
    return entry


MENU_SEPARATOR = {"separator": True}


def panel(number, constant, title, top, left, width, height, controls, doc, **attributes):
    """One panel, its geometry in the order control() takes it (the panel file
    lists height first); doc is the heading of its section in the header."""
    entry = {"number": number, "constant": constant, "title": title,
             "top": top, "left": left, "height": height, "width": width,
             # Every window of the program can be resized, and its layout
             # scales with it (on the small screens labs have, and on large
             # or high-density ones).
             "scaleContents": True}
    entry.update(attributes)
    entry["controls"] = controls
    entry["doc"] = doc
    return entry


def about_panel():
    def centred_line(id, constant, top, label, height=18, **attributes):
        return control(id, constant, "text", top, 20, 340, height, label=label, align="center", **attributes)

    return panel(1, "ABOUT", "About", AUTO_CENTER, AUTO_CENTER, 380, 280, doc="About box.",
                 backColor=DIALOG_BACKGROUND, sizable=False, canMinimize=False, canMaximize=False,
                 titleBar=True, closeControl=2, controls=[
        control(9, "ABOUT_LOGO", "text", 18, 0, 380, 36, label="RX7300", pointSize=22, bold=True,
                align="center", textColor="#1F6FEB"),
        centred_line(8, "ABOUT_NOTICE", 70, "Front panel for the RX7300 hot/cold block"),
        centred_line(3, "ABOUT_PRODUCT", 100, "", bold=True),
        centred_line(7, "ABOUT_CONTROLLER", 130, ""),
        centred_line(6, "ABOUT_VERSION", 160, ""),
        centred_line(5, "ABOUT_CREDITS", 190, "Free software under the GNU GPL, version 3 or later",
                     textColor=DIALOG_NOTE),
        centred_line(4, "ABOUT_HIDDEN", 215, "internal build information", height=16),
        control(2, "ABOUT_OK", "command", 236, 150, 80, 30, label="OK", callback="OkAbout"),
    ])


def intro_panel():
    return panel(3, "INTRO", "RX7300 Programmer", AUTO_CENTER, AUTO_CENTER, 600, 380, doc="Intro.",
                 backColor=DISPLAY_BACKGROUND, sizable=False, canMinimize=False, canMaximize=False,
                 titleBar=False, frame="raised", controls=[
        control(2, "INTRO_ANIMATION", "picturering", 20, 60, 480, 270,
                pictures=["intro/frame%02d.png" % frame for frame in range(32)]),
        control(3, "INTRO_TITLE", "text", 298, 0, 600, 40, label="RX7300 Programmer", pointSize=22, bold=True,
                align="center", textColor=TEXT),
        control(4, "INTRO_SUBTITLE", "text", 340, 0, 600, 22,
                label="Hot/Cold Block Programmer  \u2022  version 1.04  \u2022  getting ready...",
                align="center", textColor=DIM_TEXT),
    ])


def status_panel():
    return panel(4, "STATUS", "", 0, 0, 300, 75, doc="Status overlay.",
                 backColor="#FFF8C5", sizable=False, canMinimize=False, canMaximize=False,
                 titleBar=False, frame="raised", controls=[
        control(2, "STATUS_TEXT", "text", 25, 10, 280, 22, label="", pointSize=12, bold=True,
                textColor="#24292F", align="center"),
    ])


def settings_panel():
    def caption(id, constant, top, left, label, doc):
        return control(id, constant, "text", top, left, 200, 18, label=label, bold=True, doc=doc)

    def check_box(id, constant, top, width, label, value, **attributes):
        return control(id, constant, "checkbox", top, 20, width, 22, label=label, dataType="int", value=value,
                       **attributes)

    port_choices = [{"label": "COM%d" % port, "value": port} for port in range(1, 17)]
    unit_choices = [{"label": "Celsius", "value": 1}, {"label": "Fahrenheit", "value": 0}]
    precision_choices = [{"label": "0.1 degree", "value": 1}, {"label": "1 degree", "value": 0}]
    time_base_choices = [{"label": "10 Seconds/Div (1 Min/Frame)", "value": 1},
                         {"label": "1 Minute/Div (10 Min/Frame)", "value": 10},
                         {"label": "10 Minutes/Div (1 Hour/Frame)", "value": 60}]
    # The device list sits under the ring across the dialog, where long
    # by-id names have room, and is as tall as the few devices a machine
    # has: five rows above a scroll bar for long names, more rows scroll.
    list_top, list_height = 136, 98
    below = list_top + list_height + 28 - 134  # the rest moves down under the list
    return panel(5, "MSPPANEL", "Settings", AUTO_CENTER, AUTO_CENTER, 640, 494 + below, doc="Settings dialog.",
                 backColor=DIALOG_BACKGROUND, sizable=False, canMinimize=False, canMaximize=False,
                 titleBar=True, closeControl=3, controls=[
        caption(11, "SETUP_GROUP_LINK", 12, 20, "Controller link", doc='"Controller link" caption'),
        control(9, "SETUP_COM_PORT", "ring", 58, 20, 600, 26, label="Serial port", dataType="uchar", value=1,
                items=port_choices, callback="AdcComSelect"),
        control(46, "SETUP_PORT_STATUS", "text", 90, 20, 90, 18, label="", bold=True, textColor=DIALOG_NOTE,
                doc='"present" or "not present": whether the selected port\'s device is there'),
        control(10, "SETUP_PORT_INFO", "text", 90, 110, 510, 18, label="", textColor=DIALOG_NOTE),
        control(40, "SETUP_PORT_LIST", "listbox", list_top, 20, 600, list_height,
                label="Devices present (pick the one for the selected port)", callback="PortListCB",
                backColor="#FFFFFF", textColor="#24292F", doc="serial devices present, under the port ring"),
        control(7, "SETUP_UNIT", "ring", 134 + below, 20, 200, 26, label="Temperature unit", dataType="uchar",
                value=1, items=unit_choices),
        control(8, "SETUP_DECIMAL", "ring", 134 + below, 250, 200, 26, label="Display precision", dataType="int",
                value=1, items=precision_choices),
        caption(12, "SETUP_GROUP_CHART", 174 + below, 20, "Chart", doc='"Chart" caption'),
        control(6, "SETUP_CHART_TIME", "ring", 216 + below, 20, 430, 26, label="Time base", dataType="ushort",
                value=1, items=time_base_choices),
        check_box(24, "SETUP_AUTOSCALE", 250 + below, 200, "Automatic range", 1, callback="AutoScaleCheck"),
        control(29, "SETUP_LOWER", "numeric", 298 + below, 20, 120, 26, label="Lower limit", dataType="float",
                value=0.0, min=-100, max=500, precision=1, mode="hot", dimmed=True, callback="ChartLowerVal"),
        control(28, "SETUP_UPPER", "numeric", 298 + below, 250, 120, 26, label="Upper limit", dataType="float",
                value=100.0, min=-100, max=500, precision=1, mode="hot", dimmed=True, callback="ChartUpperVal"),
        caption(13, "SETUP_GROUP_START", 338 + below, 20, "Program", doc='"Program" caption'),
        check_box(23, "SETUP_SOUND", 362 + below, 250, "Sound", 1),
        check_box(26, "SETUP_HISTORY", 386 + below, 250, "Show the history viewer", 0),
        check_box(25, "SETUP_MAXIMIZE", 410 + below, 280, "Start maximized (next start)", 0),
        caption(43, "SETUP_GROUP_SETPOINT", 338 + below, 250, "At setpoint", doc='"At setpoint" caption'),
        control(44, "SETUP_BAND", "numeric", 380 + below, 250, 90, 26, label="Band \u00b1 (" + DEGREE + "C)",
                dataType="float", value=0.5, min=0.05, max=18, precision=2, increment=0.1, mode="hot",
                doc="band around the set value, in the unit shown"),
        control(45, "SETUP_HOLD", "numeric", 380 + below, 350, 100, 26, label="Hold time (s)", dataType="int",
                value=30, min=0, max=3600, increment=5, mode="hot", doc='seconds within the band before "stable"'),
        control(4, "SETUP_HELP", "command", 452 + below, 20, 80, 28, label="Help", callback="CentralHelp"),
        control(2, "SETUP_OK", "command", 452 + below, 438, 86, 28, label="OK", callback="MSP430OkCB"),
        control(3, "SETUP_CANCEL", "command", 452 + below, 534, 86, 28, label="Cancel", callback="MSP430Cancel"),
    ])


def main_menu_bar():
    return [
        menu_item(1, "MAINMENU_FILE", "&File", items=[
            menu_item(2, "MAINMENU_FILE_SETTINGS", "&Settings...", callback="MenuMsp430", shortcut="Ctrl+,"),
            menu_item(3, "MAINMENU_MAINTENANCE", "&Maintenance...", callback="MenuEnableDebug",
                      doc='"Maintenance..." entry'),
            MENU_SEPARATOR,
            menu_item(10, "MAINMENU_FILE_EXPORT_PNG", "Export Chart as &PNG...", callback="MenuExportChartPng",
                      doc="chart as a PNG picture"),
            menu_item(11, "MAINMENU_FILE_EXPORT_PDF", "Export Chart as P&DF...", callback="MenuExportChartPdf",
                      doc="chart as a PDF page"),
            menu_item(12, "MAINMENU_FILE_EXPORT_CSV", "Export Chart Data as &CSV...",
                      callback="MenuExportChartCsv", doc="chart's points as CSV"),
            menu_item(30, "MAINMENU_FILE_OPEN_RUN", "&Open Run...", callback="MenuOpenRun",
                      shortcut="Ctrl+O", doc="run viewer: a finished run's file"),
            menu_item(13, "MAINMENU_FILE_RUNS_FOLDER", "Open &Runs Folder", callback="MenuOpenRunsFolder",
                      doc="folder of the run data files"),
            menu_item(14, "MAINMENU_FILE_REMOTE", "Remo&te Control...", callback="MenuRemoteControl",
                      doc="remote control and metrics settings"),
            MENU_SEPARATOR,
            menu_item(4, "MAINMENU_FILE_QUIT", "&Quit", callback="MenuQuit", shortcut="Ctrl+Q"),
        ]),
        menu_item(20, "MAINMENU_PROGRAM", "&Program", items=[
            menu_item(21, "MAINMENU_PROGRAM_EDITOR", "Program &Editor...", callback="MenuProgramEditor",
                      shortcut="Ctrl+P", doc="opens the temperature program editor"),
            menu_item(22, "MAINMENU_PROGRAM_ALARMS", "&Alarms and Programs...", callback="MenuAlarms",
                      doc="alarm limits and the grace time of a lost link"),
        ]),
        menu_item(5, "MAINMENU_VIEW", "&View", items=[
            menu_item(6, "MAINMENU_VIEW_HISTORY", "&History Viewer", callback="MenuViewHistory",
                      shortcut="Ctrl+H"),
        ]),
        menu_item(7, "MAINMENU_HELP", "&Help", items=[
            menu_item(8, "MAINMENU_HELP_CONTENTS", "&Contents", callback="DisplayHelpTopics", shortcut="F1"),
            menu_item(9, "MAINMENU_HELP_ABOUT", "&About RX7300 Programmer", callback="MenuAbout"),
        ]),
    ]


def main_panel():
    def box(id, constant, left, width):
        return control(id, constant, "decoration", 32, left, width, 282, backColor=BOX_BACKGROUND)

    def caption(id, constant, top, left, width, label, **attributes):
        return control(id, constant, "text", top, left, width, 18, label=label, textColor=DIM_TEXT, bold=True,
                       **attributes)

    # The gauges and displays show a value as it was read, also beyond the
    # scale (a gauge's needle then stops at the end, its readout does not).
    def gauge(id, constant, left, label):
        return control(id, constant, "gauge", 60, left, 220, 190, dataType="float", value=0.0, min=CELSIUS_MIN,
                       max=CELSIUS_MAX, precision=0, mode="indicator", rangeCheck=False,
                       colorRamp=COLD_TO_NEUTRAL_RAMP, hiColor="#FF0000", textColor=TEXT, label=label)

    def value_display(id, constant, left, color, **attributes):
        return control(id, constant, "numeric", 252, left, 130, 36, dataType="float", value=0.0,
                       min=CELSIUS_MIN, max=CELSIUS_MAX, precision=1, mode="indicator", **attributes,
                       pointSize=18, bold=True, textColor=color, backColor=DISPLAY_BACKGROUND, align="right")

    def unit_letter(id, constant, top, left, width, point_size):
        return control(id, constant, "text", top, left, width, 26, label="C", textColor=TEXT,
                       pointSize=point_size, bold=True)

    def scale_note(id, constant, label, **attributes):
        return control(id, constant, "text", 292, 20, 500, 18, label=label, textColor=DIM_TEXT, align="center",
                       **attributes)

    def bottom_button(id, constant, left, label, callback, doc=None):
        return control(id, constant, "command", 648, left, 120, 30, label=label, callback=callback, doc=doc)

    controls = [
        box(41, "MAIN_DECOR_GAUGES", 10, 520),
        box(47, "MAIN_DECOR_SETPOINT", 540, 260),
        box(48, "MAIN_DECOR_CHART", 810, 280),
        # Gauges box: set value left, process value right.
        caption(30, "MAIN_SV_LABEL", 40, 20, 240, "SET VALUE", align="center"),
        caption(31, "MAIN_PV_LABEL", 40, 280, 240, "PROCESS VALUE", align="center"),
        gauge(16, "MAIN_SV_GAUGE", 30, "SV"),
        gauge(17, "MAIN_PV_GAUGE", 290, "PV"),
        value_display(21, "MAIN_SV_DISPLAY", 70, "#7FDBFF", rangeCheck=False),
        unit_letter(38, "MAIN_UNIT_TEXT_1", 258, 206, 30, 16),
        value_display(19, "MAIN_PV_DISPLAY", 330, "#FFB86C", rangeCheck=False),
        unit_letter(40, "MAIN_UNIT_TEXT_2", 258, 466, 30, 16),
        scale_note(27, "MAIN_CELSIUS_DECOR", "Scale -10 " + DEGREE + "C to 125 " + DEGREE + "C"),
        scale_note(28, "MAIN_FAHRENHEIT_DECOR", "Scale 14 " + DEGREE + "F to 257 " + DEGREE + "F", visible=False),
        control(62, "MAIN_SV_OUTSIDE", "text", 292, 20, 500, 18, label="", textColor="#FF5C5C", bold=True,
                align="center", visible=False,
                doc="in place of the scale note: the set value read lies outside the range"),
        # Setpoint box: knob, fine-tune arrows around the entry, room temperature preset.
        caption(33, "MAIN_SETPOINT_LABEL", 40, 550, 240, "SETPOINT", align="center"),
        control(29, "MAIN_KNOB", "knob", 60, 580, 180, 165, dataType="float", value=25.0, min=CELSIUS_MIN,
                max=CELSIUS_MAX, precision=1, increment=0.5, colorRamp=COLD_TO_NEUTRAL_RAMP, hiColor="#FF0000",
                textColor=TEXT, callback="ChangeKnob", dimmed=True),
        control(34, "MAIN_FINE_DOWN", "command", 234, 556, 40, 34, label="\u25bc", callback="DnArrowFineTune",
                dimmed=True, pointSize=12, doc="fine-tune down"),
        control(22, "MAIN_SETPOINT", "numeric", 234, 602, 112, 34, dataType="float", value=25.0,
                min=CELSIUS_MIN, max=CELSIUS_MAX, precision=1, increment=0.1, mode="hot", pointSize=15,
                bold=True, dimmed=True, align="right", callback="ChangeKnob"),
        control(35, "MAIN_FINE_UP", "command", 234, 720, 40, 34, label="\u25b2", callback="UpArrowFineTune",
                dimmed=True, pointSize=12, doc="fine-tune up"),
        unit_letter(42, "MAIN_UNIT_TEXT_3", 240, 766, 28, 15),
        control(23, "MAIN_CELSIUS_ONLY_1", "command", 276, 556, 56, 28, label="20", callback="Presets",
                dimmed=True, doc='"room temperature" preset, C'),
        control(24, "MAIN_FAHRENHEIT_ONLY_1", "command", 276, 556, 56, 28, label="68", callback="Presets",
                dimmed=True, visible=False, doc='"room temperature" preset, F'),
        control(25, "MAIN_CELSIUS_ONLY_2", "text", 282, 620, 170, 18,
                label="room temperature (" + DEGREE + "C)", textColor=DIM_TEXT),
        control(26, "MAIN_FAHRENHEIT_ONLY_2", "text", 282, 620, 170, 18,
                label="room temperature (" + DEGREE + "F)", textColor=DIM_TEXT, visible=False),
        # Presets box: two columns of five buttons, coldest at the top left.
        caption(32, "MAIN_PRESET_TITLE", 40, 820, 260, "Preset Setpoints (" + DEGREE + "C)", align="center"),
    ]
    preset_labels_coldest_first = ["-5", "0", "10", "20", "40", "50", "60", "80", "100", "125"]
    for position, label in enumerate(preset_labels_coldest_first):
        column, row = divmod(position, 5)
        id = 15 - position
        doc = {15: "coldest", 6: "hottest"}.get(id)
        controls.append(control(id, "MAIN_PRESET_%d" % id, "command", 62 + row * 38, 822 + column * 134, 126, 32,
                                label=label, callback="Presets", dimmed=True, pointSize=11, doc=doc))
    controls += [
        control(2, "MAIN_GO", "command", 258, 822, 260, 48, label="GO", callback="GoCB", labelColor="#008000",
                buttonColor="#C0C0C0", pointSize=20, bold=True, shortcut="Ctrl+G"),
        # Chart row: title, run blinker, setpoint and range notes, then the chart.
        caption(36, "MAIN_CHART_TITLE", 322, 14, 300, "TEMPERATURE CHART"),
        control(20, "MAIN_BLINKER", "led", 322, 250, 16, 16, dataType="int", value=1, onColor="#FFD43B",
                offColor=LED_OFF, visible=False, label=""),
        control(60, "MAIN_AT_SETPOINT", "text", 320, 280, 470, 20, label="", textColor="#E3B341", bold=True,
                doc="approaching / stable at setpoint"),
        control(37, "MAIN_RANGE_WARNING", "text", 320, 760, 330, 20, label="VALUE OUTSIDE CHART RANGE",
                textColor="#FF5C5C", bold=True, align="right", visible=False),
        control(18, "MAIN_CHART", "stripchart", 342, 10, 1080, 296,
                traces=[{"name": "Process value", "color": "#FFB86C"}, {"name": "Set value", "color": "#7FDBFF"}],
                pointsPerScreen=61, xDivisions=6, yDivisions=5, xName="10 Seconds/Div (1 Min/Frame)",
                yName="Process Value (" + DEGREE + "C)", yMin=0, yMax=100, plotColor=DISPLAY_BACKGROUND,
                gridColor="#30363D", textColor=TEXT),
        # Over the chart's top, after it so that it lies above it.
        control(72, "MAIN_RECORDING_ALARM", "text", 346, 60, 1020, 22, label="", textColor="#FF5C5C", bold=True,
                pointSize=11, align="center", visible=False,
                doc="the run's data file cannot be written: cause and path"),
        # Bottom row.
        bottom_button(43, "MAIN_SETTINGS", 10, "Settings...", "SettingsCB", doc="opens the settings dialog"),
        bottom_button(44, "MAIN_HISTORY", 138, "History...", "HistoryButtonCB", doc="shows the history viewer"),
        bottom_button(45, "MAIN_ABOUT", 266, "About...", "VersionCB", doc="About box"),
        control(61, "MAIN_LINK_STATUS", "text", 655, 400, 470, 18, label="COM1  \u2014  not open",
                textColor=DIM_TEXT, doc="port, device, controller type, link state"),
        control(39, "MAIN_LED_LABEL", "text", 654, 880, 90, 18, label="panel on", textColor=DIM_TEXT,
                align="right"),
        control(4, "MAIN_LED", "led", 655, 978, 16, 16, dataType="int", value=1, onColor="#3FB950",
                offColor=LED_OFF, callback="LedPro12CB"),
        control(46, "MAIN_QUIT", "command", 648, 1000, 90, 30, label="Quit", callback="QuitCB"),
        timer(5, "MAIN_TIMER", callback="AppTimer", interval=0.5, enabled=False),
        # Program row: what a temperature program does now, and the alarms.
        control(70, "MAIN_PROGRAM_STATUS", "text", 688, 12, 700, 18, label="", textColor="#7FDBFF",
                doc="a temperature program's name, step, time left, loop and end"),
        control(71, "MAIN_ALARM", "text", 686, 724, 366, 20, label="", textColor="#FF5C5C", bold=True,
                align="right", visible=False, doc="standing alarms (non-modal)"),
    ]
    return panel(6, "MAIN", "RX7300 Hot/Cold Block Programmer", 60, 60, 1100, 716, doc="Main window.",
                 backColor=DARK_BACKGROUND, sizable=True, canMinimize=True, canMaximize=True, titleBar=True,
                 frame="outlined", closeControl=46, menuBar=main_menu_bar(),
                 menuBarDoc="Main window menu bar (its handle: GetPanelAttribute(mainPanel,\n"
                            "ATTR_PANEL_MENU_BAR)). Item ids are unique within the menu bar.",
                 controls=controls)


def password_panel():
    # Enter in the field commits it, and its commit is the OK button's.
    return panel(7, "PASS", "Maintenance", AUTO_CENTER, AUTO_CENTER, 380, 190, doc="Password dialog.",
                 backColor=DIALOG_BACKGROUND, sizable=False, canMinimize=False, canMaximize=False,
                 titleBar=True, closeControl=4, controls=[
        control(5, "PASS_PROMPT", "text", 16, 20, 340, 18, label="Enter the maintenance password:"),
        control(2, "PASS_PASSWORD", "string", 44, 20, 340, 28, dataType="string", value="", maxLength=6,
                callback="PassOkCB"),
        control(6, "PASS_NOTE", "text", 82, 20, 340, 40, label="", textColor=DIALOG_NOTE,
                doc="what the password is, or how one is set"),
        control(3, "PASS_OK", "command", 140, 100, 86, 30, label="OK", callback="PassOkCB"),
        control(4, "PASS_CANCEL", "command", 140, 194, 86, 30, label="Cancel", callback="PassCancelCB"),
    ])


def history_panel():
    def state_led(id, constant, left, on_color):
        return control(id, constant, "led", 12, left, 16, 16, dataType="int", value=0, onColor=on_color,
                       offColor=HISTORY_LED_OFF)

    def state_label(id, constant, left, width, label):
        return control(id, constant, "text", 12, left, width, 18, label=label, textColor=TEXT)

    return panel(1, "HISTPANEL", "History Viewer", 35, 35, 780, 500, doc="History viewer.",
                 backColor=DARK_BACKGROUND, sizable=False, canMinimize=True, canMaximize=False, titleBar=True,
                 closeControl=11, controls=[
        # Legend row: one LED and its label per kind of line.
        state_led(6, "HIST_DONE_LED", 16, "#3FB950"),
        state_label(17, "HIST_DONE_LABEL", 38, 60, "Done"),
        state_led(5, "HIST_INFO_LED", 106, "#E3B341"),
        state_label(16, "HIST_INFO_LABEL", 128, 60, "Info"),
        state_led(3, "HIST_WARN_LED", 196, "#DB61A2"),
        state_label(14, "HIST_WARN_LABEL", 218, 80, "Warning"),
        state_led(4, "HIST_ERR_LED", 306, "#F85149"),
        state_label(15, "HIST_ERR_LABEL", 328, 60, "Error"),
        control(2, "HIST_LIST", "listbox", 40, 10, 760, 408, callback="MsgBoxEvents", backColor=DISPLAY_BACKGROUND,
                textColor=DIM_TEXT, font="Monospace", pointSize=10),
        control(8, "HIST_DEBUG", "command", 460, 10, 130, 30, label="Maintenance", callback="OpenMaintenanceConsole",
                dimmed=True),
        control(13, "HIST_FIND", "command", 460, 460, 100, 30, label="Find...", callback="FindInHistory"),
        control(12, "HIST_ERASE", "command", 460, 570, 100, 30, label="Erase", callback="EraseHistory"),
        control(11, "HIST_HIDE", "command", 460, 680, 90, 30, label="Hide", callback="HideHistory"),
        timer(10, "HIST_TIMER", callback="StatusCenterTimer", interval=0.5, enabled=True),
    ])


def console_panel():
    def stats_line(id, constant, top, doc):
        return control(id, constant, "text", top, 20, 680, 18, label="", doc=doc)

    return panel(1, "CONSOLE", "Maintenance Console", AUTO_CENTER, AUTO_CENTER, 720, 462,
                 doc="Maintenance console.", backColor=DIALOG_BACKGROUND, sizable=False, canMinimize=True,
                 canMaximize=False, titleBar=True, closeControl=11, controls=[
        control(2, "CONSOLE_STATS_CAPTION", "text", 12, 20, 400, 18, label="The link since the program started",
                bold=True),
        stats_line(3, "CONSOLE_READINGS", 38, doc="readings made and failed"),
        stats_line(4, "CONSOLE_FAILURES", 60, doc="failed readings by kind"),
        stats_line(5, "CONSOLE_REPLY_TIMES", 82, doc="reply times: min, median, max"),
        control(6, "CONSOLE_RAW_CAPTION", "text", 116, 20, 400, 18, label="Raw command line", bold=True),
        control(14, "CONSOLE_FRAME_CAPTION", "text", 142, 20, 400, 18, label="Frame to send"),
        control(7, "CONSOLE_FRAME", "string", 162, 20, 560, 28, dataType="string",
                value="", maxLength=60, font="Monospace", callback="ConsoleSendCB",
                doc="typed frame; Enter sends it"),
        control(8, "CONSOLE_SEND", "command", 162, 600, 100, 28, label="Send", callback="ConsoleSendCB"),
        control(13, "CONSOLE_FRAME_NOTE", "text", 194, 20, 680, 18,
                label="A carriage return is added at the end. Other bytes: \\r \\n \\t \\\\ \\xHH "
                      "(two hexadecimal digits).",
                textColor=DIALOG_NOTE),
        control(9, "CONSOLE_EXCHANGES", "listbox", 246, 20, 680, 150,
                label="Frames sent and replies, byte for byte", backColor=DISPLAY_BACKGROUND,
                textColor=DIM_TEXT, font="Monospace", pointSize=10, doc="this session's raw exchanges"),
        control(10, "CONSOLE_STATE", "text", 412, 20, 570, 18, label="", textColor=DIALOG_NOTE,
                doc="where frames go, or why they are refused"),
        control(11, "CONSOLE_CLOSE", "command", 420, 610, 90, 30, label="Close", callback="ConsoleCloseCB"),
        timer(12, "CONSOLE_TIMER", callback="ConsoleTimerCB", interval=1.0, enabled=True,
                doc="brings the statistics up to date"),
    ])

def program_panel():
    """The program editor: the step table on the left, the selected step's
    fields on the right, the planned setpoint below, the commands last. Tab
    goes through the controls in the order listed; usable at 1024x768."""
    def button(id, constant, left, width, label, callback, shortcut, doc=None, **attributes):
        return control(id, constant, "command", 650, left, width, 30, label=label, callback=callback,
                       shortcut=shortcut, doc=doc, **attributes)

    def field(id, constant, top, left, width, label, data_type, value, doc=None, **attributes):
        return control(id, constant, "numeric", top, left, width, 26, label=label, dataType=data_type,
                       value=value, mode="hot", rangeCheck=False, callback="ProgramFieldCB", doc=doc,
                       **attributes)

    unit_choices = [{"label": "Celsius", "value": 1}, {"label": "Fahrenheit", "value": 0}]
    kind_choices = [{"label": "Step to a target", "value": 1}, {"label": "Ramp to a target", "value": 2},
                    {"label": "Soak (hold)", "value": 3}, {"label": "Loop", "value": 4},
                    {"label": "End", "value": 5}]
    ramp_choices = [{"label": "at a rate", "value": 0}, {"label": "over a time", "value": 1}]
    end_choices = [{"label": "hold the last target", "value": 0}, {"label": "go to standby", "value": 1}]
    return panel(1, "PROGRAM", "Temperature Program", AUTO_CENTER, AUTO_CENTER, 980, 690,
                 doc="Program editor.", backColor=DIALOG_BACKGROUND, sizable=False, canMinimize=True,
                 canMaximize=False, titleBar=True, closeControl=30, controls=[
        control(2, "PROGRAM_NAME", "string", 30, 12, 330, 26, label="Name", dataType="string", value="",
                maxLength=60, callback="ProgramNameCB"),
        control(3, "PROGRAM_UNIT", "ring", 30, 356, 120, 26, label="Unit", dataType="int", value=1,
                items=unit_choices, callback="ProgramUnitCB"),
        control(4, "PROGRAM_HAS_STANDBY", "checkbox", 32, 492, 104, 22, label="Standby at", dataType="int",
                value=0, callback="ProgramStandbyCB"),
        control(5, "PROGRAM_STANDBY", "numeric", 30, 598, 90, 26, dataType="float", value=25.0, min=-1000,
                max=1000, precision=1, mode="hot", rangeCheck=False, dimmed=True, callback="ProgramStandbyCB"),
        control(6, "PROGRAM_ALARM_ABORTS", "checkbox", 32, 704, 264, 22, label="An alarm aborts to standby",
                dataType="int", value=0, callback="ProgramStandbyCB"),
        control(7, "PROGRAM_STEPS", "listbox", 84, 12, 470, 290, label="Steps", callback="ProgramStepsCB",
                backColor="#FFFFFF", textColor="#24292F", font="Monospace", pointSize=10),
        control(8, "PROGRAM_ADD", "command", 384, 12, 80, 28, label="Add", callback="ProgramAddCB",
                shortcut="Alt+A", doc="adds a step after the selected one"),
        control(9, "PROGRAM_REMOVE", "command", 384, 98, 90, 28, label="Remove", callback="ProgramRemoveCB",
                shortcut="Alt+R"),
        control(10, "PROGRAM_UP", "command", 384, 194, 70, 28, label="Up", callback="ProgramUpCB",
                shortcut="Alt+Up"),
        control(11, "PROGRAM_DOWN", "command", 384, 270, 70, 28, label="Down", callback="ProgramDownCB",
                shortcut="Alt+Down"),
        control(12, "PROGRAM_KIND", "ring", 84, 500, 200, 26, label="Kind of step", dataType="int", value=1,
                items=kind_choices, callback="ProgramFieldCB"),
        field(13, "PROGRAM_TARGET", 84, 720, 120, "Target (" + DEGREE + "C)", "float", 25.0, min=-1000,
              max=1000, precision=1, increment=0.5),
        control(14, "PROGRAM_RAMP_BY", "ring", 138, 500, 200, 26, label="Ramp", dataType="int", value=0,
                items=ramp_choices, callback="ProgramFieldCB"),
        field(15, "PROGRAM_RATE", 138, 720, 120, "Rate (" + DEGREE + "C/min)", "float", 1.0, min=-1000,
              max=1000, precision=2, increment=0.1),
        field(16, "PROGRAM_SECONDS", 138, 850, 118, "Time (s)", "double", 60.0, min=-1, max=1e7, precision=0,
              increment=10, doc="a ramp's duration or a soak's time"),
        field(17, "PROGRAM_BAND", 192, 500, 120, "Band \u00b1 (0: at setpoint)", "float", 0.0, min=-100,
              max=100, precision=2, increment=0.1),
        control(18, "PROGRAM_WAIT_STABLE", "checkbox", 196, 640, 328, 22,
                label="First wait for stable at setpoint", dataType="int", value=0, callback="ProgramFieldCB"),
        field(19, "PROGRAM_LOOP_FIRST", 246, 500, 120, "Repeat from step", "int", 1, min=-1000, max=1000,
              precision=0, increment=1),
        field(20, "PROGRAM_LOOP_TIMES", 246, 640, 120, "Times in all", "int", 2, min=-1000, max=100000,
              precision=0, increment=1),
        control(21, "PROGRAM_END_ACTION", "ring", 300, 500, 200, 26, label="At the end", dataType="int", value=0,
                items=end_choices, callback="ProgramFieldCB"),
        control(22, "PROGRAM_CHECK", "text", 340, 500, 468, 36, label="", textColor="#1A7F37", bold=True,
                doc="what the check of the program as typed says"),
        control(23, "PROGRAM_TOTAL", "text", 420, 12, 956, 18, label="", textColor=DIALOG_NOTE,
                doc="planned duration"),
        control(24, "PROGRAM_PLOT", "stripchart", 442, 12, 956, 196,
                traces=[{"name": "Planned setpoint", "color": "#0969DA"}], pointsPerScreen=241, xDivisions=6,
                yDivisions=5, xName="Planned time", yName="Setpoint (" + DEGREE + "C)", yMin=0, yMax=100,
                plotColor="#FFFFFF", gridColor="#D0D7DE", textColor="#24292F",
                doc="the planned setpoint over the program's time"),
        button(25, "PROGRAM_NEW", 12, 80, "New", "ProgramNewCB", "Ctrl+N"),
        button(26, "PROGRAM_OPEN", 98, 90, "Open...", "ProgramOpenCB", "Ctrl+O"),
        button(27, "PROGRAM_SAVE", 194, 90, "Save...", "ProgramSaveCB", "Ctrl+S"),
        button(28, "PROGRAM_RUN", 330, 90, "Run", "ProgramRunCB", "F5", labelColor="#1A7F37", bold=True),
        button(29, "PROGRAM_PAUSE", 426, 90, "Pause", "ProgramPauseCB", "F6", dimmed=True,
               doc="Pause, or Resume while paused"),
        button(31, "PROGRAM_SKIP", 522, 100, "Skip Step", "ProgramSkipCB", "F7", dimmed=True),
        button(32, "PROGRAM_ABORT", 628, 90, "Abort", "ProgramAbortCB", "Shift+F5", dimmed=True,
               labelColor="#CF222E", bold=True),
        button(30, "PROGRAM_CLOSE", 878, 90, "Close", "ProgramCloseCB", "Escape"),
        timer(33, "PROGRAM_TIMER", callback="ProgramTimerCB", interval=1.0, enabled=True,
              doc="keeps the run's commands and the window's status current"),
    ])


def alarms_panel():
    def check_box(id, constant, top, label):
        return control(id, constant, "checkbox", top, 20, 250, 22, label=label, dataType="int", value=0)

    def limit(id, constant, top, value, doc=None):
        return control(id, constant, "numeric", top - 2, 276, 100, 26, dataType="float", value=value,
                       min=-1000, max=1000, precision=1, increment=0.5, mode="hot", rangeCheck=False, doc=doc)

    def unit(id, constant, top):
        return control(id, constant, "text", top + 2, 382, 40, 18, label=DEGREE + "C")

    return panel(2, "ALARMS", "Alarms and Programs", AUTO_CENTER, AUTO_CENTER, 460, 340,
                 doc="Alarm and program settings dialog.", backColor=DIALOG_BACKGROUND, sizable=False,
                 canMinimize=False, canMaximize=False, titleBar=True, closeControl=12, controls=[
        control(2, "ALARMS_CAPTION", "text", 12, 20, 420, 18, label="Alarms during a run", bold=True),
        check_box(3, "ALARMS_LOW_ON", 44, "Process value below"),
        limit(4, "ALARMS_LOW", 44, 0.0),
        unit(5, "ALARMS_LOW_UNIT", 44),
        check_box(6, "ALARMS_HIGH_ON", 80, "Process value above"),
        limit(7, "ALARMS_HIGH", 80, 100.0),
        unit(8, "ALARMS_HIGH_UNIT", 80),
        check_box(9, "ALARMS_DEV_ON", 116, "Off the set value by more than \u00b1"),
        limit(10, "ALARMS_DEV", 116, 2.0, doc="deviation band"),
        unit(11, "ALARMS_DEV_UNIT", 116),
        control(13, "ALARMS_DEV_NOTE", "text", 146, 44, 400, 18,
                label="while a soak counts or the block is stable at setpoint", textColor=DIALOG_NOTE),
        control(14, "ALARMS_PROGRAM_CAPTION", "text", 186, 20, 420, 18, label="Temperature programs", bold=True),
        control(15, "ALARMS_GRACE", "numeric", 230, 20, 100, 26,
                label="A lost link is ridden out for (min), then the program aborts", dataType="double",
                value=5.0, min=-1, max=100000, precision=1, increment=1, mode="hot", rangeCheck=False),
        control(16, "ALARMS_MESSAGE", "text", 264, 20, 420, 18, label="", textColor="#CF222E",
                doc="what is wrong with the values typed"),
        control(17, "ALARMS_OK", "command", 296, 250, 86, 28, label="OK", callback="AlarmsOkCB"),
        control(12, "ALARMS_CANCEL", "command", 296, 346, 86, 28, label="Cancel", callback="AlarmsCancelCB"),
    ])



def remote_panel():
    def caption(id, constant, top, label, doc):
        return control(id, constant, "text", top, 20, 420, 18, label=label, bold=True, doc=doc)

    def note(id, constant, top, label, doc):
        return control(id, constant, "text", top, 20, 430, 18, label=label, textColor=DIALOG_NOTE, doc=doc)

    mode_choices = [{"label": "Off", "value": 0}, {"label": "Read-only", "value": 1},
                    {"label": "Full control", "value": 2}]
    return panel(1, "REMOTE", "Remote Control", AUTO_CENTER, AUTO_CENTER, 470, 400,
                 doc="Remote control (SCPI socket) and metrics settings.",
                 backColor=DIALOG_BACKGROUND, sizable=False, canMinimize=False, canMaximize=False,
                 titleBar=True, closeControl=3, controls=[
        caption(4, "REMOTE_GROUP_SCPI", 8, "Remote control (SCPI over TCP)", doc='"Remote control" caption'),
        control(5, "REMOTE_MODE", "ring", 52, 20, 180, 26, label="Mode", dataType="int", value=0,
                items=mode_choices, doc="off / read-only / full control"),
        control(6, "REMOTE_ADDRESS", "string", 52, 214, 150, 26, label="Listen address", dataType="string",
                value="127.0.0.1", maxLength=64),
        control(7, "REMOTE_PORT", "numeric", 52, 376, 74, 26, label="Port", dataType="int", value=5025,
                min=1, max=65535, mode="hot"),
        control(8, "REMOTE_PASSWORD", "string", 110, 20, 180, 26, label="New password (empty: keep)",
                dataType="string", value="", maxLength=64, doc="typed password; only its hash is kept"),
        control(9, "REMOTE_CLEAR_PASSWORD", "checkbox", 112, 214, 236, 22, label="Remove the password",
                dataType="int", value=0),
        note(10, "REMOTE_PASSWORD_NOTE", 142, "", doc="whether a password is set"),
        note(11, "REMOTE_RULE_NOTE", 162,
             "Full control on an address other than loopback needs a password.", doc="the password rule"),
        caption(12, "REMOTE_GROUP_METRICS", 196, "Metrics (Prometheus text format)", doc='"Metrics" caption'),
        control(13, "REMOTE_METRICS", "checkbox", 220, 20, 300, 22, label="Serve GET /metrics (read-only)",
                dataType="int", value=0),
        control(14, "REMOTE_METRICS_ADDRESS", "string", 270, 20, 180, 26, label="Listen address",
                dataType="string", value="127.0.0.1", maxLength=64),
        control(15, "REMOTE_METRICS_PORT", "numeric", 270, 214, 90, 26, label="Port", dataType="int",
                value=9725, min=1, max=65535, mode="hot"),
        note(16, "REMOTE_STATE", 312, "", doc="what listens now, who holds control"),
        control(2, "REMOTE_OK", "command", 354, 270, 86, 28, label="OK", callback="RemoteOkCB"),
        control(3, "REMOTE_CANCEL", "command", 354, 366, 86, 28, label="Cancel", callback="RemoteCancelCB"),
    ])


# Each panel file with the summary at the top of its header.
PANEL_FILES = [
    ("launchexe", "the main window and its dialogs", [about_panel(), intro_panel(), status_panel(),
                                                     settings_panel(), main_panel(), password_panel()]),
    ("history", "the history viewer", [history_panel()]),
    ("maintenance", "the maintenance console", [console_panel()]),
    ("remote", "the remote-control settings", [remote_panel()]),
    ("program", "the temperature program editor and the alarm settings", [program_panel(), alarms_panel()]),
]
HEADER_ONLY_KEYS = ("doc", "menuBarDoc")


def without_header_only_keys(value):
    """The panel file's content: everything but the header's comments."""
    if isinstance(value, dict):
        return {key: without_header_only_keys(item) for key, item in value.items() if key not in HEADER_ONLY_KEYS}
    if isinstance(value, list):
        return [without_header_only_keys(item) for item in value]
    return value


def menu_entries(items):
    for item in items:
        if "id" in item:
            yield item
        yield from menu_entries(item.get("items", []))


def check_unique(what, entries):
    """Ids and constant names are unique within a panel, a menu bar, a file."""
    seen_ids, seen_constants = set(), set()
    for entry in entries:
        if entry["id"] in seen_ids:
            sys.exit("gen_panels.py: %s: id %d is used twice (again by %s)" % (what, entry["id"], entry["constant"]))
        if entry["constant"] in seen_constants:
            sys.exit("gen_panels.py: %s: constant %s is used twice" % (what, entry["constant"]))
        seen_ids.add(entry["id"])
        seen_constants.add(entry["constant"])


def comment(text):
    return ["// " + line for line in text.split("\n")]


def constant_lines(entries):
    """`constexpr int NAME = id;` per entry in id order; the trailing comments
    of consecutive lines share one column."""
    lines = []
    run = []  # (declaration, doc) of the consecutive lines with a comment

    def end_run():
        column = max((len(declaration) for declaration, _ in run), default=0) + 2
        lines.extend(declaration.ljust(column) + "// " + doc for declaration, doc in run)
        run.clear()

    for entry in sorted(entries, key=lambda e: e["id"]):
        declaration = "constexpr int %s = %d;" % (entry["constant"], entry["id"])
        if entry.get("doc"):
            run.append((declaration, entry["doc"]))
        else:
            end_run()
            lines.append(declaration)
    end_run()
    return lines


def header_text(name, summary, panels):
    lines = ["// Generated by scripts/gen_panels.py, which also writes %s.uir." % name,
             "// Do not edit by hand: change the script and run it again.",
             "//",
             "// Panel and control ids of %s.uir (%s)." % (name, summary),
             "#pragma once",
             "",
             "// Panels (resource numbers in %s.uir)." % name]
    lines += constant_lines([{"id": p["number"], "constant": p["constant"]} for p in panels])
    for p in panels:
        lines += [""] + comment(p["doc"]) + constant_lines(p["controls"])
    for p in panels:
        if "menuBar" in p:
            lines += [""] + comment(p["menuBarDoc"]) + constant_lines(menu_entries(p["menuBar"]))
    return "\n".join(lines) + "\n"


def write_panel_file(folder, name, summary, panels):
    check_unique(name + ".uir panels", [{"id": p["number"], "constant": p["constant"]} for p in panels])
    for p in panels:
        check_unique(p["constant"], p["controls"])
        check_unique(p["constant"] + " menu bar", menu_entries(p.get("menuBar", [])))
    with open(folder / (name + ".uir"), "w", encoding="utf-8", newline="\n") as uir:
        json.dump({"panels": without_header_only_keys(panels)}, uir, indent=1, ensure_ascii=False)
    with open(folder / (name + ".h"), "w", encoding="utf-8", newline="\n") as header:
        header.write(header_text(name, summary, panels))


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "ui"
    folder.mkdir(parents=True, exist_ok=True)
    for name, summary, panels in PANEL_FILES:
        write_panel_file(folder, name, summary, panels)


if __name__ == "__main__":
    main()
