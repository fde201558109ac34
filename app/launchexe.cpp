#include "app/launchexe.h"

#include "app/messages.h"
#include "app/quit_question.h"
#include "app/registry_settings.h"
#include "app/state.h"
#include "app/window_settings.h"
#include "display/chart.h"
#include "history/Histbuf.h"
#include "link/linkstate.h"
#include "link/serial.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/rs232.h"
#include "platform/session.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "program/run.h"
#include "remote/remote.h"
#include "settings/maintenance.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

int bannerText = 0;
int bannerTextWidth = 0;
int bannerX = 0;
std::string bannerLine;

namespace {

constexpr const char* bannerFormatHead = "VIRIRAVIZU\u00ae RX7300 Programmer  Version ";
constexpr const char* bannerFormatTail = "  -  ";
constexpr const char* bannerSlogan =
    "Hot/cold blocks for the laboratory  -  steady temperatures, day and night  -  ";
constexpr const char* bannerFont = "NIAppMetaFont";

// The controls that wait, dimmed, until the controller has been read.
constexpr std::array setpointControls{
    MAIN_KNOB,      MAIN_SETPOINT,  MAIN_FINE_UP,   MAIN_FINE_DOWN, MAIN_PRESET_15,
    MAIN_PRESET_14, MAIN_PRESET_13, MAIN_PRESET_12, MAIN_PRESET_11, MAIN_PRESET_10,
    MAIN_PRESET_9,  MAIN_PRESET_8,  MAIN_PRESET_7,  MAIN_PRESET_6,
};

bool mainWindowBuilt = false;
bool quitting = false;
// How far the quit got, for a save when the display goes away meanwhile.
bool settingsSaved = false;
bool historyClosed = false;
// How long the save at session end gives the worker to end.
constexpr double SESSION_END_WORKER_WAIT_S = 2.0;

}  // namespace

void TakeSettingsPanelDefaults(int panel)
{
    ProgramState& s = programState;
    GetCtrlVal(panel, SETUP_COM_PORT, s.comPort);
    GetCtrlVal(panel, SETUP_SOUND, s.soundEnabled);
    unsigned char unit = s.tempUnit;
    GetCtrlVal(panel, SETUP_UNIT, unit);
    s.tempUnit = unit;
    GetCtrlVal(panel, SETUP_DECIMAL, s.decimalPoint);
    GetCtrlVal(panel, SETUP_CHART_TIME, s.chartTime);
    int autoScale = s.autoScale;
    GetCtrlVal(panel, SETUP_AUTOSCALE, autoScale);
    s.autoScale = autoScale;
    GetCtrlVal(panel, SETUP_HISTORY, s.showHistory);
    GetCtrlVal(panel, SETUP_MAXIMIZE, s.startMaximized);
}

namespace {

// A second instance says why it ends, on the screen and on standard error,
// before anything of the first one's is touched.
void RefuseToStart(const std::string& text)
{
    std::fprintf(stderr, "rx7300-programmer: %s\n", text.c_str());
    std::fflush(stderr);
    NotifyUser("ERROR", text, 0, HIST_ERR);
}

// The history file and the settings belong to the instance that runs in
// this folder; a second one would race it for them at quit. Returns false
// when another instance holds the folder.
bool TakeWorkingFolder()
{
    long otherPid = 0;
    if (LockInstanceFile(histFileName + ".lock", otherPid) != 1)
        return true;  // locked, or no lock to be had here: go on
    RefuseToStart("RX7300 Programmer is already running in this folder" +
                  (otherPid > 0 ? " (process " + std::to_string(otherPid) + ")" : std::string()) +
                  " and keeps its history in " + histFileName + " here. This copy ends now.");
    return false;
}

// The display went away under the program (Qt ends it at once): save what
// the quit would have saved, without waiting for events.
void SaveAtSessionEnd()
{
    StopRemoteServices();
    EndMonitoringRunWithoutEvents(SESSION_END_WORKER_WAIT_S);
    if (!settingsSaved) {
        settingsSaved = true;
        SaveRegistrySettings();
    }
    if (!historyClosed) {
        historyClosed = true;
        CloseHistory();
    }
}

// A quit asked for from outside (SIGTERM, logout) asks nobody: the program
// that runs is ended and says so in the history.
void QuitOnRequest()
{
    EndProgramForQuit("a quit request from outside (SIGTERM, SIGHUP, SIGINT or the session's end)");
    QuitProgram();
}

}  // namespace

