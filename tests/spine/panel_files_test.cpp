// The panel files the program loads agree with the id headers (both are
// written by scripts/gen_panels.py), and every callback they name resolves,
// so no panel fails to load at run time.
#include "app/launchexe.h"
#include "app/state.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "ui/history.h"
#include "ui/launchexe.h"
#include "ui/program.h"
#include "ui/maintenance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <set>
#include <string>

namespace {

// A control or menu constant as the panel file spells it, beside the number the compiled header
// gives it.
struct Id {
    const char* name;
    int value;
};
// The # operator takes the argument's spelling before macros are expanded, while the plain x
// becomes the number. Name and value thus come from one word and cannot drift apart.
#define ID(x)                                                                                      \
    Id { #x, x }

// Every id the code names, panel by panel.
const std::map<std::string, std::vector<Id>> launchexeIds{
    {"ABOUT",
     {ID(ABOUT_OK), ID(ABOUT_PRODUCT), ID(ABOUT_HIDDEN), ID(ABOUT_CREDITS), ID(ABOUT_VERSION),
      ID(ABOUT_CONTROLLER), ID(ABOUT_NOTICE), ID(ABOUT_LOGO)}},
    {"INTRO", {ID(INTRO_ANIMATION), ID(INTRO_TITLE), ID(INTRO_SUBTITLE)}},
    {"STATUS", {ID(STATUS_TEXT)}},
    {"MSPPANEL",
     {ID(SETUP_OK),          ID(SETUP_CANCEL),    ID(SETUP_HELP),           ID(SETUP_CHART_TIME),
      ID(SETUP_UNIT),        ID(SETUP_DECIMAL),   ID(SETUP_COM_PORT),       ID(SETUP_PORT_INFO),
      ID(SETUP_SOUND),       ID(SETUP_AUTOSCALE), ID(SETUP_MAXIMIZE),       ID(SETUP_HISTORY),
      ID(SETUP_UPPER),       ID(SETUP_LOWER),     ID(SETUP_GROUP_LINK),     ID(SETUP_GROUP_CHART),
      ID(SETUP_GROUP_START), ID(SETUP_PORT_LIST), ID(SETUP_GROUP_SETPOINT), ID(SETUP_BAND),
      ID(SETUP_HOLD),        ID(SETUP_PORT_STATUS)}},
    {"MAIN",
     {ID(MAIN_GO),
      ID(MAIN_LED),
      ID(MAIN_TIMER),
      ID(MAIN_PRESET_6),
      ID(MAIN_PRESET_7),
      ID(MAIN_PRESET_8),
      ID(MAIN_PRESET_9),
      ID(MAIN_PRESET_10),
      ID(MAIN_PRESET_11),
      ID(MAIN_PRESET_12),
      ID(MAIN_PRESET_13),
      ID(MAIN_PRESET_14),
      ID(MAIN_PRESET_15),
      ID(MAIN_SV_GAUGE),
      ID(MAIN_PV_GAUGE),
      ID(MAIN_CHART),
      ID(MAIN_PV_DISPLAY),
      ID(MAIN_BLINKER),
      ID(MAIN_SV_DISPLAY),
      ID(MAIN_SETPOINT),
      ID(MAIN_CELSIUS_ONLY_1),
      ID(MAIN_FAHRENHEIT_ONLY_1),
      ID(MAIN_CELSIUS_ONLY_2),
      ID(MAIN_FAHRENHEIT_ONLY_2),
      ID(MAIN_CELSIUS_DECOR),
      ID(MAIN_FAHRENHEIT_DECOR),
      ID(MAIN_KNOB),
      ID(MAIN_SV_LABEL),
      ID(MAIN_PV_LABEL),
      ID(MAIN_PRESET_TITLE),
      ID(MAIN_SETPOINT_LABEL),
      ID(MAIN_FINE_DOWN),
      ID(MAIN_FINE_UP),
      ID(MAIN_CHART_TITLE),
      ID(MAIN_RANGE_WARNING),
      ID(MAIN_UNIT_TEXT_1),
      ID(MAIN_LED_LABEL),
      ID(MAIN_UNIT_TEXT_2),
      ID(MAIN_DECOR_GAUGES),
      ID(MAIN_UNIT_TEXT_3),
      ID(MAIN_SETTINGS),
      ID(MAIN_HISTORY),
      ID(MAIN_ABOUT),
      ID(MAIN_QUIT),
      ID(MAIN_DECOR_SETPOINT),
      ID(MAIN_DECOR_CHART),
      ID(MAIN_AT_SETPOINT),
      ID(MAIN_LINK_STATUS),
      ID(MAIN_SV_OUTSIDE),
      ID(MAIN_RECORDING_ALARM),
      ID(MAIN_PROGRAM_STATUS),
      ID(MAIN_ALARM)}},
    {"PASS", {ID(PASS_PASSWORD), ID(PASS_OK), ID(PASS_CANCEL), ID(PASS_PROMPT), ID(PASS_NOTE)}},
};
// CheckFile compares these lists in both directions, so a control added to a panel file needs an
// entry here as well as in the header, or the count check fails.
const std::map<std::string, std::vector<Id>> historyIds{
    {"HISTPANEL",
     {ID(HIST_LIST), ID(HIST_WARN_LED), ID(HIST_ERR_LED), ID(HIST_INFO_LED), ID(HIST_DONE_LED),
      ID(HIST_DEBUG), ID(HIST_TIMER), ID(HIST_HIDE), ID(HIST_ERASE), ID(HIST_FIND),
      ID(HIST_WARN_LABEL), ID(HIST_ERR_LABEL), ID(HIST_INFO_LABEL), ID(HIST_DONE_LABEL)}},
};
const std::map<std::string, std::vector<Id>> programIds{
    {"PROGRAM", {ID(PROGRAM_NAME), ID(PROGRAM_UNIT), ID(PROGRAM_HAS_STANDBY), ID(PROGRAM_STANDBY), ID(PROGRAM_ALARM_ABORTS), ID(PROGRAM_STEPS), ID(PROGRAM_ADD), ID(PROGRAM_REMOVE), ID(PROGRAM_UP), ID(PROGRAM_DOWN), ID(PROGRAM_KIND), ID(PROGRAM_TARGET), ID(PROGRAM_RAMP_BY), ID(PROGRAM_RATE), ID(PROGRAM_SECONDS), ID(PROGRAM_BAND), ID(PROGRAM_WAIT_STABLE), ID(PROGRAM_LOOP_FIRST), ID(PROGRAM_LOOP_TIMES), ID(PROGRAM_END_ACTION), ID(PROGRAM_CHECK), ID(PROGRAM_TOTAL), ID(PROGRAM_PLOT), ID(PROGRAM_NEW), ID(PROGRAM_OPEN), ID(PROGRAM_SAVE), ID(PROGRAM_RUN), ID(PROGRAM_PAUSE), ID(PROGRAM_CLOSE), ID(PROGRAM_SKIP), ID(PROGRAM_ABORT), ID(PROGRAM_TIMER)}},
    {"ALARMS", {ID(ALARMS_CAPTION), ID(ALARMS_LOW_ON), ID(ALARMS_LOW), ID(ALARMS_LOW_UNIT), ID(ALARMS_HIGH_ON), ID(ALARMS_HIGH), ID(ALARMS_HIGH_UNIT), ID(ALARMS_DEV_ON), ID(ALARMS_DEV), ID(ALARMS_DEV_UNIT), ID(ALARMS_CANCEL), ID(ALARMS_DEV_NOTE), ID(ALARMS_PROGRAM_CAPTION), ID(ALARMS_GRACE), ID(ALARMS_MESSAGE), ID(ALARMS_OK)}},
};
const std::map<std::string, std::vector<Id>> maintenanceIds{
    {"CONSOLE",
     {ID(CONSOLE_STATS_CAPTION), ID(CONSOLE_READINGS), ID(CONSOLE_FAILURES),
      ID(CONSOLE_REPLY_TIMES), ID(CONSOLE_RAW_CAPTION), ID(CONSOLE_FRAME), ID(CONSOLE_SEND),
      ID(CONSOLE_EXCHANGES), ID(CONSOLE_STATE), ID(CONSOLE_CLOSE), ID(CONSOLE_TIMER),
      ID(CONSOLE_FRAME_NOTE), ID(CONSOLE_FRAME_CAPTION)}},
};
// Covers the panels of all four files by name. A panel missing here stops CheckFile for its file,
// because the number could not be looked up.
const std::map<std::string, int> panelNumbers{
    {"ABOUT", ABOUT}, {"INTRO", INTRO}, {"STATUS", STATUS},       {"MSPPANEL", MSPPANEL},
    {"MAIN", MAIN},   {"PASS", PASS},   {"HISTPANEL", HISTPANEL}, {"CONSOLE", CONSOLE},
    {"PROGRAM", PROGRAM}, {"ALARMS", ALARMS}};
// Checked in one direction only: each of these must be in the main panel's menu bar, but a further
// menu entry in the file is not reported, unlike a further control.
const std::vector<Id> menuIds{ID(MAINMENU_FILE),
                              ID(MAINMENU_FILE_SETTINGS),
                              ID(MAINMENU_MAINTENANCE),
                              ID(MAINMENU_FILE_QUIT),
                              ID(MAINMENU_VIEW),
                              ID(MAINMENU_VIEW_HISTORY),
                              ID(MAINMENU_HELP),
                              ID(MAINMENU_HELP_CONTENTS),
                              ID(MAINMENU_HELP_ABOUT),
                              ID(MAINMENU_FILE_EXPORT_PNG),
                              ID(MAINMENU_FILE_EXPORT_PDF),
                              ID(MAINMENU_FILE_EXPORT_CSV),
                              ID(MAINMENU_FILE_RUNS_FOLDER),
                              ID(MAINMENU_PROGRAM),
                              ID(MAINMENU_PROGRAM_EDITOR),
                              ID(MAINMENU_PROGRAM_ALARMS)};

// A file that cannot be opened records a failure but does not stop the caller. The result is then
// an empty object, as it is for text that is not valid JSON, so CheckFile sees no panels and its
// last count fails too.
QJsonObject ReadPanelFile(const char* name)
{
    QFile f(QString::fromStdString(ResourcePath(std::string("ui/") + name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Walks the menu tree depth first and adds to the caller's collections, so entries of all levels
// end up in one flat map. An entry may lack a constant or a callback and its submenu is still
// visited.
void CollectMenuEntries(const QJsonArray& items, std::map<std::string, int>& ids,
                        std::set<std::string>& callbacks)
{
    for (const auto& v : items) {
        const QJsonObject item = v.toObject();
        if (item.contains("constant"))
            ids[item["constant"].toString().toStdString()] = item["id"].toInt();
        if (item.contains("callback"))
            callbacks.insert(item["callback"].toString().toStdString());
        // An entry without "items" gives an empty array here, which ends the recursion.
        CollectMenuEntries(item["items"].toArray(), ids, callbacks);
    }
}

// Compares one panel file with the compiled ids and the callback registry. A failed ASSERT leaves
// this function only: the remaining panels of the file go unchecked, but the test carries on with
// the next file.
void CheckFile(const char* file, const std::map<std::string, std::vector<Id>>& expected)
{
    const QJsonObject doc = ReadPanelFile(file);
    std::set<std::string> seenPanels;
    for (const auto& pv : doc["panels"].toArray()) {
        const QJsonObject panel = pv.toObject();
        const std::string pname = panel["constant"].toString().toStdString();
        seenPanels.insert(pname);
        // Must stop here and not merely record a failure, since at() on the next line throws for
        // an unknown name.
        ASSERT_TRUE(panelNumbers.count(pname)) << file << ": unknown panel " << pname;
        EXPECT_EQ(panel["number"].toInt(), panelNumbers.at(pname)) << pname;

        std::map<std::string, int> ids;
        // Kept beside the name map because that map cannot show two different names sharing one
        // id. Both are made anew for each panel, so ids need to be unique only within a panel.
        std::set<int> idValues;
        std::set<std::string> ctrlCallbacks;
        std::set<std::string> menuCallbacks;
        for (const auto& cv : panel["controls"].toArray()) {
            const QJsonObject c = cv.toObject();
            const std::string cname = c["constant"].toString().toStdString();
            EXPECT_FALSE(ids.count(cname)) << "duplicate " << cname;
            EXPECT_TRUE(idValues.insert(c["id"].toInt()).second)
                << pname << ": id of " << cname << " taken twice";
            ids[cname] = c["id"].toInt();
            if (c.contains("callback"))
                ctrlCallbacks.insert(c["callback"].toString().toStdString());
        }
        std::map<std::string, int> menus;
        CollectMenuEntries(panel["menuBar"].toArray(), menus, menuCallbacks);

        ASSERT_TRUE(expected.count(pname));
        for (const Id& id : expected.at(pname)) {
            ASSERT_TRUE(ids.count(id.name)) << pname << " lacks " << id.name;
            EXPECT_EQ(ids.at(id.name), id.value) << id.name;
        }
        // The loop above found each expected name in the file, so equal counts mean that the two
        // sets are the same. One more control in the file, say 15 against 14 in the list, shows up
        // here.
        EXPECT_EQ(ids.size(), expected.at(pname).size())
            << pname << " has controls the header does not name";

        // A registry entry has separate ctrl and menu pointers. A name can therefore be registered
        // and still be of the wrong kind for its place, which is why the two groups of names are
        // collected and checked apart.
        for (const std::string& cb : ctrlCallbacks) {
            const CallbackEntry* e = FindCallback(cb);
            ASSERT_NE(e, nullptr) << "callback " << cb << " of " << pname << " is not registered";
            EXPECT_NE(e->ctrl, nullptr) << cb << " is not a control callback";
        }
        for (const std::string& cb : menuCallbacks) {
            const CallbackEntry* e = FindCallback(cb);
            ASSERT_NE(e, nullptr) << "menu callback " << cb << " is not registered";
            EXPECT_NE(e->menu, nullptr) << cb << " is not a menu callback";
        }
        if (pname == "MAIN") {
            for (const Id& id : menuIds) {
                ASSERT_TRUE(menus.count(id.name)) << "menu lacks " << id.name;
                EXPECT_EQ(menus.at(id.name), id.value) << id.name;
            }
        }
    }
    // Panels outside the expected list have already stopped the check, so a smaller count here
    // means that an expected panel is missing from the file.
    EXPECT_EQ(seenPanels.size(), expected.size()) << file;
}

}  // namespace

TEST(PanelFiles, IdsAndCallbacksMatchTheHeaders)
{
    CheckFile("launchexe.uir", launchexeIds);
    CheckFile("history.uir", historyIds);
    CheckFile("maintenance.uir", maintenanceIds);
    CheckFile("program.uir", programIds);
}

TEST(PanelFiles, EveryPanelLoadsAndDiscards)
{
    // STATUS is left out of this list because it is loaded as a child of the main window, which
    // the end of the test does separately.
    const std::vector<std::pair<const char*, int>> panels{
        {"launchexe.uir", ABOUT},    {"launchexe.uir", INTRO}, {"launchexe.uir", MSPPANEL},
        {"launchexe.uir", MAIN},     {"launchexe.uir", PASS},  {"history.uir", HISTPANEL},
        {"maintenance.uir", CONSOLE}, {"program.uir", PROGRAM}, {"program.uir", ALARMS}};
    for (auto [file, number] : panels) {
        const int h = LoadPanel(0, file, number);
        ASSERT_GT(h, 0) << file << " panel " << number << ": " << GetLastPanelLoadError();
        std::string constant;
        GetPanelAttribute(h, ATTR_CONSTANT_NAME, constant);
        EXPECT_FALSE(constant.empty());
        EXPECT_EQ(DiscardPanel(h), 0);
    }
    const int main = LoadPanel(0, "launchexe.uir", MAIN);
    ASSERT_GT(main, 0);
    const int status = LoadPanel(main, "launchexe.uir", STATUS);
    EXPECT_GT(status, 0) << "the status overlay loads as a child of the main window";
    DiscardPanel(main);
}

TEST(PanelFiles, SettingsPanelHoldsTheProgramDefaults)
{
    const int h = LoadPanel(0, "launchexe.uir", MSPPANEL);
    ASSERT_GT(h, 0);
    // The starting values all differ from the expected ones, so a read that leaves its variable
    // untouched fails the comparison instead of passing by chance.
    unsigned char port = 0, unit = 9;
    unsigned short chartTime = 0;
    int sound = -1, decimal = -1, autoScale = -1, history = -1, maximize = -1;
    GetCtrlVal(h, SETUP_COM_PORT, port);
    GetCtrlVal(h, SETUP_SOUND, sound);
    GetCtrlVal(h, SETUP_UNIT, unit);
    GetCtrlVal(h, SETUP_DECIMAL, decimal);
    GetCtrlVal(h, SETUP_CHART_TIME, chartTime);
    GetCtrlVal(h, SETUP_AUTOSCALE, autoScale);
    GetCtrlVal(h, SETUP_HISTORY, history);
    GetCtrlVal(h, SETUP_MAXIMIZE, maximize);
    EXPECT_EQ(port, 1);
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(decimal, 1);
    EXPECT_EQ(chartTime, 1);
    EXPECT_EQ(autoScale, 1);
    EXPECT_EQ(history, 0);
    EXPECT_EQ(maximize, 0);
    DiscardPanel(h);
}

// The shipped defaults are all 0 or 1, so a control read into another's
// field would go unseen there: here each of the eight holds its own value,
// chart time one beyond 8 bits.
TEST(PanelFiles, StartUpTakesEachSettingsDefaultIntoItsOwnField)
{
    // Eight different values, so two swapped fields cannot hide each other. 300 needs more than 8
    // bits: squeezed through a byte it would come out as 300 - 256 = 44.
    const std::map<int, int> defaults{
        {SETUP_COM_PORT, 5},     {SETUP_SOUND, 2},     {SETUP_UNIT, 3},    {SETUP_DECIMAL, 4},
        {SETUP_CHART_TIME, 300}, {SETUP_AUTOSCALE, 6}, {SETUP_HISTORY, 7}, {SETUP_MAXIMIZE, 8}};
    QJsonObject doc = ReadPanelFile("launchexe.uir");
    QJsonArray panels = doc["panels"].toArray();
    // Qt's JSON values are copied out, so a change to a control reaches the document only by being
    // written back step by step: control into controls, controls into panel, panel into panels,
    // panels into doc. Leaving out one of these steps would load the old defaults.
    for (qsizetype p = 0; p < panels.size(); ++p) {
        QJsonObject panel = panels[p].toObject();
        // Ids are unique only within a panel, so the same numbers in another panel must not be
        // touched.
        if (panel["number"].toInt() != MSPPANEL)
            continue;
        QJsonArray controls = panel["controls"].toArray();
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QJsonObject c = controls[i].toObject();
            const auto it = defaults.find(c["id"].toInt());
            if (it == defaults.end())
                continue;
            // A numeric of the same data type holds any of these values.
            c["kind"] = "numeric";
            c.remove("items");
            // The range has to take in all the values planted here, up to the 300 of the chart
            // time.
            c["min"] = 0;
            c["max"] = 1000;
            c["value"] = it->second;
            controls[i] = c;
        }
        panel["controls"] = controls;
        panels[p] = panel;
    }
    doc["panels"] = panels;
    const testutil::TempDir dir;
    const std::string copy = dir.file("launchexe.uir");
    testutil::WriteFileBytes(copy, QJsonDocument(doc).toJson().toStdString());

    const int h = LoadPanel(0, copy, MSPPANEL);
    ASSERT_GT(h, 0) << GetLastPanelLoadError();
    // Clears what earlier tests left, so the values checked below come from this panel.
    ResetProgramState();
    TakeSettingsPanelDefaults(h);
    // The panel can go before the comparison, as the values are by now held in programState.
    DiscardPanel(h);
    const ProgramState& s = programState;
    EXPECT_EQ(s.comPort, 5);
    EXPECT_EQ(s.soundEnabled, 2);
    EXPECT_EQ(s.tempUnit.load(), 3);
    EXPECT_EQ(s.decimalPoint, 4);
    EXPECT_EQ(s.chartTime, 300);
    EXPECT_EQ(s.autoScale, 6);
    EXPECT_EQ(s.showHistory, 7);
    EXPECT_EQ(s.startMaximized, 8);
    // programState is shared by the whole test process; values such as a unit of 3 must not reach
    // the next test.
    ResetProgramState();
}

TEST(PanelFiles, UnknownCallbackNameFailsTheLoadAndIsNamed)
{
    // A copy of a panel file whose one callback name nobody registered.
    QFile f(QString::fromStdString(ResourcePath("ui/history.uir")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    // The quotes are part of the search, so a longer name that merely contains EraseHistory stays
    // as it is. If the file no longer named this callback, nothing would be replaced, the copy
    // would load, and the check for a negative handle would fail.
    text.replace("\"EraseHistory\"", "\"EraseHistoryTypo\"");
    const QString copy = QDir::tempPath() + "/rx7300-bad-history.uir";
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    // Closing writes out what is still buffered; LoadPanel opens the file by its path and must
    // find it whole.
    out.close();
    const int h = LoadPanel(0, copy.toStdString(), HISTPANEL);
    EXPECT_LT(h, 0);
    // A negative handle alone could come from some other load error, so the message must also name
    // the altered callback.
    EXPECT_NE(GetLastPanelLoadError().find("EraseHistoryTypo"), std::string::npos)
        << GetLastPanelLoadError();
    // The copy has a fixed name in the system's temporary directory, not in a TempDir, so the test
    // removes it itself.
    QFile::remove(copy);
}
