// What each remote command does to the program. The setting commands take
// the same roads as the panel: GO and STOP are GoCB's, a setpoint outside a
// run is GO's setpoint write without the run, a setpoint during a run waits
// for the worker (remote/between_readings.h), a unit change is the
// settings dialog's, with its mend (the controller's own set value
// converted, never a stale knob value).
#include "link/commands.h"
#include "app/state.h"
#include "display/atsetpoint.h"
#include "display/chart.h"
#include "display/unit.h"
#include "history/Histbuf.h"
#include "link/linkstate.h"
#include "link/serial.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/userint.h"
#include "program/run.h"
#include "remote/between_readings.h"
#include "remote/program_commands.h"
#include "remote/session.h"
#include "settings/unit_change.h"
#include "ui/launchexe.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr const char* MAKER = "VIRIRAVIZU";
constexpr const char* MODEL = "RX7300";
constexpr const char* SCPI_VERSION = "1999.0";

// STATus:OPERation:CONDition? bits.
enum {
    OPER_RUNNING = 1,
    OPER_PROGRAM_RUNNING = 2,  // running or paused
    OPER_STABLE = 4,
    OPER_ALARM = 8,  // any alarm standing
    OPER_LINK_UP = 16,
};

std::string OneDecimal(float v)
{
    char buf[32];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

uint8_t Celsius() { return programState.tempUnit.load() != 0 ? 1 : 0; }
const char* Letter(uint8_t celsius) { return celsius != 0 ? "C" : "F"; }

std::string ControllerType()
{
    const char* t = programState.controllerType;
    size_t n = 0;
    while (n < sizeof programState.controllerType && t[n] != '\0')
        ++n;
    return std::string(t, n);
}

const char* LinkWord(int state)
{
    switch (state) {
    case LINK_OPEN: return "OPEN";
    case LINK_CONNECTED: return "CONNECTED";
    case LINK_NO_REPLY: return "NO_REPLY";
    case LINK_GONE: return "GONE";
    default: return "NOT_OPEN";
    }
}

// GO and STOP are the panel's own button, pressed for the client.
void PressGo()
{
    const RemotePress press;
    GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
}

// The setpoint as GO would write it, outside a run: the entry controls show
// it (so a later GO sends it), the frame goes out under the exchange lock,
// and a reading right after brings the displays up to date.
int WriteSetpointNow(float v)
{
    programState.setValue = v;
    SetCtrlVal(mainPanel, MAIN_SETPOINT, v);
    SetCtrlVal(mainPanel, MAIN_KNOB, v);
    int ok = 0;
    {
        const auto lock = LockControllerExchange();
        ok = SendControllerCommand(CMD_WRITE_SETPOINT, 0) != 0 && ReadControllerReply() != 0;
    }
    RemoteExchangeMade();
    if (ok == 0)
        return SCPI_ERR_EXECUTION;
    programState.controllerSetValue = v;
    ReadControllerValues();
    return 0;
}

int SetSetpoint(RemoteClient& c, const ScpiParam& p)
{
    const uint8_t celsius = Celsius();
    const float lower = celsius != 0 ? CELSIUS_MIN : FAHRENHEIT_MIN;
    const float upper = celsius != 0 ? CELSIUS_MAX : FAHRENHEIT_MAX;
    double v = p.number;
    if (p.kind == SCPI_PARAM_CHARACTER) {
        if (p.text == "MIN" || p.text == "MINIMUM")
            v = lower;
        else if (p.text == "MAX" || p.text == "MAXIMUM")
            v = upper;
        else
            return SCPI_ERR_ILLEGAL_PARAMETER;
    }
    // Refused whole, never brought into range: a script that asks for 130
    // must learn that it did not get 125.
    if (!(v >= lower && v <= upper)) {
        PushScpiError(c.status, SCPI_ERR_DATA_OUT_OF_RANGE,
                      "limits " + OneDecimal(lower) + " to " + OneDecimal(upper) + " " +
                          Letter(celsius));
        return 1;
    }
    const float value = static_cast<float>(v);
    const std::string text = "setpoint " + OneDecimal(value) + " " + Letter(celsius);
    if (MonitorWorkerAlive()) {
        // The write makes the history line: one a cycle at most.
        return QueueRemoteSetpoint(value, celsius, "Remote client " + c.peer)
                   ? 0
                   : SCPI_ERR_SETTINGS_CONFLICT;
    }
    if (!RemoteExchangeAllowedNow())
        return -1;
    DropQueuedRemoteSetpoint();
    RemoteLog(c, text, HIST_INFO);
    return WriteSetpointNow(value);
}

// The settings dialog's unit change, with its mend.
int ChangeUnit(RemoteClient& c, uint8_t newCelsius)
{
    if (newCelsius == Celsius())
        return 0;
    if (!RemoteExchangeAllowedNow())
        return -1;
    const int changed = ChangeTemperatureUnit(newCelsius);
    if (changed == UNIT_CHANGE_NO_SET_VALUE) {
        PushScpiError(c.status, SCPI_ERR_SETTINGS_CONFLICT,
                      "the controller's set value is not known or outside the range; set one "
                      "first");
        return 1;
    }
    RemoteExchangeMade();
    if (changed != UNIT_CHANGE_DONE)
        return SCPI_ERR_EXECUTION;
    RemoteLog(c, std::string("unit ") + (newCelsius != 0 ? "Celsius" : "Fahrenheit"), HIST_INFO);
    return 0;
}

int SetUnit(RemoteClient& c, const ScpiParam& p)
{
    if (p.text == "CEL" || p.text == "CELSIUS" || p.text == "C")
        return ChangeUnit(c, 1);
    if (p.text == "FAR" || p.text == "FAHRENHEIT" || p.text == "F")
        return ChangeUnit(c, 0);
    return SCPI_ERR_ILLEGAL_PARAMETER;
}

int Initiate(RemoteClient& c)
{
    const int state = programState.monitorState.load();
    if (state == 2)
        return SCPI_ERR_INIT_IGNORED;
    if (state == 0)
        return SCPI_ERR_SETTINGS_CONFLICT;
    if (MonitorWorkerAlive())
        return SCPI_ERR_SETTINGS_CONFLICT;
    if (!RemoteExchangeAllowedNow())
        return -1;
    RemoteLog(c, "GO", HIST_INFO);
    PressGo();
    RemoteExchangeMade();
    return programState.monitorState.load() == 2 ? 0 : SCPI_ERR_EXECUTION;
}

void Abort(RemoteClient& c)
{
    if (programState.monitorState.load() != 2)
        return;
    RemoteLog(c, "STOP", HIST_INFO);
    PressGo();
}

int OperationCondition()
{
    int bits = 0;
    if (programState.monitorState.load() == 2)
        bits |= OPER_RUNNING;
    if (ProgramUnderWay())
        bits |= OPER_PROGRAM_RUNNING;
    if (AtSetpointState() == AT_STABLE)
        bits |= OPER_STABLE;
    if (StandingAlarms() != 0)
        bits |= OPER_ALARM;
    if (GetLinkState() == LINK_CONNECTED)
        bits |= OPER_LINK_UP;
    return bits;
}

// A query's reply; false when it gives none (an error instead).
bool Query(RemoteClient& c, const ScpiCommand& cmd, std::string& out)
{
    switch (cmd.id) {
    case SCPI_IDN: {
        const std::string type = ControllerType();
        out += std::string(MAKER) + "," + MODEL + "," + (type.empty() ? "0" : type) + "," +
               versionText;
        return true;
    }
    case SCPI_ESE: out += std::to_string(c.status.ese); return true;
    case SCPI_SRE: out += std::to_string(c.status.sre); return true;
    case SCPI_ESR:
        out += std::to_string(c.status.esr);
        c.status.esr = 0;
        return true;
    case SCPI_STB: out += std::to_string(ScpiStatusByte(c.status)); return true;
    case SCPI_OPC: out += "1"; return true;
    case SCPI_MEAS_TEMP:
        out += firstReading ? ScpiNumber(NAN) : ScpiNumber(programState.processValue);
        return true;
    case SCPI_SOUR_TEMP: {
        float v = programState.controllerSetValue.load();
        RemoteSetpointQueued(&v);
        out += ScpiNumber(v);
        return true;
    }
    case SCPI_SOUR_TEMP_STAB: out += AtSetpointState() == AT_STABLE ? "1" : "0"; return true;
    case SCPI_UNIT_TEMP: out += Celsius() != 0 ? "CEL" : "FAR"; return true;
    case SCPI_STAT_OPER_COND: out += std::to_string(OperationCondition()); return true;
    case SCPI_SYST_ERR: out += TakeScpiError(c.status); return true;
    case SCPI_SYST_ERR_COUN: out += std::to_string(c.status.errors.size()); return true;
    case SCPI_SYST_VERS: out += SCPI_VERSION; return true;
    case SCPI_SYST_LINK: out += LinkWord(GetLinkState()); return true;
    case SCPI_SYST_PASS_STAT: out += (!RemotePasswordSet() || c.enabled) ? "1" : "0"; return true;
    case SCPI_PROG_NAME:
    case SCPI_PROG_STAT:
    case SCPI_PROG_STEP: AnswerRemoteProgramQuery(cmd, out); return true;
    default: PushScpiError(c.status, SCPI_ERR_UNDEFINED_HEADER); return false;
    }
}

// A setting command: 0 done, -1 later, a positive 1 when it has put its own
// error in the queue, or the error to put there.
int Set(RemoteClient& c, const ScpiCommand& cmd)
{
    switch (cmd.id) {
    case SCPI_CLS: ClearScpiStatus(c.status); return 0;
    case SCPI_ESE:
    case SCPI_SRE: {
        const double v = cmd.params[0].number;
        if (!(v >= 0 && v <= 255))
            return SCPI_ERR_DATA_OUT_OF_RANGE;
        (cmd.id == SCPI_ESE ? c.status.ese : c.status.sre) = static_cast<uint8_t>(std::lround(v));
        return 0;
    }
    case SCPI_OPC: c.status.esr |= ESR_OPC; return 0;
    case SCPI_WAI: return 0;
    case SCPI_SYST_PASS_CEN:
        if (!RemotePasswordSet() || c.enabled)
            return 0;
        return RemoteStartPasswordCheck(c, cmd.params[0].text) ? 0 : -1;
    case SCPI_SYST_PASS_CDIS:
        if (c.enabled) {
            c.enabled = false;
            RemoteReleaseControl(c);
        }
        return 0;
    case SCPI_SYST_LOC: RemoteReleaseControl(c); return 0;
    default: break;
    }
    // Everything below changes the block or the panel.
    if (const int refused = RemoteMayChange(c); refused != 0)
        return refused;
    // While a program runs it owns the setpoint: nothing of a client's may
    // be queued between two of its own, nor a GO or a unit change (which
    // would abort it) come in from the side. PROG:ABOR or ABOR first.
    if ((cmd.id == SCPI_SOUR_TEMP || cmd.id == SCPI_INIT || cmd.id == SCPI_UNIT_TEMP) &&
        ProgramRunGoing()) {
        PushScpiError(c.status, SCPI_ERR_SETTINGS_CONFLICT, "a temperature program is running");
        return 1;
    }
    switch (cmd.id) {
    case SCPI_RST:
        // Ends the program and the run; no setpoint changes, not even one
        // still on its way.
        DropQueuedRemoteSetpoint();
        AbortProgramForClient(c);
        Abort(c);
        RemoteLockPanel(c, false);
        return 0;
    case SCPI_SOUR_TEMP: return SetSetpoint(c, cmd.params[0]);
    case SCPI_UNIT_TEMP: return SetUnit(c, cmd.params[0]);
    case SCPI_INIT: return Initiate(c);
    case SCPI_ABOR: Abort(c); return 0;
    case SCPI_SYST_REM: RemoteLockPanel(c, false); return 0;
    case SCPI_SYST_RWL: RemoteLockPanel(c, true); return 0;
    case SCPI_PROG_LOAD:
    case SCPI_PROG_RUN:
    case SCPI_PROG_PAUS:
    case SCPI_PROG_CONT:
    case SCPI_PROG_ABOR: return RunRemoteProgramCommand(c, cmd);
    default: return SCPI_ERR_UNDEFINED_HEADER;
    }
}

}  // namespace

int RunRemoteCommand(RemoteClient& client, const ScpiCommand& cmd, std::string& reply)
{
    if (cmd.error != 0) {
        PushScpiError(client.status, cmd.error, cmd.info);
        return REMOTE_DONE;
    }
    if (cmd.query) {
        Query(client, cmd, reply);
        return REMOTE_DONE;
    }
    const int r = Set(client, cmd);
    if (r == -1)
        return REMOTE_LATER;
    if (r < 0)
        PushScpiError(client.status, r);
    return REMOTE_DONE;
}