int LaunchMain(int argc, char** argv)
{
    if (InitRunTime(argc, argv) == 0)
        return -1;
    // A portable install or a test may keep its panel files elsewhere.
    if (const char* dataDir = std::getenv("RX7300_DATA_DIR");
        dataDir != nullptr && *dataDir != '\0')
        SetResourceDir(dataDir);
    RegisterAppCallbacks();
    // A logout, kill or Ctrl+C quits as the Quit button does.
    InstallQuitRequest(QuitOnRequest);
    if (!TakeWorkingFolder()) {
        CloseRunTime();
        return -1;
    }

    mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
    if (mainPanel < 0) {
        mainPanel = 0;
        CloseRunTime();
        return -1;
    }
    histPanel = LoadPanel(0, "history.uir", HISTPANEL);
    if (histPanel < 0) {
        histPanel = 0;
        DiscardPanel(mainPanel);
        mainPanel = 0;
        CloseRunTime();
        return -1;
    }
    statusPanel = LoadPanel(mainPanel, "launchexe.uir", STATUS);
    if (statusPanel < 0)
        statusPanel = 0;
    introPanel = LoadPanel(0, "launchexe.uir", INTRO);
    if (introPanel < 0)
        introPanel = 0;
    setupPanel = LoadPanel(0, "launchexe.uir", MSPPANEL);
    if (setupPanel > 0) {
        TakeSettingsPanelDefaults(setupPanel);
        DiscardPanel(setupPanel);
    }
    setupPanel = 0;

    // A port another program holds (another copy on the same controller,
    // say) is not a reason to end: opening it fails as for any port that
    // cannot be opened, and the operator may pick another in the settings.
    GetRegistrySettings();

    SetSessionEndSave(SaveAtSessionEnd);
    SetCtrlAttribute(mainPanel, MAIN_TIMER, ATTR_ENABLED, 1);

    if (introPanel != 0) {
        AnimateCtrl_ConvertFromPictRing(introPanel, INTRO_ANIMATION);
        AnimateCtrl_SetAttribute(introPanel, INTRO_ANIMATION, ATTR_ANIMATE_DELAY, 0.0625);
        AnimateCtrl_SetAttribute(introPanel, INTRO_ANIMATION, ATTR_ANIMATE_ONE_SHOT, 1);
        DisplayPanel(introPanel);
        // 1 means "sound on" in the settings dialog, so 1 plays the sound.
        if (programState.soundEnabled == 1)
            PlayWaveFile("Get Ready.wav", 1, 0, 0, 1);
    } else {
        BuildMainWindow();
    }

    RunUserInterface();
    SetSessionEndSave(nullptr);

    CloseCom(programState.comPort);
    DiscardPanel(mainPanel);
    CloseRunTime();
    return 0;
}

