// What the remote-control session shares between its connection handling
// (session.cpp) and its commands (commands.cpp). UI thread only.
#pragma once

#include "remote/client.h"
#include "remote/scpi.h"

#include <deque>
#include <string>

struct RemoteClient {
    int connection = 0;
    std::string peer;  // "127.0.0.1:50214"
    ScpiClientState status;
    ScpiLineBuffer lines{SCPI_MAX_LINE};
    // Commands parsed and not yet run, in order. A command with id SCPI_NONE
    // ends a line (its error, when set, is the line's own: -363).
    std::deque<ScpiCommand> waiting;
    // The replies of the line being run, joined by ";".
    std::string reply;
    bool replyStarted = false;
    // The password was given (SYSTem:PASSword:CENable).
    bool enabled = false;
    // A password check is under way; nothing more is run for the client
    // until it ends.
    bool verifying = false;
};

// What RunRemoteCommand asks of its caller.
enum { REMOTE_DONE = 0, REMOTE_LATER = 1 };

// Runs one command for the client: its reply, for a query, is appended to
// reply (without separator); errors go to the client's queue. REMOTE_LATER
// when it cannot run yet (the controller was talked to just now, a password
// check is busy): the caller keeps it and tries again.
int RunRemoteCommand(RemoteClient& client, const ScpiCommand& cmd, std::string& reply);

// ---- the session's side, for the commands ----
int RemoteMode();
// Whether the client may change things now, taking control for it when
// nobody holds it: 0, or the error to give (-203, -221).
int RemoteMayChange(RemoteClient& client);
void RemoteReleaseControl(RemoteClient& client);
void RemoteLockPanel(RemoteClient& client, bool locked);
bool RemotePanelLocked();
bool RemotePasswordSet();
// Controller exchanges on the UI thread are paced, so that a flood of
// setting commands never keeps the window from its operator's input.
bool RemoteExchangeAllowedNow();
void RemoteExchangeMade();
// Starts checking the password off the UI thread; false when another check
// is still running (try later).
bool RemoteStartPasswordCheck(RemoteClient& client, const std::string& typed);
// A history line "Remote client <peer>: <text>".
void RemoteLog(const RemoteClient& client, const std::string& text, int kind);
