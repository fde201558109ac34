// The history viewer panel: show and hide, erase, search, LED blinking and
// the arrow keys of the list.
#include "history/Histbuf.h"
#include "history/history_list.h"

#include "app/state.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/history.h"

std::string histSearchText;
uint32_t histSearchPos = 0;

namespace {

constexpr int kSearchTextLength = 25;

// Blink bit and LED, in the order the timer visits them.
struct BlinkLed {
    int bit;
    int led;
};
constexpr BlinkLed kBlinkOrder[] = {
    {HIST_DONE, HIST_DONE_LED},
    {HIST_ERR, HIST_ERR_LED},
    {HIST_INFO, HIST_INFO_LED},
    {HIST_WARN, HIST_WARN_LED},
};

// The list is the whole history: hist.dat is written from it at quit, so
// an erase by a slip of the mouse could not be undone. Enter and Escape
// keep the history; only the Erase button erases.
bool EraseConfirmed()
{
    const std::string lines =
        histCount == 1 ? std::string("the 1 line") : "all " + std::to_string(histCount) + " lines";
    const int button = GenericMessagePopup(
        "Erase History",
        "Erase " + lines +
            " of the history?\n\nThey cannot be brought back: when the program ends, the "
            "history file is written without them.",
        "&Erase", "&Cancel", "", nullptr, 0, 0, VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_BTN2,
        VAL_GENERIC_POPUP_BTN2);
    return button == VAL_GENERIC_POPUP_BTN1;
}

}  // namespace

int ShowHistoryPanel() { return DisplayPanel(histPanel); }

void DisableHistTimer() { SetCtrlAttribute(histPanel, HIST_TIMER, ATTR_ENABLED, 0); }

int HideHistory(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                int /*eventData2*/)
{
    if (event == EVENT_COMMIT)
        HidePanel(panel);
    return 0;
}

int EraseHistory(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                 int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_COMMIT || !EraseConfirmed())
        return 0;
    ClearListCtrl(histPanel, HIST_LIST);
    histCount = 0;
    SendStat(HIST_WARN, "History viewer events were erased!", 0, 0);
    SetCtrlVal(histPanel, HIST_DONE_LED, 0);
    SetCtrlVal(histPanel, HIST_INFO_LED, 0);
    SetCtrlVal(histPanel, HIST_ERR_LED, 0);
    SetCtrlVal(histPanel, HIST_WARN_LED, 0);
    return 0;
}

int FindInHistory(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                  int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    int current = -1;
    GetCtrlIndex(histPanel, HIST_LIST, current);
    if (current < 0)
        return 0;

    std::string wanted;
    const int button = GenericMessagePopup(
        "Search History", "Search for:", "Search", "Forget it", "", &wanted, kSearchTextLength, 0,
        VAL_GENERIC_POPUP_INPUT_STRING, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2);
    if (button != VAL_GENERIC_POPUP_BTN1)
        return 0;
    if (wanted.size() > static_cast<size_t>(kSearchTextLength))
        wanted.resize(kSearchTextLength);

    bool reachedEnd = false;
    {
        if (wanted != histSearchText)
            histSearchPos = 0;
        histSearchText = wanted;
        std::string label;
        while (histSearchPos < histCount) {
            label.clear();
            GetLabelFromIndex(histPanel, HIST_LIST, static_cast<int>(histSearchPos), label);
            if (label.size() > static_cast<size_t>(HIST_MAX_LINE))
                label.resize(HIST_MAX_LINE);
            const bool found = FindPattern(label, 0, -1, wanted, 0, 0) >= 0;
            if (found)
                SetCtrlIndex(histPanel, HIST_LIST, static_cast<int>(histSearchPos));
            ++histSearchPos;
            if (found)
                break;
        }
        if (histSearchPos >= histCount) {
            histSearchPos = 0;
            reachedEnd = true;
        }
    }
    if (reachedEnd)
        MessagePopup("Serach Info...", "Nothing from here to the end of the viewer.");
    return 0;
}

int StatusCenterTimer(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                      int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    uint16_t bits = 0;
    {
        bits = BLINK_REG;
    }
    for (const BlinkLed& entry : kBlinkOrder) {
        if ((bits & (1u << entry.bit)) == 0)
            continue;
        int on = 0;
        GetCtrlVal(histPanel, entry.led, on);
        SetCtrlVal(histPanel, entry.led, on == 0 ? 1 : 0);
    }
    return 0;
}

int MsgBoxEvents(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int eventData1,
                 int /*eventData2*/)
{
    if (event != EVENT_KEYPRESS)
        return 0;
    // The whole key code is compared: with Shift or Ctrl it is another key.
    if (eventData1 != VAL_DOWN_ARROW_VKEY && eventData1 != VAL_UP_ARROW_VKEY)
        return 0;
    int current = -1;
    GetCtrlIndex(histPanel, HIST_LIST, current);
    if (eventData1 == VAL_DOWN_ARROW_VKEY) {
        if (static_cast<int64_t>(current) < static_cast<int64_t>(histCount) - 1)
            SetCtrlIndex(histPanel, HIST_LIST, current + 1);
    } else if (current > 0) {
        SetCtrlIndex(histPanel, HIST_LIST, current - 1);
    }
    return 0;
}
