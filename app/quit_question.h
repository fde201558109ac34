// The question a quit by the operator asks while a run goes: the Quit
// button, File > Quit and the main window's close box end the run, and the
// block is then left at its set value with nothing watching it. A quit
// from outside (SIGTERM, SIGHUP, SIGINT, the session manager's order at
// logout) and the display going away never ask: nobody may be there to
// answer.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* QUIT_QUESTION_TITLE = "Quit during a run";

// True when the quit may go on: no run goes, or the operator chose Quit.
// Cancel (or Escape, or the question's close box) leaves the run going.
bool OperatorQuitConfirmed();
// The question, naming the set value the block stays at (NaN: not known)
// in its unit (1 Celsius, 0 Fahrenheit), with one decimal or none.
std::string QuitDuringRunText(float setValue, uint8_t celsius, int32_t oneDecimal);
