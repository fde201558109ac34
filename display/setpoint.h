// Setpoint entry on the main window: knob, setpoint field, fine-tune
// buttons, presets. They change setValue and the setpoint controls only; the
// value goes to the controller with the next GO. UI thread.
#pragma once

int ChangeKnob(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int UpArrowFineTune(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int DnArrowFineTune(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int Presets(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
