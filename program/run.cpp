/*
 * Drives a monitoring run from a temperature program and judges the readings by the alarms.
 * RunProgram starts the engine and then the run; after that readings, write results and the
 * operator's commands go to the engine, and Apply turns the output it fills into log lines, a
 * queued setpoint, an alarm or the end. Ending takes two stages: the engine ends first, and the
 * monitoring run goes on until no setpoint waits. ProgramOnRunEnded then clears the state,
 * whatever ended the run.
 */
#include "program/run.h"

#include "app/state.h"
#include "display/atsetpoint.h"
#include "history/Histbuf.h"
#include "link/serial.h"
#include "monitor/between_readings.h"
#include "monitor/monitor.h"
#include "monitor/runlog.h"
#include "platform/sleep_inhibit.h"
#include "platform/threadpool.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "program/program_settings.h"
#include "remote/between_readings.h"
#include "ui/launchexe.h"

#include <cmath>

namespace {

struct Going {
    bool on = false;         // from Run to the end of its monitoring run
    bool finishing = false;  // the engine ended: the run ends once nothing waits
    ProgramRun engine;
    // -1 matches no step number, so the first Apply of a run always writes its step to the run
    // log.
    int loggedStep = -1;
};

// The engine stays here after the run has ended, so the status line and CurrentProgramRun still
// show the last run.
Going going;
AlarmState alarmState;
// An abort for a lost link stands on the indicator until the next run.
int linkAlarm = 0;
// Pairs one InhibitSleep at a run's first reading with one release at its end, for GO runs as
// well.
bool inhibited = false;

constexpr const char* SLEEP_WHO = "RX7300 Programmer";
constexpr const char* SLEEP_WHY = "A run of the temperature block is going";

std::string Degrees(float v, uint8_t celsius)
{
    const std::string t = TemperatureText(v, celsius);
    return t.substr(0, t.size() - 1) + (celsius != 0 ? "\u00b0C" : "\u00b0F");
}

int MinuteOfDay()
{
    LocalDateTime now;
    // Without a clock, -1 makes the status text give the time left instead of the time of day.
    if (GetLocalDateTime(now) != 0)
        return -1;
    return now.hour * 60 + now.minute;
}

void ShowStatus()
{
    if (mainPanel <= 0)
        return;
    const ProgramStatus st = GetProgramStatus(going.engine);
    SetCtrlVal(mainPanel, MAIN_PROGRAM_STATUS,
               ProgramStatusText(st, going.engine.program.name, MinuteOfDay()));
}

void ShowAlarms()
{
    if (mainPanel <= 0)
        return;
    const std::string text = AlarmIndicatorNow();
    SetCtrlVal(mainPanel, MAIN_ALARM, text);
    SetCtrlAttribute(mainPanel, MAIN_ALARM, ATTR_VISIBLE, text.empty() ? 0 : 1);
}

void Sound()
{
    if (programState.soundEnabled == 1)
        sndPlaySoundA("Get Ready.wav", SND_ASYNC | SND_NODEFAULT);
}

// The run's end, once nothing the program sent waits to go out: the worker
// sees it at the top of its next cycle. The chart keeps what it shows.
void EndMonitoring()
{
    SetRideOutFailedReadings(false);
    // Only a going run (2) is set back to ready (1); a state that something else has already
    // changed is left alone.
    if (programState.monitorState.load() == 2)
        programState.monitorState = 1;
}

// Carries out what an engine call asked for. The setpoint is queued before the end is looked at:
// the check for a waiting setpoint must see the last one, or the run would end before the worker
// has written it.
void Apply(const ProgramOutput& out)
{
    for (const ProgramLine& line : out.lines)
        SendStat(line.kind, line.text, 0, 0);
    if (out.write)
        QueueSetpoint(out.setpoint, going.engine.program.celsius, "", ProgramOnWritten);
    // The run log counts steps from 1, and 0 means that no step is active: engine step 2 is logged
    // as 3.
    const int step = ProgramRunActive(going.engine) ? going.engine.step + 1 : 0;
    if (step != going.loggedStep) {
        going.loggedStep = step;
        SetRunLogStep(step);
    }
    if (out.alarm) {
        linkAlarm = ALARM_LINK;
        Sound();
        ShowAlarms();
    }
    if (out.ended) {
        going.finishing = true;
        // Nothing is ridden out any more: a reading that fails while the
        // last setpoint waits to go out ends the run as in a GO run.
        SetRideOutFailedReadings(false);
        // If a setpoint still waits, ProgramOnWritten ends the run once its result comes back.
        if (!RemoteSetpointQueued())
            EndMonitoring();
    }
    ShowStatus();
}

// Every standing alarm ends with the run that showed it: no reading judges
// it any more.
void EndAlarms()
{
    for (const AlarmEvent& e : EndAlarmsWithRun(alarmState))
        SendStat(HIST_WARN, e.text, 0, 0);
    ShowAlarms();
}

void JudgeAlarms(const Reading& reading, double t)
{
    if (reading.count != 2)
        return;
    // True when the at-setpoint indicator is stable, or while an active soak is counting inside
    // its band; the soak's own state is enough even when the indicator does not agree.
    bool watched = AtSetpointState() == AT_STABLE;
    if (going.on && ProgramRunActive(going.engine)) {
        const ProgramStatus st = GetProgramStatus(going.engine);
        watched = watched || (st.kind == STEP_SOAK && !st.soakWaiting && !st.soakOutOfBand);
    }
    const std::vector<AlarmEvent> events =
        UpdateAlarms(alarmState, CurrentAlarmSettings(), reading.processValue, reading.setValue,
                     reading.celsius, watched);
    if (events.empty())
        return;
    // An alarm that clears is logged and shown too, but only a new one sounds or can abort the
    // program.
    bool onset = false;
    for (const AlarmEvent& e : events) {
        SendStat(HIST_WARN, e.text, 0, 0);
        onset = onset || e.onset;
    }
    ShowAlarms();
    if (!onset)
        return;
    Sound();
    if (going.on && ProgramRunActive(going.engine) && going.engine.program.alarmAborts) {
        ProgramOutput out;
        // "Alarm: process value ..." reads as "an alarm: process value ...".
        std::string why = events.back().text;
        if (why.rfind("Alarm: ", 0) == 0)
            why = "an alarm: " + why.substr(7);
        AbortProgramRun(going.engine, t, why, true, true, out);
        Apply(out);
    }
}

}  // namespace

