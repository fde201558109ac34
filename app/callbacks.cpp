// The one table of callback names that the panel files bind.
#include "app/launchexe.h"
#include "app/messages.h"
#include "display/chart.h"
#include "display/chart_export.h"
#include "display/runviewer.h"
#include "display/setpoint.h"
#include "history/Histbuf.h"
#include "monitor/monitor.h"
#include "platform/userint.h"
#include "program/editor.h"
#include "remote/remote.h"
#include "settings/dialog.h"
#include "settings/maintenance.h"
#include "settings/maintenance_console.h"

#include <array>

namespace {

// Fills the control slot and leaves the menu slot null, so a row carries exactly one handler. The
// typed parameter is the check on the choice of helper: a handler such as QuitCB, which returns
// int and takes an event, passes here, while MenuQuit, which returns void and takes a menu bar and
// item, does not compile.
constexpr CallbackEntry ctrl(const char* name, CtrlCallbackPtr fn) { return {name, fn, nullptr}; }
// The mirror of ctrl: the control slot stays null. The handler's signature decides which helper a
// row needs, not its name; DisplayHelpTopics is a menu handler although its name does not start
// with Menu.
constexpr CallbackEntry menu(const char* name, MenuCallbackPtr fn) { return {name, nullptr, fn}; }

// Each string repeats its function's identifier, but the compiler does not compare the two: after
// renaming a function, the string must still match the name the panel files use. The array takes
// its size from the rows, so a new handler needs one row here and its declaration in an included
// header, with no count to adjust. MainCallback has no row because BuildMainWindow installs it by
// pointer.
constexpr std::array callbackTable{
    ctrl("AppTimer", AppTimer),
    ctrl("QuitCB", QuitCB),
    menu("MenuQuit", MenuQuit),
    menu("MenuAbout", MenuAbout),
    ctrl("VersionCB", VersionCB),
    ctrl("OkAbout", OkAbout),
    ctrl("GoCB", GoCB),
    ctrl("LedPro12CB", LedPro12CB),
    ctrl("AutoScaleCheck", AutoScaleCheck),
    ctrl("ChartLowerVal", ChartLowerVal),
    ctrl("ChartUpperVal", ChartUpperVal),
    menu("MenuExportChartPng", MenuExportChartPng),
    menu("MenuExportChartPdf", MenuExportChartPdf),
    menu("MenuExportChartCsv", MenuExportChartCsv),
    menu("MenuOpenRunsFolder", MenuOpenRunsFolder),
    menu("MenuRemoteControl", MenuRemoteControl),
    ctrl("RemoteOkCB", RemoteOkCB),
    ctrl("RemoteCancelCB", RemoteCancelCB),
    menu("MenuOpenRun", MenuOpenRun),
    ctrl("ChangeKnob", ChangeKnob),
    ctrl("UpArrowFineTune", UpArrowFineTune),
    ctrl("DnArrowFineTune", DnArrowFineTune),
    ctrl("Presets", Presets),
    ctrl("SettingsCB", SettingsCB),
    menu("MenuMsp430", MenuMsp430),
    ctrl("MSP430OkCB", MSP430OkCB),
    ctrl("MSP430Cancel", MSP430Cancel),
    ctrl("AdcComSelect", AdcComSelect),
    ctrl("PortListCB", PortListCB),
    ctrl("Op430OkCB", Op430OkCB),
    ctrl("Op430Cancel", Op430Cancel),
    menu("MenuOp430", MenuOp430),
    menu("MenuEnableDebug", MenuEnableDebug),
    ctrl("PassOkCB", PassOkCB),
    ctrl("PassCancelCB", PassCancelCB),
    menu("DisplayHelpTopics", DisplayHelpTopics),
    ctrl("CentralHelp", CentralHelp),
    menu("MenuViewHistory", MenuViewHistory),
    ctrl("HistoryButtonCB", HistoryButtonCB),
    ctrl("BrowseCB", BrowseCB),
    ctrl("ClrBrowseCB", ClrBrowseCB),
    ctrl("OpenMaintenanceConsole", OpenMaintenanceConsole),
    ctrl("ConsoleSendCB", ConsoleSendCB),
    ctrl("ConsoleCloseCB", ConsoleCloseCB),
    ctrl("ConsoleTimerCB", ConsoleTimerCB),
    ctrl("HideHistory", HideHistory),
    ctrl("EraseHistory", EraseHistory),
    ctrl("FindInHistory", FindInHistory),
    ctrl("StatusCenterTimer", StatusCenterTimer),
    ctrl("MsgBoxEvents", MsgBoxEvents),
    menu("MenuProgramEditor", MenuProgramEditor),
    menu("MenuAlarms", MenuAlarms),
    ctrl("ProgramNameCB", ProgramNameCB),
    ctrl("ProgramUnitCB", ProgramUnitCB),
    ctrl("ProgramStandbyCB", ProgramStandbyCB),
    ctrl("ProgramStepsCB", ProgramStepsCB),
    ctrl("ProgramAddCB", ProgramAddCB),
    ctrl("ProgramRemoveCB", ProgramRemoveCB),
    ctrl("ProgramUpCB", ProgramUpCB),
    ctrl("ProgramDownCB", ProgramDownCB),
    ctrl("ProgramFieldCB", ProgramFieldCB),
    ctrl("ProgramNewCB", ProgramNewCB),
    ctrl("ProgramOpenCB", ProgramOpenCB),
    ctrl("ProgramSaveCB", ProgramSaveCB),
    ctrl("ProgramRunCB", ProgramRunCB),
    ctrl("ProgramPauseCB", ProgramPauseCB),
    ctrl("ProgramSkipCB", ProgramSkipCB),
    ctrl("ProgramAbortCB", ProgramAbortCB),
    ctrl("ProgramCloseCB", ProgramCloseCB),
    ctrl("ProgramTimerCB", ProgramTimerCB),
    ctrl("AlarmsOkCB", AlarmsOkCB),
    ctrl("AlarmsCancelCB", AlarmsCancelCB),
};

}  // namespace

// LaunchMain calls this after InitRunTime and before its first LoadPanel, so the names are
// registered by the time a panel that refers to them is loaded. The table has static storage, so
// its rows outlive this call.
void RegisterAppCallbacks() { RegisterCallbacks(callbackTable); }
