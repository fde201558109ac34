#include "monitor/monitor.h"

#include "app/messages.h"
#include "app/state.h"
#include "display/atsetpoint.h"
#include "display/chart.h"
#include "display/unit.h"
#include "display/runviewer.h"
#include "history/Histbuf.h"
#include "link/commands.h"
#include "link/linkstate.h"
#include "link/serial.h"
#include "link/values.h"
#include "monitor/appearance.h"
#include "monitor/between_readings.h"
#include "monitor/runlog.h"
#include "platform/rs232.h"
#include "platform/threadpool.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "remote/between_readings.h"
#include "ui/launchexe.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The worker the quit waits for; the thread pool itself says whether it is
// still there.
std::atomic<int> workerFunctionId{0};

// The run's data file is synced and closed however the worker ends (STOP,
// quit, a failed reading, which unwinds through CmtExitThreadPoolThread).
struct RunLogUntilReturn {
    RunLogUntilReturn() = default;
    RunLogUntilReturn(const RunLogUntilReturn&) = delete;
    RunLogUntilReturn& operator=(const RunLogUntilReturn&) = delete;
    ~RunLogUntilReturn() { EndRunLog(); }
};
// A run's complete reading also feeds the at-setpoint indicator, on the UI
// thread right after the reading is shown.
void FeedAtSetpoint(const Reading& reading)
{
    if (reading.count == 2)
        UpdateAtSetpoint(reading.setValue, reading.processValue, reading.celsius);
}

std::string OneDecimal(float v)
{
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

void Stop(int panel)
{
    programState.monitorState = 1;
    ClearStripChart(panel, MAIN_CHART);
    programState.elapsedTicks = 0;
    programState.axisLabelCounter = 0;
    SetCtrlAttribute(panel, MAIN_BLINKER, ATTR_VISIBLE, 0);
    blinkFlags = static_cast<uint8_t>(blinkFlags & ~BLINK_BLINKER);
}

void Go(int panel)
{
    // The previous run's worker has not yet reported its end: starting now
    // could put two workers on the port.
    if (MonitorWorkerAlive())
        return;
    // Only a setpoint chosen within the unit's range goes out; after a set
    // value read outside it there is none until the operator picks one.
    const uint8_t celsius = programState.tempUnit.load() != 0 ? 1 : 0;
    if (!InUnitRange(programState.setValue.load(), celsius)) {
        NotifyUser("WARNING", NoSetpointText(programState.controllerSetValue.load(), celsius), 1,
                   HIST_WARN);
        return;
    }
    {
        const auto lock = LockControllerExchange();
        if (SendControllerCommand(CMD_WRITE_SETPOINT, 0) == 0)
            return;
        if (ReadControllerReply() == 0)
            return;
    }
    const float sv = programState.setValue.load();
    // The controller holds it now.
    programState.controllerSetValue = sv;
    MarkSetValueOutside(false, celsius);
    SetCtrlVal(panel, MAIN_SV_DISPLAY, sv);
    SetCtrlVal(panel, MAIN_SV_GAUGE, sv);
    ShowValueLook();
    programState.monitorState = 2;
    SetStopAppearance();
    InitAutoScale(programState.tempUnit.load());
    StartAtSetpointRun();
    const int port = programState.comPort;
    const int logStatus = StartRunLog(programState.controllerType, port, ComPortDevice(port));

    int functionId = 0;
    const int rc = CmtScheduleThreadPoolFunctionAdv(
        DEFAULT_THREAD_POOL_HANDLE, MonitorThread, &programState, THREAD_PRIORITY_LOWEST,
        MonitorThreadCallback, EVENT_TP_THREAD_FUNCTION_END, nullptr, CmtGetCurrentThreadID(),
        &functionId);
    if (rc < 0) {
        EndRunLog();
        NotifyUser("ERROR", "Couldn't start monitoring!", 1, HIST_ERR);
        programState.monitorState = 1;
        SetGoAppearance();
        return;
    }
    workerFunctionId = functionId;
    SendStat(HIST_STAT, MonitoringStartedText(sv, programState.processValue), 0, 0);
    // Said once; the run goes on without its file.
    if (logStatus < 0)
        NotifyUser("WARNING", RunLogFailureText(logStatus), 1, HIST_WARN);
}

}  // namespace

