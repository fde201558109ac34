// The PROGram: commands of remote control: a temperature program loaded by
// its bare name from the programs folder (never a path: nothing outside
// that folder is read), run, paused, continued and aborted through the
// program window's own functions (program/run.h), and what a client or a
// scraper may ask of it. One program is loaded for all clients, as an
// instrument has one selected program; the program editor keeps its own.
//
// Threads: UI thread only.
#pragma once

#include "remote/session.h"

#include <string>

// A setting command of the PROGram: tree, for a client that may change
// things (RemoteMayChange): 0 done, -1 later (the controller was talked to
// just now), 1 when it has put its own error in the client's queue, or the
// error to put there.
int RunRemoteProgramCommand(RemoteClient& client, const ScpiCommand& cmd);
// A query of the PROGram: tree; its reply appended to out.
void AnswerRemoteProgramQuery(const ScpiCommand& cmd, std::string& out);

// Remote control stopped (the quit, new settings): nothing stays loaded.
void ForgetRemoteProgram();

// PROG:ABOR, and *RST's part: a program under way is aborted as the
// program window's Abort does (the block stays at the setpoint it has),
// after the client's history line. Nothing when none is under way.
void AbortProgramForClient(RemoteClient& client);

// A program is under way (running or paused), from its Run to its end.
bool ProgramUnderWay();
// Its step, from 1; 0 when none is under way.
int ProgramStepNow();
