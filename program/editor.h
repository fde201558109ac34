// The program editor window (panel PROGRAM of program.uir), opened from the
// main window's Program menu: a table of steps with add, remove and move, the
// selected step's fields, checked as they are typed, the planned setpoint
// over time with the program's duration, Open and Save through the desktop's
// file dialogs, and the run's commands (Run, Pause/Resume, Skip Step, Abort).
// Also the alarm settings dialog (panel ALARMS), and the program files'
// reading and writing.
//
// Threads: UI thread only.
#pragma once

#include "program/program.h"

#include <string>

void OpenProgramEditor();
// The program the editor holds (tests, screenshots).
const TempProgram& EditedProgram();
void SetEditedProgram(const TempProgram& program);
int ProgramEditorPanel();

// Reads a program file: 0, or negative with the message naming the file and
// the line or field. The program is changed only on success.
int ReadProgramFile(const std::string& path, TempProgram& program, std::string* message);
// Writes it whole or not at all (a temporary file renamed over the old).
int WriteProgramFile(const std::string& path, const TempProgram& program, std::string* message);

void OpenAlarmSettings();
int AlarmSettingsPanel();

int ProgramNameCB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ProgramUnitCB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ProgramStandbyCB(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int ProgramStepsCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int ProgramAddCB(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int ProgramRemoveCB(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int ProgramUpCB(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int ProgramDownCB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ProgramFieldCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int ProgramNewCB(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int ProgramOpenCB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ProgramSaveCB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ProgramRunCB(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int ProgramPauseCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int ProgramSkipCB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ProgramAbortCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int ProgramCloseCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int ProgramTimerCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int AlarmsOkCB(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int AlarmsCancelCB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
void MenuProgramEditor(int menuBar, int menuItem, void* callbackData, int panel);
void MenuAlarms(int menuBar, int menuItem, void* callbackData, int panel);
