// What the editor's two files share: the program being edited and the
// window's refresh. Not for other modules.
#pragma once

#include "program/program.h"

#include <string>

namespace progedit {

struct Editor {
    int panel = 0;
    TempProgram program;
    int selected = -1;  // the step whose fields are shown, from 0
    std::string path;   // the file it came from or went to
    bool filling = false;
};

Editor& State();
// A new program in the controller's unit: a step and a soak.
TempProgram NewProgram();
// Everything the window shows, from the program.
void FillAll();
// The check, the planned duration and the plot, after a change.
void Recheck();
// The run's commands, dimmed or not as the run stands.
void UpdateCommands();

}  // namespace progedit
