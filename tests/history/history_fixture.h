// The history panel loaded as start-up loads it, with the module's state at
// program-load values, and helpers that read the list and the LEDs back.
#pragma once

#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "ui/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace histtest {

inline std::vector<std::string> ListLabels()
{
    int count = 0;
    GetNumListItems(histPanel, HIST_LIST, count);
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
        std::string label;
        GetLabelFromIndex(histPanel, HIST_LIST, i, label);
        labels.push_back(label);
    }
    return labels;
}

inline int ListCount()
{
    int count = -1;
    GetNumListItems(histPanel, HIST_LIST, count);
    return count;
}

inline int CurrentIndex()
{
    int index = -2;
    GetCtrlIndex(histPanel, HIST_LIST, index);
    return index;
}

inline int Led(int control)
{
    int on = -1;
    GetCtrlVal(histPanel, control, on);
    return on;
}

// Done, info, error, warning.
inline std::vector<int> Leds()
{
    return {Led(HIST_DONE_LED), Led(HIST_INFO_LED), Led(HIST_ERR_LED), Led(HIST_WARN_LED)};
}

// The label of a line as SendStat builds it, without the date and time.
inline std::string WithoutStamp(const std::string& label)
{
    const size_t esc = label.find('\x1B');
    return esc == std::string::npos ? label : label.substr(esc);
}

// Appends n plain lines straight into the list, as a loaded file would.
inline void FillList(int n, const std::string& stem = "line ")
{
    for (int i = 0; i < n; ++i)
        InsertListItem(histPanel, HIST_LIST, -1, stem + std::to_string(i), 0);
    histCount = static_cast<uint32_t>(ListCount());
}

// The operator's answer to the erase's question: Erase.
inline int ConfirmErase(std::string_view /*title*/, std::string_view /*message*/,
                        std::string* /*response*/)
{
    return VAL_GENERIC_POPUP_BTN1;
}

class HistoryPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetHistoryState();
        histPanel = LoadPanel(0, "history.uir", HISTPANEL);
        ASSERT_GT(histPanel, 0) << GetLastPanelLoadError();
        for (int led : {HIST_DONE_LED, HIST_INFO_LED, HIST_ERR_LED, HIST_WARN_LED})
            SetCtrlVal(histPanel, led, 0);
    }
    void TearDown() override
    {
        SetPopupHook(nullptr);
        if (histPanel > 0)
            DiscardPanel(histPanel);
        histPanel = 0;
        ResetHistoryState();
    }
};

}  // namespace histtest
