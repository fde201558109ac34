// The main window's busy, stop and go looks: caption, caption colour and
// shortcut key of MAIN_GO and the dimming of the operator controls. They only
// set attributes of mainPanel; the one thing kept is whether the gauges show
// stale values. UI thread.
#pragma once

void SetBusyAppearance();
void SetStopAppearance();
void SetGoAppearance();
// The gauges dimmed while the values they show are stale (the last reading
// failed), whatever look the window has; the go look enables them only
// when they are not.
void SetGaugesStale(bool stale);