std::string NoSetpointText(float controllerSetValue, uint8_t celsius)
{
    std::string text = "There is no setpoint to send";
    if (!std::isnan(controllerSetValue) && !InUnitRange(controllerSetValue, celsius))
        text += ": the controller's set value, " + DegreesText(controllerSetValue, celsius) +
                ", lies outside the range this program sets";
    return text + ". Choose a setpoint from " + UnitRangeText(celsius) +
           " with the knob, the setpoint field or a preset, then press GO.";
}

std::string MonitoringStartedText(float setValue, float processValue)
{
    // The word "celsius" stands whatever the unit is.
    return "Monitoring started, Set Value: " + OneDecimal(setValue) +
           " Process Value: " + OneDecimal(processValue) + " celsius";
}

int GoCB(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
         int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    switch (programState.monitorState.load()) {
    case 2:
        // The worker sees the new state at the top of its next cycle; the
        // button keeps its STOP look until the end notification.
        Stop(panel);
        NoteOperatorStop();
        break;
    case 0: RetrieveParameters(); break;
    default: Go(panel); break;
    }
    return 0;
}

int MonitorThread(void* data)
{
    const RunLogUntilReturn runLog;
    const auto* state = static_cast<const ProgramState*>(data);
    while (state->monitorState.load() == 2) {
        Reading reading;
        // Between readings: a queued setpoint (a remote client's, a
        // program's) goes out here, and a program rides out failed readings.
        const int count = BetweenReadings(ReadControllerValues(&reading, FeedAtSetpoint), &reading,
                                          FeedAtSetpoint);
        // A reading cut short by the quit ends the run as a stop does.
        if (count < 2)
            CmtExitThreadPoolThread(ControllerExchangesCancelled() ? 1 : 0);
        // Each line goes to the system at once; the disk's sync runs on the
        // run file's own thread.
        LogRunReading(reading.setValue, reading.processValue, reading.celsius);
        // Measured from the end of the reading: no catch-up of lost time.
        SyncWait(Timer(), 1.0);
    }
    return 1;
}

void MonitorThreadCallback(int /*poolHandle*/, int /*functionId*/, unsigned event, int value,
                           void* /*callbackData*/)
{
    if (event != EVENT_TP_THREAD_FUNCTION_END)
        return;
    NoteRunEnded(value);
    ClearAtSetpointIndicator();
    // The chart is cleared at STOP; the run stays in its file for the viewer
    // (a run without a file leaves none to offer).
    NoteEndedRun(RunLogPath());
    if (value == 0) {
        NotifyUser("ERROR",
                   "Could not retrieve some or all of the parameters.\nMonitoring stopped!", 1,
                   HIST_ERR);
        programState.monitorState = 1;
        SetGoAppearance();
    } else {
        SendStat(HIST_STAT, "Monitoring stopped!", 0, 0);
        SetGoAppearance();
    }
}

int LedPro12CB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
               int /*eventData1*/, int /*eventData2*/)
{
    return 0;
}

void EndMonitoringRun()
{
    if (!MonitorWorkerAlive())
        return;
    if (programState.monitorState.load() == 2)
        programState.monitorState = 1;
    // A controller trickling its reply could hold the worker for up to 3 s
    // a byte; nothing more is said to it anyway.
    CancelControllerExchanges();
    SetMouseCursor(VAL_HOUR_GLASS_CURSOR);
    // The worker may be waiting for the UI thread (a serial error popup), so
    // the events keep turning while we wait for it and for its end
    // notification.
    CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, workerFunctionId.load(),
                                           OPT_TP_PROCESS_EVENTS_WHILE_WAITING);
    SetMouseCursor(VAL_DEFAULT_CURSOR);
}

bool EndMonitoringRunWithoutEvents(double seconds)
{
    if (!MonitorWorkerAlive())
        return true;
    if (programState.monitorState.load() == 2)
        programState.monitorState = 1;
    CancelControllerExchanges();
    // Only the function's return can be waited for here: its end
    // notification needs the events this path cannot turn.
    return CmtWaitForThreadPoolFunctionCompletionEx(DEFAULT_THREAD_POOL_HANDLE,
                                                    workerFunctionId.load(), 0, seconds) == 0;
}

bool MonitorWorkerAlive() { return CmtRunningThreadPoolFunctions() > 0; }