void InitProgramRuns()
{
    LoadProgramSettings();
    RunListener l;
    l.reading = ProgramOnReading;
    l.ended = ProgramOnRunEnded;
    SetRunListener(std::move(l));
    ShowAlarms();
}

// The engine is started in a local and moved into going only once the monitoring run is up, so a
// refused start leaves the last run's record as it was.
int RunProgram(const TempProgram& program, std::string* message)
{
    auto refuse = [message](int rc, const std::string& why) {
        if (message != nullptr)
            *message = why;
        return rc;
    };
    // The ready state alone is not enough: EndMonitoring sets it before the worker has seen it and
    // before ProgramOnRunEnded has cleared going.on.
    if (going.on || programState.monitorState.load() != 1 || MonitorWorkerAlive())
        return refuse(-1, "A program starts when the block is ready and no run is going.");
    const float sv = programState.controllerSetValue.load();
    if (std::isnan(sv))
        return refuse(-1, "The controller's set value has not been read yet.");
    const uint8_t unit = programState.tempUnit.load() != 0 ? 1 : 0;

    ProgramRunConfig config;
    config.atBand = BandInUnit(AtSetpointBandCelsius(), unit);
    config.holdSeconds = AtSetpointHoldSeconds();
    config.resolution = programState.decimalPoint != 0 ? 0.1f : 1.0f;
    config.graceSeconds = ProgramGraceSeconds();
    ProgramRun engine;
    ProgramOutput out;
    std::string why;
    if (const int rc = StartProgramRun(engine, program, config, Timer(), sv, unit, out, &why);
        rc != PROGRAM_OK)
        return refuse(rc, why);

    // The run starts as GO starts it, with the program's first setpoint (or
    // the controller's own, when the program begins with a ramp or a soak)
    // as GO's frame.
    programState.setValue = out.write ? out.setpoint : sv;
    // A client's setpoint left queued by a run that just ended would go out
    // at the program's first reading: from here the program owns it.
    DropQueuedRemoteSetpoint();
    linkAlarm = 0;
    ShowAlarms();
    GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
    // Whether GO succeeded is read from the monitor state, which is 2 once the run is going.
    if (programState.monitorState.load() != 2)
        return refuse(-2,
                      "The controller did not take the first setpoint; the program did not start.");
    going = Going{};
    going.on = true;
    going.engine = std::move(engine);
    // GO has already sent the first setpoint. The engine is told so and the request is cleared, or
    // Apply would queue the same value a second time.
    if (out.write)
        ProgramWriteDone(going.engine, out.setpoint, true);
    out.write = false;
    // Set only after the start has succeeded, so the refusals above have nothing to undo.
    SetComErrorsQuiet(true);
    SetRideOutFailedReadings(true);
    Apply(out);
    return 0;
}

