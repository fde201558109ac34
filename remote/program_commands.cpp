#include "remote/program_commands.h"

#include "app/state.h"
#include "history/Histbuf.h"
#include "monitor/monitor.h"
#include "platform/program_files.h"
#include "platform/utility.h"
#include "program/editor.h"
#include "program/program_file.h"
#include "program/run.h"
#include "remote/between_readings.h"

#include <string>

namespace {

// Longest name taken; the folder's own files are far shorter.
constexpr size_t MAX_PROGRAM_NAME = 128;
// Longest reason given with an error: SCPI's error strings stay short.
constexpr size_t MAX_ERROR_INFO = 200;

struct Loaded {
    bool has = false;
    std::string name;  // bare, without the file suffix
    TempProgram program;
    // A run was started since the load: the state query tells how the last
    // one stands (or ended) rather than IDLE.
    bool ran = false;
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

std::string WithoutSuffix(const std::string& name)
{
    const std::string suffix = PROGRAM_FILE_SUFFIX;
    return name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : name;
}

// The program file's messages name temperatures in degrees with their sign
// and may carry the author's own characters; a client's error string is
// ASCII (PyVISA reads replies as ASCII), so "95.0 °C" goes as "95.0 C".
std::string AsciiInfo(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < MAX_ERROR_INFO; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0) {
            ++i;
            continue;
        }
        if (u >= 0x80) {
            // The rest of a multi-byte character is dropped with it.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
            out.push_back('?');
        } else if (u < 0x20 || u == 0x7F) {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A message of the program file's reader names the file by its path; a
// client knows it by the name it gave, and this machine's folders are not
// its business.
std::string ForClient(std::string message, const std::string& path, const std::string& file)
{
    for (size_t at = message.find(path); at != std::string::npos;
         at = message.find(path, at + file.size()))
        message.replace(at, path.size(), file);
    // The reader ends its sentence after a reason that may have ended one.
    if (message.ends_with(".."))
        message.pop_back();
    return AsciiInfo(message);
}

// A bare file name of the programs folder: no path separator, no "..",
// nothing hidden, no control character, not too long. The folder's own path
// and a fixed suffix are put around it, so nothing else can be named.
bool IsBareProgramName(const std::string& name)
{
    if (name.empty() || name.size() > MAX_PROGRAM_NAME || name.front() == '.' ||
        name.find("..") != std::string::npos)
        return false;
    for (const char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F)
            return false;
    }
    return !WithoutSuffix(name).empty();
}

int Load(RemoteClient& c, const std::string& given)
{
    if (!IsBareProgramName(given)) {
        PushScpiError(c.status, SCPI_ERR_ILLEGAL_PARAMETER,
                      "a program is named by its file in the programs folder, without a path");
        return 1;
    }
    std::string folder;
    if (const int status = GetProgramsFolder(folder); status < 0) {
        PushScpiError(c.status, SCPI_ERR_MASS_STORAGE,
                      AsciiInfo(std::string("the programs folder: ") + GetFileErrorString(status)));
        return 1;
    }
    const std::string name = WithoutSuffix(given);
    const std::string file = name + PROGRAM_FILE_SUFFIX;
    const std::string path = folder + "/" + file;
    TempProgram program;
    std::string message;
    const int rc = ReadProgramFile(path, program, &message);
    if (rc == FILE_ERR_NOT_FOUND) {
        PushScpiError(c.status, SCPI_ERR_FILE_NOT_FOUND, AsciiInfo(file));
        return 1;
    }
    if (rc != 0) {
        // The reader's own codes for what the file says lie above the file
        // layer's (FILE_ERR_NOT_FOUND and below).
        PushScpiError(c.status,
                      rc > FILE_ERR_NOT_FOUND ? SCPI_ERR_PROGRAM_SYNTAX : SCPI_ERR_MASS_STORAGE,
                      ForClient(message, path, file));
        return 1;
    }
    Loaded& l = loaded();
    l.has = true;
    l.name = name;
    l.program = std::move(program);
    l.ran = false;
    RemoteLog(c,
              "program " + name + " loaded (" + l.program.name + ", " +
                  std::to_string(l.program.steps.size()) + " steps)",
              HIST_INFO);
    return 0;
}

int Run(RemoteClient& c)
{
    Loaded& l = loaded();
    if (!l.has) {
        PushScpiError(c.status, SCPI_ERR_SETTINGS_CONFLICT, "no program loaded");
        return 1;
    }
    if (ProgramRunGoing())
        return SCPI_ERR_PROGRAM_RUNNING;
    const int state = programState.monitorState.load();
    if (state == 0) {
        PushScpiError(c.status, SCPI_ERR_SETTINGS_CONFLICT, "the controller was not read yet");
        return 1;
    }
    if (state == 2 || MonitorWorkerAlive()) {
        PushScpiError(c.status, SCPI_ERR_SETTINGS_CONFLICT, "a monitoring run is going");
        return 1;
    }
    if (!RemoteExchangeAllowedNow())
        return -1;
    // A client's setpoint left over from the run before must not go out
    // inside the program, which owns the setpoint from its first frame on.
    DropQueuedRemoteSetpoint();
    RemoteLog(c, "program run: " + l.name, HIST_INFO);
    std::string message;
    const int rc = RunProgram(l.program, &message);
    RemoteExchangeMade();
    l.ran = l.ran || rc == 0;
    if (rc != 0) {
        PushScpiError(c.status, rc == -1 ? SCPI_ERR_SETTINGS_CONFLICT : SCPI_ERR_EXECUTION,
                      AsciiInfo(message));
        return 1;
    }
    return 0;
}

int NoProgram(RemoteClient& c)
{
    PushScpiError(c.status, SCPI_ERR_SETTINGS_CONFLICT, "no program is running");
    return 1;
}

const char* StateWord(int state)
{
    switch (state) {
    case RUN_RUNNING: return "RUNNING";
    case RUN_PAUSED: return "PAUSED";
    case RUN_FINISHED: return "FINISHED";
    case RUN_ABORTED: return "ABORTED";
    default: return "IDLE";
    }
}

}  // namespace

bool ProgramUnderWay() { return ProgramRunGoing() && ProgramRunActive(CurrentProgramRun()); }

int ProgramStepNow() { return ProgramUnderWay() ? CurrentProgramRun().step + 1 : 0; }

int RunRemoteProgramCommand(RemoteClient& client, const ScpiCommand& cmd)
{
    switch (cmd.id) {
    case SCPI_PROG_LOAD: return Load(client, cmd.params[0].text);
    case SCPI_PROG_RUN: return Run(client);
    case SCPI_PROG_PAUS:
        if (!ProgramUnderWay())
            return NoProgram(client);
        if (CurrentProgramRun().state == RUN_RUNNING) {
            RemoteLog(client, "program pause", HIST_INFO);
            PauseProgram();
        }
        return 0;
    case SCPI_PROG_CONT:
        if (!ProgramUnderWay())
            return NoProgram(client);
        if (CurrentProgramRun().state == RUN_PAUSED) {
            RemoteLog(client, "program continue", HIST_INFO);
            ResumeProgram();
        }
        return 0;
    case SCPI_PROG_ABOR: AbortProgramForClient(client); return 0;
    default: return SCPI_ERR_UNDEFINED_HEADER;
    }
}

void AbortProgramForClient(RemoteClient& client)
{
    if (!ProgramUnderWay())
        return;
    RemoteLog(client, "program abort", HIST_INFO);
    AbortProgram();
}

void ForgetRemoteProgram() { loaded() = Loaded{}; }

void AnswerRemoteProgramQuery(const ScpiCommand& cmd, std::string& out)
{
    switch (cmd.id) {
    case SCPI_PROG_NAME: out += ScpiQuoted(loaded().has ? AsciiInfo(loaded().name) : ""); return;
    case SCPI_PROG_STAT:
        // Whoever started it (a client, or the program editor), a program
        // under way is what the state says; afterwards, how the one this
        // client side ran last ended, until the next load.
        out += ProgramRunGoing() || loaded().ran ? StateWord(CurrentProgramRun().state) : "IDLE";
        return;
    case SCPI_PROG_STEP: out += std::to_string(ProgramStepNow()); return;
    default: return;
    }
}
