#include "settings/maintenance.h"

#include "app/registry_settings.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/registry.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <sodium.h>

#include <string>

namespace {

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes the typed text however the caller leaves the function.
class WipedText {
public:
    WipedText() = default;
    ~WipedText() { sodium_memzero(text.data(), text.size()); }
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    std::string text;
};

}  // namespace

namespace {

// The stored hash; false when there is none that could match anything.
bool ProvisionedHash(std::string& hash)
{
    if (RegReadString(REGISTRY_ROOT, MAINTENANCE_KEY, PASSWORD_HASH_VALUE, hash) < 0)
        return false;
    // An empty or overlong value is no hash: nothing is provisioned.
    return !hash.empty() && hash.size() < crypto_pwhash_STRBYTES;
}

}  // namespace

bool MaintenancePasswordProvisioned()
{
    std::string hash;
    return ProvisionedHash(hash);
}

bool MaintenancePasswordMatches(std::string_view typed)
{
    if (!SodiumReady())
        return false;
    std::string hash;
    if (!ProvisionedHash(hash))
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0;
}

void MenuEnableDebug(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    passPanel = LoadPanel(0, "launchexe.uir", PASS);
    if (passPanel < 0)
        return;
    PasswordCtrl_ConvertFromString(passPanel, PASS_PASSWORD);
    PasswordCtrl_SetAttribute(passPanel, PASS_PASSWORD, ATTR_PASSWORD_MAX_LENGTH,
                              MAINTENANCE_PASSWORD_LENGTH);
    // Without a password no typing can unlock: the dialog says so, and who
    // can change that, instead of leaving the operator to guess.
    SetCtrlVal(passPanel, PASS_NOTE,
               MaintenancePasswordProvisioned()
                   ? "Six lower-case letters. Enter or OK unlocks."
                   : "No maintenance password is set on this computer.\n"
                     "An administrator sets one with rx7300-set-password.");
    InstallPopup(passPanel);
}

int PassOkCB(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
             int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    WipedText typed;
    PasswordCtrl_GetAttribute(panel, PASS_PASSWORD, ATTR_PASSWORD_VAL, typed.text);
    const std::string_view candidate =
        std::string_view(typed.text).substr(0, MAINTENANCE_PASSWORD_LENGTH);
    // A wrong attempt changes nothing and says nothing; the operator may try
    // again or cancel.
    if (!MaintenancePasswordMatches(candidate))
        return 0;

    // The entry is dimmed once access is granted, so the dialog is not
    // offered again in this run.
    int bar = 0;
    if (GetPanelAttribute(mainPanel, ATTR_PANEL_MENU_BAR, bar) >= 0 && bar > 0)
        menuBar = bar;
    SetMenuBarAttribute(menuBar, MAINMENU_MAINTENANCE, ATTR_DIMMED, 1);
    SetCtrlAttribute(histPanel, HIST_DEBUG, ATTR_DIMMED, 0);
    DiscardPanel(panel);
    if (passPanel == panel)
        passPanel = 0;
    return 0;
}

int PassCancelCB(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                 int /*eventData2*/)
{
    if (event == EVENT_COMMIT) {
        DiscardPanel(panel);
        if (passPanel == panel)
            passPanel = 0;
    }
    return 0;
}

void DisplayHelpTopics(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    SystemHelp(HELP_FILE, HELP_CONTENTS, 0, "");
}

int CentralHelp(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    std::string name;
    GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
    if (name == "MSPPANEL")
        SystemHelp(HELP_FILE, HELP_CONTEXT, 5, "");
    return 0;
}

void MenuViewHistory(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    ShowHistoryPanel();
}

int BrowseCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
             int /*eventData1*/, int /*eventData2*/)
{
    return 0;
}

int ClrBrowseCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
                int /*eventData1*/, int /*eventData2*/)
{
    return 0;
}

int HistoryButtonCB(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                    int /*eventData1*/, int /*eventData2*/)
{
    if (event == EVENT_COMMIT)
        ShowHistoryPanel();
    return 0;
}
