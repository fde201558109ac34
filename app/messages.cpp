/*
 * Brings notices to the operator and runs the status overlay and the About box. The overlay reuses
 * the one panel loaded at start-up and only fills, shows and hides it. The About box is loaded
 * anew for each showing; its handle stays in aboutPanel until OkAbout discards the panel.
 */
#include "app/messages.h"

#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <cstring>
#include <string>

int aboutPanel = 0;

namespace {

// Characters of a UTF-8 text (continuation bytes do not count).
int CharacterCount(std::string_view text)
{
    int count = 0;
    for (const char c : text) {
        // A continuation byte has 10 as its top two bits. The degree sign, bytes C2 B0, counts
        // once: C2 masks to C0 and is counted, B0 masks to 80 and is not.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

constexpr int kAboutWidth = 380;
constexpr int kAboutHeight = 240;

}  // namespace

void NotifyUser(std::string_view title, std::string_view text, uint8_t log, int kind)
{
    CVI_Beep();
    // Logged before the popup, which is modal, so the history line does not wait for the
    // operator's answer.
    if (log != 0)
        SendStat(kind, text, 0, 0);
    MessagePopup(title, text);
}

void ShowStatusOverlay(std::string_view text)
{
    // Ten units for each character: a text of 20 characters makes the overlay 200 wide.
    const int width = 10 * CharacterCount(text);
    SetPanelAttribute(statusPanel, ATTR_WIDTH, width);
    SetPanelAttribute(statusPanel, ATTR_TOP, VAL_AUTO_CENTER);
    SetPanelAttribute(statusPanel, ATTR_LEFT, VAL_AUTO_CENTER);
    SetCtrlVal(statusPanel, STATUS_TEXT, text);
    CenterCtrl(statusPanel, STATUS_TEXT, 0, 0, 75, width);
    SetCtrlAttribute(statusPanel, STATUS_TEXT, ATTR_TOP, 25);
    DisplayPanel(statusPanel);
}

void HideStatusOverlay() { HidePanel(statusPanel); }

void ShowAboutBox()
{
    const int panel = LoadPanel(0, "launchexe.uir", ABOUT);
    if (panel <= 0) {
        NotifyUser("About", "Version Information not Available!", 1, HIST_WARN);
        return;
    }
    aboutPanel = panel;

    // The length is bounded by the field's size, since a type that fills all eight bytes leaves no
    // room for a terminator.
    const std::string controller =
        std::string("Controller type 6200 (") +
        std::string(programState.controllerType,
                    strnlen(programState.controllerType, sizeof programState.controllerType)) +
        ")";
    const std::string version = std::string("Software version ") + versionText;
    struct AboutLine {
        int control;
        std::string_view text;
        int top;
    };
    // The rows only view their texts, so controller and version must stay named locals that
    // outlive the loop.
    const AboutLine lines[] = {
        {ABOUT_NOTICE, "Free software under the GNU GPL, version 3 or later.", 70},
        {ABOUT_PRODUCT, "VIRIRAVIZU\xC2\xAE RX7300 Hot/Cold Block Programmer", 100},
        {ABOUT_CONTROLLER, controller, 130},
        {ABOUT_VERSION, version, 160},
        {ABOUT_CREDITS, "Built with Qt 6 and QCustomPlot.", 190},
    };
    for (const AboutLine& line : lines) {
        SetCtrlVal(panel, line.control, line.text);
        CenterCtrl(panel, line.control, 0, 0, kAboutHeight, kAboutWidth);
        // Replaces the vertical position CenterCtrl gave, so the lines stay centred across and sit
        // 30 apart, from 70 to 190.
        SetCtrlAttribute(panel, line.control, ATTR_TOP, line.top);
    }
    SetCtrlAttribute(panel, ABOUT_HIDDEN, ATTR_VISIBLE, 0);
    InstallPopup(panel);
}

void MenuAbout(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    ShowAboutBox();
}

int VersionCB(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
              int /*eventData2*/)
{
    if (event == EVENT_COMMIT)
        ShowAboutBox();
    return 0;
}

int OkAbout(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
            int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panel);
    // Closing a panel other than the latest About box leaves the recorded handle alone.
    if (panel == aboutPanel)
        aboutPanel = 0;
    return 0;
}
