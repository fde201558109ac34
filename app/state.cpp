/*
 * Defines the shared state record, the panel handles and the blink and timer variables, with a
 * reset that restores them.
 */
#include "app/state.h"

ProgramState programState;

int mainPanel = 0;
int histPanel = 0;
int statusPanel = 0;
int introPanel = 0;
int setupPanel = 0;
int bannerPanel = 0;
int menuBar = 0;
int passPanel = 0;

uint8_t blinkFlags = 0;
int8_t blinkPhase = 0;
// AppTimer decrements before testing for below zero, so a start of 10 ends the intro on the
// eleventh tick.
int8_t introCountdown = 10;
int8_t plotDivider = 2;

void ResetProgramState()
{
    // The atomic members make the record non-assignable, so each field is reset singly; a new
    // field needs its own line here.
    ProgramState& s = programState;
    s.elapsedTicks = 0;
    s.axisLabelCounter = 0;
    s.processValue = std::numeric_limits<float>::quiet_NaN();
    s.setValue = 0.0f;
    s.controllerSetValue = std::numeric_limits<float>::quiet_NaN();
    s.chartLower = 0.0f;
    s.chartUpper = 0.0f;
    s.tempUnit = 0;
    s.decimalPoint = 0;
    s.autoScale = 0;
    s.chartTime = 0;
    s.enteredLower = 0.0f;
    s.enteredUpper = 0.0f;
    s.monitorState = 0;
    s.soundEnabled = 0;
    s.comPort = 0;
    s.logToFile = 0;
    s.limitsInvalid = 0;
    s.showHistory = 0;
    s.startMaximized = 0;
    s.controllerType[0] = '\0';
    mainPanel = histPanel = statusPanel = introPanel = 0;
    setupPanel = bannerPanel = menuBar = passPanel = 0;
    blinkFlags = 0;
    blinkPhase = 0;
    introCountdown = 10;
    plotDivider = 2;
}
