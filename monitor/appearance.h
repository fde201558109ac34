// The main window's busy, stop and go looks. UI thread.
#pragma once

void SetBusyAppearance();
void SetStopAppearance();
void SetGoAppearance();
