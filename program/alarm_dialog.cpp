// The alarm and program settings dialog: the three alarms and the grace
// time of a lost link, shown and typed in the unit the controller shows,
// kept in degrees Celsius, checked at OK, written to the settings store.
#include "program/editor.h"

#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/userint.h"
#include "program/program_settings.h"
#include "ui/program.h"

#include <cmath>

namespace {

// Above zero while the dialog is open, otherwise 0: a failed load's negative status is not kept,
// and Close sets it back to 0.
int alarmsPanel = 0;

bool Celsius() { return programState.tempUnit.load() != 0; }

float Shown(float celsiusValue) { return Celsius() ? celsiusValue : celsiusValue * 1.8f + 32.0f; }
float ShownSpan(float celsiusDegrees) { return Celsius() ? celsiusDegrees : celsiusDegrees * 1.8f; }
// Undoes Shown for the typed limits, so 212 °F is kept as 100 °C.
float FromShown(float v) { return Celsius() ? v : (v - 32.0f) / 1.8f; }
float FromShownSpan(float v) { return Celsius() ? v : v / 1.8f; }

int Flag(int control)
{
    int v = 0;
    GetCtrlVal(alarmsPanel, control, v);
    return v;
}

float Number(int control)
{
    float v = 0.0f;
    GetCtrlVal(alarmsPanel, control, v);
    return v;
}

// Converts with the 32 offset, so it suits the two limits but not the deviation band, which
// AlarmsOkCB words on its own.
std::string Onoff(bool on, float celsius)
{
    return on ? TemperatureText(Shown(celsius), Celsius() ? 1 : 0) : std::string("off");
}

void Close()
{
    if (alarmsPanel > 0)
        DiscardPanel(alarmsPanel);
    alarmsPanel = 0;
}

}  // namespace

void OpenAlarmSettings()
{
    if (alarmsPanel > 0)
        return;
    alarmsPanel = LoadPanel(0, "program.uir", ALARMS);
    if (alarmsPanel < 0) {
        alarmsPanel = 0;
        return;
    }
    const AlarmSettings& a = CurrentAlarmSettings();
    SetCtrlVal(alarmsPanel, ALARMS_LOW_ON, a.lowOn ? 1 : 0);
    SetCtrlVal(alarmsPanel, ALARMS_LOW, Shown(a.lowC));
    SetCtrlVal(alarmsPanel, ALARMS_HIGH_ON, a.highOn ? 1 : 0);
    SetCtrlVal(alarmsPanel, ALARMS_HIGH, Shown(a.highC));
    SetCtrlVal(alarmsPanel, ALARMS_DEV_ON, a.deviationOn ? 1 : 0);
    SetCtrlVal(alarmsPanel, ALARMS_DEV, ShownSpan(a.deviationC));
    // The grace time is kept in seconds but typed in minutes, so 600 s shows as 10; AlarmsOkCB
    // multiplies by 60 again.
    SetCtrlVal(alarmsPanel, ALARMS_GRACE, ProgramGraceSeconds() / 60.0);
    const char* unit = Celsius() ? "\u00b0C" : "\u00b0F";
    for (const int control : {ALARMS_LOW_UNIT, ALARMS_HIGH_UNIT, ALARMS_DEV_UNIT})
        SetCtrlVal(alarmsPanel, control, unit);
    InstallPopup(alarmsPanel);
}

void MenuAlarms(int, int, void*, int) { OpenAlarmSettings(); }

int AlarmSettingsPanel() { return alarmsPanel; }

int AlarmsOkCB(int, int, int event, void*, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // Typed values gather in a local copy, so a refused OK leaves the settings in force as they
    // were.
    AlarmSettings a;
    a.lowOn = Flag(ALARMS_LOW_ON) != 0;
    a.lowC = FromShown(Number(ALARMS_LOW));
    a.highOn = Flag(ALARMS_HIGH_ON) != 0;
    a.highC = FromShown(Number(ALARMS_HIGH));
    a.deviationOn = Flag(ALARMS_DEV_ON) != 0;
    a.deviationC = FromShownSpan(Number(ALARMS_DEV));
    double minutes = 0.0;
    GetCtrlVal(alarmsPanel, ALARMS_GRACE, minutes);
    std::string fault;
    // The first fault found is the one reported. The limits are compared only when both alarms are
    // on, and equal limits are refused too. The negated comparisons also refuse NaN, which would
    // pass a plain test for too low or too high; the band needs isfinite for that, and is checked
    // even while its alarm is off.
    if (a.lowOn && a.highOn && !(a.lowC < a.highC))
        fault = "The low limit must be below the high limit.";
    else if (!std::isfinite(a.deviationC) || a.deviationC < ALARM_MIN_DEVIATION_C ||
             a.deviationC > ALARM_MAX_DEVIATION_C)
        fault = "The deviation band must be 0.1 to 50 \u00b0C (0.18 to 90 \u00b0F).";
    else if (!(minutes * 60.0 >= MIN_GRACE_S && minutes * 60.0 <= MAX_GRACE_S))
        fault = "The grace time must be 10 s to 24 h (0.2 to 1440 min).";
    if (!fault.empty()) {
        SetCtrlVal(alarmsPanel, ALARMS_MESSAGE, fault);
        return 0;
    }
    SetAlarmSettings(a);
    SetProgramGraceSeconds(minutes * 60.0);
    const int saved = SaveProgramSettings();
    // Read back after setting, so the history line tells what is in force rather than what was
    // typed.
    const AlarmSettings& now = CurrentAlarmSettings();
    SendStat(HIST_INFO,
             "Global alarms: low " + Onoff(now.lowOn, now.lowC) + ", high " +
                 Onoff(now.highOn, now.highC) + ", deviation " +
                 (now.deviationOn ? TemperatureText(ShownSpan(now.deviationC), Celsius() ? 1 : 0)
                                  : std::string("off")) +
                 "; a lost link is ridden out for " + DurationText(ProgramGraceSeconds()),
             0, 0);
    // A failed save neither undoes the change nor keeps the dialog open.
    if (saved < 0)
        SendStat(HIST_WARN, "The alarm settings could not be saved; they hold until the quit.", 0,
                 0);
    Close();
    return 0;
}

int AlarmsCancelCB(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT)
        Close();
    return 0;
}