void PauseProgram()
{
    if (!going.on)
        return;
    ProgramOutput out;
    PauseProgramRun(going.engine, Timer(), out);
    Apply(out);
}

void ResumeProgram()
{
    if (!going.on)
        return;
    ProgramOutput out;
    ResumeProgramRun(going.engine, Timer(), out);
    Apply(out);
}

void SkipProgramStepNow()
{
    if (!going.on)
        return;
    ProgramOutput out;
    SkipProgramStep(going.engine, Timer(), out);
    Apply(out);
}

void AbortProgram()
{
    if (!going.on)
        return;
    ProgramOutput out;
    AbortProgramRun(going.engine, Timer(), "by the operator", false, false, out);
    Apply(out);
}

bool ProgramRunGoing() { return going.on; }

const ProgramRun& CurrentProgramRun() { return going.engine; }

std::string ProgramQuitQuestion()
{
    if (!going.on || !ProgramRunActive(going.engine))
        return "";
    const ProgramRun& r = going.engine;
    // The block holds what was last sent, which may differ from what the engine wants now; the
    // wanted value stands in while sent is NaN.
    const float holds = std::isnan(r.sent) ? r.wanted : r.sent;
    return "The program \"" + r.program.name + "\" is at step " + std::to_string(r.step + 1) +
           " of " + std::to_string(r.program.steps.size()) +
           ". Quitting aborts it, and the block stays at " + Degrees(holds, r.program.celsius) +
           " with nothing watching it.\n\nQuit now?";
}

void EndProgramForQuit(const std::string& how)
{
    if (!going.on || !ProgramRunActive(going.engine))
        return;
    ProgramOutput out;
    AbortProgramRun(going.engine, Timer(), "the program was ended by " + how, false, false, out);
    // The quit ends the run itself; nothing more goes out.
    out.write = false;
    out.ended = false;
    DropQueuedRemoteSetpoint();
    // Still applied for the log lines, the run log's step and the status line.
    Apply(out);
}

ProgramReading ProgramReadingOf(const Reading& reading, double t)
{
    ProgramReading r;
    r.t = t;
    // The values are copied even from a failed reading, so ok has to be checked before they are
    // used.
    r.ok = reading.count == 2;
    r.setValue = reading.setValue;
    r.processValue = reading.processValue;
    r.celsius = reading.celsius;
    return r;
}

void ProgramOnReading(const Reading& reading, double t)
{
    if (!inhibited) {
        inhibited = true;
        InhibitSleep(SLEEP_WHO, SLEEP_WHY);
    }
    // The engine goes first, so the alarms see the soak state after this reading, and a program
    // that has just ended is not aborted again.
    if (going.on && ProgramRunActive(going.engine))
        Apply(FeedProgramRun(going.engine, ProgramReadingOf(reading, t)));
    JudgeAlarms(reading, t);
}

void ProgramOnWritten(float setpoint, int ok)
{
    // Results are posted to the UI thread, so one can arrive after the run is over, such as that
    // of a setpoint dropped at its end.
    if (!going.on)
        return;
    ProgramWriteDone(going.engine, setpoint, ok != 0);
    // A setpoint replaced in the queue reports back with ok 0 while its successor still waits; the
    // queue check keeps that result from ending the run too early.
    if (going.finishing && !RemoteSetpointQueued())
        EndMonitoring();
    ShowStatus();
}

void ProgramOnRunEnded(int value)
{
    if (inhibited) {
        inhibited = false;
        ReleaseSleepInhibit();
    }
    // Comes before the check of going.on because a GO run raises alarms too.
    EndAlarms();
    if (!going.on)
        return;
    // A program that finished or was aborted earlier is no longer active and keeps the end it
    // logged.
    if (ProgramRunActive(going.engine)) {
        ProgramOutput out;
        AbortProgramRun(going.engine, Timer(),
                        value == 0 ? "the monitoring run ended on a failed reading"
                                   : "the monitoring run was stopped",
                        false, false, out);
        // The run that would have written the setpoint is over, so none is queued.
        out.write = false;
        Apply(out);
    }
    going.on = false;
    going.finishing = false;
    DropQueuedRemoteSetpoint();
    SetRideOutFailedReadings(false);
    SetComErrorsQuiet(false);
    SetRunLogStep(0);
    going.loggedStep = 0;
    ShowStatus();
}

// The link alarm is kept apart from alarmState, so EndAlarms does not clear it along with the run.
int StandingAlarms() { return alarmState.active | linkAlarm; }

std::string AlarmIndicatorNow()
{
    return AlarmIndicatorText(StandingAlarms(), CurrentAlarmSettings(),
                              programState.tempUnit.load() != 0 ? 1 : 0);
}
