// The remote-control dialog (remote.uir panel REMOTE), opened from the File
// menu: mode, address and port of remote control, its password, and the
// metrics endpoint. OK checks the rules, stores the settings and puts them
// in force at once; Cancel changes nothing.
#include "history/Histbuf.h"
#include "platform/net.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "remote/remote.h"
#include "ui/remote.h"

#include <sodium.h>

#include <string>

namespace {

// Handle of the open dialog, 0 while there is none. MenuRemoteControl sets it and Close resets it.
int remotePanel = 0;

// Wipes the typed password however the caller leaves.
struct TypedPassword {
    TypedPassword() = default;
    // sodium_memzero rather than memset: the compiler may drop a plain memset on memory that is
    // about to be freed.
    ~TypedPassword() { sodium_memzero(text.data(), text.size()); }
    // A copy would be a second plain text of the password in memory, so copying is ruled out.
    TypedPassword(const TypedPassword&) = delete;
    TypedPassword& operator=(const TypedPassword&) = delete;
    std::string text;
};

// Shows whether a password is stored, not its hash. The state line comes from RemoteStateText and
// not from s, so it need not agree with the fields above it.
void Fill(int panel, const RemoteSettings& s)
{
    SetCtrlVal(panel, REMOTE_MODE, s.mode);
    SetCtrlVal(panel, REMOTE_ADDRESS, s.address);
    SetCtrlVal(panel, REMOTE_PORT, s.port);
    SetCtrlVal(panel, REMOTE_METRICS, s.metrics);
    SetCtrlVal(panel, REMOTE_METRICS_ADDRESS, s.metricsAddress);
    SetCtrlVal(panel, REMOTE_METRICS_PORT, s.metricsPort);
    SetCtrlVal(panel, REMOTE_PASSWORD_NOTE,
               s.passwordHash.empty() ? "No password is set: clients need none."
                                      : "A password is set: clients give it with "
                                        "SYSTem:PASSword:CENable before changing anything.");
    SetCtrlVal(panel, REMOTE_STATE, RemoteStateText());
}

std::string Trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    // Blanks alone give an empty string; the test comes first because substr throws when it starts
    // at npos. " host\t" has first 1 and last 4, so 4 characters are kept.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Both OK and Cancel end here. Without the reset of remotePanel the menu item would do nothing
// from then on.
void Close(int panel)
{
    DiscardPanel(panel);
    if (remotePanel == panel)
        remotePanel = 0;
}

}  // namespace

void MenuRemoteControl(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    // One dialog at a time: with a second panel, remotePanel could name only one of them.
    if (remotePanel > 0)
        return;
    const int panel = LoadPanel(0, "remote.uir", REMOTE);
    if (panel < 0)
        return;
    remotePanel = panel;
    // The conversion must come before the length limit, which is an attribute of the password
    // control that the toolbox makes of this string control.
    PasswordCtrl_ConvertFromString(panel, REMOTE_PASSWORD);
    PasswordCtrl_SetAttribute(panel, REMOTE_PASSWORD, ATTR_PASSWORD_MAX_LENGTH,
                              static_cast<int>(REMOTE_PASSWORD_MAX));
    Fill(panel, LoadRemoteSettings());
    InstallPopup(panel);
}

// Works on a copy of the stored settings: the fields are read into it, the password is settled,
// the whole is checked, stored, noted in the history and only then applied. A refusal on the way
// returns with the dialog still open, so the operator can correct the entry.
int RemoteOkCB(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    // The stored settings, not those in force: a start-up that fell back to
    // read-only must not store that as the operator's choice.
    RemoteSettings s = LoadRemoteSettings();
    GetCtrlVal(panel, REMOTE_MODE, s.mode);
    GetCtrlVal(panel, REMOTE_ADDRESS, s.address);
    s.address = Trimmed(s.address);
    GetCtrlVal(panel, REMOTE_PORT, s.port);
    GetCtrlVal(panel, REMOTE_METRICS, s.metrics);
    GetCtrlVal(panel, REMOTE_METRICS_ADDRESS, s.metricsAddress);
    s.metricsAddress = Trimmed(s.metricsAddress);
    GetCtrlVal(panel, REMOTE_METRICS_PORT, s.metricsPort);
    int clear = 0;
    GetCtrlVal(panel, REMOTE_CLEAR_PASSWORD, clear);
    TypedPassword typed;
    PasswordCtrl_GetAttribute(panel, REMOTE_PASSWORD, ATTR_PASSWORD_VAL, typed.text);

    bool passwordChanged = false;
    // The clear box wins over a typed password. With neither, the hash loaded into s stays, so OK
    // on an untouched password field keeps the old password.
    if (clear != 0) {
        passwordChanged = !s.passwordHash.empty();
        s.passwordHash.clear();
    } else if (!typed.text.empty()) {
        if (!RemotePasswordAcceptable(typed.text)) {
            MessagePopup("Remote Control",
                         "The password must be 4 to 64 characters: letters, digits, blanks or "
                         "punctuation.");
            return 0;
        }
        s.passwordHash = HashRemotePassword(typed.text);
        // An empty hash means "no password" elsewhere in this dialog, so storing a failed one
        // would remove the protection instead of changing it.
        if (s.passwordHash.empty()) {
            MessagePopup("Remote Control",
                         "The password could not be hashed; nothing was changed.");
            return 0;
        }
        passwordChanged = true;
    }
    // Checked after the password step, so the rules see the settings exactly as they would be
    // stored, new or cleared hash included.
    if (const std::string problem = RemoteSettingsProblem(s); !problem.empty()) {
        MessagePopup("Remote Control", problem);
        return 0;
    }
    // Stored before being applied: when storing fails, remote control goes on with the settings it
    // had.
    if (SaveRemoteSettings(s) < 0) {
        MessagePopup("Remote Control", "The settings could not be stored; nothing was changed.");
        return 0;
    }
    SendStat(HIST_INFO, "Global remote control change to: " + RemoteModeText(s), 0, 0);
    SendStat(HIST_INFO,
             "Global metrics change to: " +
                 (s.metrics != 0 ? "on " + s.metricsAddress + ":" + std::to_string(s.metricsPort)
                                 : std::string("off")),
             0, 0);
    // passwordChanged stays false when the box is ticked but no password was stored, so the
    // history does not report a removal that did not happen.
    if (passwordChanged)
        SendStat(HIST_INFO,
                 s.passwordHash.empty() ? "Global remote control password removed"
                                        : "Global remote control password set",
                 0, 0);
    // A failure here does not undo the store. The dialog stays open, and a further OK stores and
    // applies again, for instance with another port.
    const int status = ApplyRemoteSettings(s);
    if (status < 0) {
        // The settings are stored; what failed is said in the history too.
        SetCtrlVal(panel, REMOTE_STATE, RemoteStateText());
        MessagePopup("Remote Control",
                     std::string("Could not listen: ") + GetNetErrorString(status));
        return 0;
    }
    Close(panel);
    return 0;
}

int RemoteDialogPanel() { return remotePanel; }

int RemoteCancelCB(int panel, int /*control*/, int event, void* /*callbackData*/,
                   int /*eventData1*/, int /*eventData2*/)
{
    // Nothing needs undoing: the fields reach the settings only through RemoteOkCB.
    if (event == EVENT_COMMIT)
        Close(panel);
    return 0;
}
