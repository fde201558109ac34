// The program's place in its desktop session: an end asked for from outside
// (SIGTERM, SIGHUP, SIGINT, the session manager), the display going away
// under it, and one instance per working folder.
//
// Threads: every function here is called on the UI thread, at start-up or
// at quit; the functions they are given are called on the UI thread too.
#pragma once

#include <string_view>

using QuitRequestPtr = void (*)();
// From now on SIGTERM, SIGHUP and SIGINT, and the session manager's order to
// end, ask for `quit`. It is called from the event loop, never inside the
// signal handler, at the first moment when the event loop is at its top: no
// callback is in the middle of a wait, a serial read or a popup. To get
// there soon, every serial wait ends at once (RS232_ERR_CANCELLED) and every
// popup, open or still to come, is answered as its close box would (nobody
// may be there to read it; its text goes to standard error). A second
// signal ends the program at once, by that signal. Returns 0, or negative
// when the signals cannot be caught.
int InstallQuitRequest(QuitRequestPtr quit);

using SessionEndSavePtr = void (*)();
// `save` runs when the display goes away under the program (the X server
// ends with the session): Qt then ends the process at once, with no event
// loop left to quit from. It runs on the UI thread from inside Qt's event
// processing, so it must not wait for events or for the UI thread; popups
// are written to standard error. The process then ends with status 1, as Qt
// would have ended it. nullptr removes it (once the quit has saved).
void SetSessionEndSave(SessionEndSavePtr save);

// Takes an exclusive lock on the file at `path` (made when missing) for the
// life of the process, and writes our process id into it. Returns 0 when
// locked; 1 when another process holds it (otherPid its process id as it
// wrote it, 0 when unknown); negative when no lock can be had here (a
// read-only folder, a file system without locks). The lock goes with the
// process however it ends, so a killed instance never leaves a stale one.
int LockInstanceFile(std::string_view path, long& otherPid);
