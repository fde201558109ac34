// The main window's busy, stop and go looks: caption, caption colour and
// shortcut key of MAIN_GO and the dimming of the operator controls. They only
// set attributes of mainPanel and keep no state. UI thread.
#pragma once

void SetBusyAppearance();
void SetStopAppearance();
void SetGoAppearance();
