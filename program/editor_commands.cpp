// The program editor's commands: New, Open, Save, the run's Run, Pause,
// Skip Step and Abort, Close, and the menu entry that opens it.
#include "program/editor.h"

#include "app/messages.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/program_files.h"
#include "platform/userint.h"
#include "program/editor_state.h"
#include "program/program_file.h"
#include "program/run.h"
#include "ui/program.h"

#include <cctype>

using namespace progedit;

namespace {

constexpr const char* FILE_TYPES = "Temperature program (*.rxprog.json)";

// An empty string on failure lets the file dialogs still be opened, just without a folder from
// here.
std::string ProgramsFolder()
{
    std::string folder;
    if (GetProgramsFolder(folder) < 0)
        return "";
    return folder;
}

// "Ramp and soak at 95" gives "ramp-and-soak-at-95.rxprog.json".
std::string FileNameFor(const std::string& name)
{
    // Letters are lowered and each run of other characters becomes one dash, with none at the
    // start: "(Test)  2" gives "test-2".
    std::string out;
    for (const char c : name) {
        // std::isalnum is undefined for negative values, which a plain char can hold for bytes
        // outside ASCII.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            out += static_cast<char>(std::tolower(u));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    // A name ending in punctuation leaves one dash behind: "Test (2)" is "test-2-" before this
    // loop and "test-2" after it.
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    // A name without a single letter or digit would leave only the suffix, so "program" takes its
    // place.
    return (out.empty() ? std::string("program") : out) + PROGRAM_FILE_SUFFIX;
}

// The dialog adds only the filter's first part; the file keeps its whole
// suffix, so editors know it for JSON.
std::string WithSuffix(std::string path)
{
    const std::string suffix = PROGRAM_FILE_SUFFIX;
    // Three cases, tried from the longest ending: "a.rxprog.json" stays as it is, "a.rxprog" gets
    // ".json", and "a" gets the whole suffix.
    if (path.ends_with(suffix))
        return path;
    if (path.ends_with(".rxprog"))
        return path + ".json";
    return path + suffix;
}

void Tell(const std::string& text) { NotifyUser("PROGRAM", text, 0, HIST_WARN); }

}  // namespace

namespace progedit {

// Called after edits and commands and on each timer tick, because a run can also end or change
// state without a button being pressed here.
void UpdateCommands()
{
    Editor& e = State();
    if (e.panel <= 0)
        return;
    // The stored run is looked at only while ProgramRunGoing says there is one; a run that is
    // finished or aborted does not count as active.
    const bool going = ProgramRunGoing() && ProgramRunActive(CurrentProgramRun());
    // Run is offered only when no program run is going and monitorState is 1.
    const bool ready = !ProgramRunGoing() && programState.monitorState.load() == 1;
    SetCtrlAttribute(e.panel, PROGRAM_RUN, ATTR_DIMMED, ready ? 0 : 1);
    SetCtrlAttribute(e.panel, PROGRAM_PAUSE, ATTR_DIMMED, going ? 0 : 1);
    SetCtrlAttribute(e.panel, PROGRAM_SKIP, ATTR_DIMMED, going ? 0 : 1);
    SetCtrlAttribute(e.panel, PROGRAM_ABORT, ATTR_DIMMED, going ? 0 : 1);
    const bool paused = going && CurrentProgramRun().state == RUN_PAUSED;
    SetCtrlAttribute(e.panel, PROGRAM_PAUSE, ATTR_LABEL_TEXT, paused ? "Resume" : "Pause");
}

}  // namespace progedit

void OpenProgramEditor()
{
    Editor& e = State();
    // The panel is loaded once. Closing only hides it, so a later call skips this block and shows
    // the program as it was left.
    if (e.panel <= 0) {
        e.panel = LoadPanel(0, "program.uir", PROGRAM);
        // Set back to 0 after a failed load, which the other functions take as having no window;
        // the next call tries to load again.
        if (e.panel < 0) {
            e.panel = 0;
            NotifyUser("ERROR", "The program editor could not be loaded.", 1, HIST_ERR);
            return;
        }
        // A program placed by SetEditedProgram before the window existed is kept.
        if (e.program.steps.empty())
            e.program = NewProgram();
        e.selected = 0;
    }
    FillAll();
    DisplayPanel(e.panel);
    SetActiveCtrl(e.panel, PROGRAM_STEPS);
}

void MenuProgramEditor(int, int, void*, int) { OpenProgramEditor(); }

int ProgramNewCB(int, int, int event, void*, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    State().program = NewProgram();
    State().selected = 0;
    State().path.clear();
    FillAll();
    return 0;
}

int ProgramOpenCB(int, int, int event, void*, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    std::string path;
    if (FileOpenPopup(ProgramsFolder(), FILE_TYPES, "Open Temperature Program", path) !=
        VAL_EXISTING_FILE_SELECTED)
        return 0;
    // Read into a local first, so that a file that fails to read leaves the program being edited,
    // its selection and its path untouched.
    TempProgram p;
    std::string message;
    if (ReadProgramFile(path, p, &message) != 0) {
        Tell(message);
        return 0;
    }
    State().program = p;
    State().selected = 0;
    State().path = path;
    FillAll();
    return 0;
}

int ProgramSaveCB(int, int, int event, void*, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    Editor& e = State();
    std::string message;
    // Checked before the dialog opens, so the operator is not asked for a file name for a program
    // that will be refused.
    if (ValidateProgram(e.program, &message) != PROGRAM_OK) {
        Tell("The program is not saved: " + message);
        return 0;
    }
    std::string path;
    if (FileSelectPopup(ProgramsFolder(), FileNameFor(e.program.name), FILE_TYPES,
                        "Save Temperature Program", path) == VAL_NO_FILE_SELECTED)
        return 0;
    path = WithSuffix(path);
    if (WriteProgramFile(path, e.program, &message) != 0) {
        Tell(message);
        return 0;
    }
    // The path is remembered only once the file has been written.
    e.path = path;
    SendStat(HIST_INFO, "Program saved: " + e.program.name + " to " + path, 0, 0);
    return 0;
}

int ProgramRunCB(int, int, int event, void*, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    Editor& e = State();
    const uint8_t unit = programState.tempUnit.load() != 0 ? 1 : 0;
    // After the conversion the program's unit equals the controller's, so the second press passes
    // this test and goes on to RunProgram.
    if (e.program.celsius != unit && programState.monitorState.load() == 1) {
        // Shown converted before it starts: the operator sees the numbers
        // that will be sent, and runs it again.
        e.program = ConvertProgram(e.program, unit);
        FillAll();
        // Has to come after FillAll, whose Recheck writes its own verdict into the same control
        // and would replace this message.
        SetCtrlVal(e.panel, PROGRAM_CHECK,
                   std::string("Converted to ") + (unit != 0 ? "\u00b0C" : "\u00b0F") +
                       ", the controller's unit. Check it and press Run again.");
        return 0;
    }
    std::string message;
    if (RunProgram(e.program, &message) != 0)
        Tell(message);
    UpdateCommands();
    return 0;
}

int ProgramPauseCB(int, int, int event, void*, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // One button serves both ways; UpdateCommands sets its label from the same RUN_PAUSED state
    // that is tested here.
    if (CurrentProgramRun().state == RUN_PAUSED)
        ResumeProgram();
    else
        PauseProgram();
    UpdateCommands();
    return 0;
}

int ProgramSkipCB(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT)
        SkipProgramStepNow();
    UpdateCommands();
    return 0;
}

int ProgramAbortCB(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT)
        AbortProgram();
    UpdateCommands();
    return 0;
}

int ProgramCloseCB(int panel, int, int event, void*, int, int)
{
    // Hiding keeps the panel handle and the program in State, so the editor can be opened again
    // without losing edits.
    if (event == EVENT_COMMIT)
        HidePanel(panel);
    return 0;
}

int ProgramTimerCB(int, int, int event, void*, int, int)
{
    // The tick touches only the command buttons and leaves the fields alone, so it does not
    // disturb someone typing.
    if (event == EVENT_TIMER_TICK)
        UpdateCommands();
    return 0;
}