void BuildMainWindow()
{
    if (mainWindowBuilt)
        return;
    mainWindowBuilt = true;

    bannerPanel = NewPanel(mainPanel, "", 0, 0, 25, 850);
    SetPanelAttribute(bannerPanel, ATTR_SIZABLE, 0);
    SetPanelAttribute(bannerPanel, ATTR_CAN_MINIMIZE, 0);
    SetPanelAttribute(bannerPanel, ATTR_CAN_MAXIMIZE, 0);
    SetPanelAttribute(bannerPanel, ATTR_TITLEBAR_VISIBLE, 0);
    SetPanelAttribute(bannerPanel, ATTR_FRAME_STYLE, VAL_STEP_FRAME);
    SetPanelAttribute(bannerPanel, ATTR_BACKCOLOR, VAL_BLACK);

    bannerLine = std::string(bannerFormatHead) + versionText + bannerFormatTail + bannerSlogan;
    bannerText = NewCtrl(bannerPanel, CTRL_TEXT_MSG, bannerLine, 5, 50);
    SetCtrlAttribute(bannerPanel, bannerText, ATTR_TEXT_FONT, bannerFont);
    SetCtrlAttribute(bannerPanel, bannerText, ATTR_TEXT_COLOR, VAL_WHITE);
    SetCtrlAttribute(bannerPanel, bannerText, ATTR_TEXT_BGCOLOR, VAL_BLACK);
    GetCtrlVal(bannerPanel, bannerText, bannerLine);
    int textHeight = 0;
    GetTextDisplaySize(bannerLine, bannerFont, textHeight, bannerTextWidth);
    DisplayPanel(bannerPanel);

    InstallMainCallback(MainCallback, nullptr, 1);
    SetIdleEventRate(25);

    for (int control : setpointControls)
        SetCtrlAttribute(mainPanel, control, ATTR_DIMMED, 1);

    blinkFlags |= BLINK_GO;

    if (programState.startMaximized != 0)
        SetPanelAttribute(mainPanel, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);

    ApplyChartTime();

    InitHistoryViewer(1, 0);
    SetPanelPos(histPanel, 35, 35);
    SendStat(HIST_STAT, "Program started!", 0, 0);
    if (programState.showHistory != 0)
        ShowHistoryPanel();

    // The size the window had at the last quit; the run-time fits it to the
    // screen it opens on.
    ApplyWindowSettings(mainPanel);
    DisplayPanel(mainPanel);

    InitLinkStatus();
    InitProgramRuns();
    OpenComPort(programState.comPort);
    RetrieveParameters();
    StartRemoteServices();

    SetActiveCtrl(mainPanel, MAIN_GO);
}

int AppTimer(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
             int /*eventData2*/)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    blinkPhase = blinkPhase != 0 ? 0 : 1;
    if (introPanel != 0) {
        --introCountdown;
        if (introCountdown < 0) {
            DiscardPanel(introPanel);
            introPanel = 0;
            BuildMainWindow();
        }
        return 0;
    }
    ChartTimerTick();
    return 0;
}

int MainCallback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                 int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_IDLE)
        return 0;
    --bannerX;
    if (bannerX <= -bannerTextWidth)
        bannerX = 400;
    SetCtrlAttribute(bannerPanel, bannerText, ATTR_LEFT, bannerX);
    return 0;
}

int QuitCB(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
           int /*eventData2*/)
{
    if (event == EVENT_COMMIT && OperatorQuitConfirmed())
        QuitProgram();
    return 0;
}

void MenuQuit(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    if (OperatorQuitConfirmed())
        QuitProgram();
}

void QuitProgram()
{
    // The close box, the Quit button and the menu may all ask; the sequence
    // runs once.
    if (quitting)
        return;
    quitting = true;

    // No client may start anything while the program ends.
    StopRemoteServices();
    // A running worker still polls the port and may log: end the run and
    // wait for it (events keep turning) before anything is saved or closed.
    EndMonitoringRun();

    settingsSaved = true;
    SaveRegistrySettings();
    SystemHelp(HELP_FILE, HELP_QUIT, 0, "");
    historyClosed = true;
    CloseHistory();
    StopPCSound();
    SetCtrlAttribute(mainPanel, MAIN_TIMER, ATTR_ENABLED, 0);
    QuitUserInterface(0);
}

int16_t PlayWaveFile(const char* waveFile, int16_t async, int16_t loop, int16_t useDefault,
                     int16_t interrupt)
{
    unsigned flags = SND_SYNC;
    if (loop != 0)
        flags = SND_ASYNC | SND_LOOP;
    else if (async != 0)
        flags = SND_ASYNC;
    if (useDefault == 0)
        flags |= SND_NODEFAULT;
    if (interrupt == 0)
        flags |= SND_NOSTOP;
    return static_cast<int16_t>(sndPlaySoundA(waveFile, flags));
}

void ResetLaunchState()
{
    mainWindowBuilt = false;
    quitting = false;
    settingsSaved = false;
    historyClosed = false;
    bannerText = 0;
    bannerTextWidth = 0;
    bannerX = 0;
    bannerLine.clear();
}
