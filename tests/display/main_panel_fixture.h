// A freshly loaded main window (and the program state at its load values)
// for every test, and a recorder of the popups the code raises.
#pragma once

#include "app/state.h"
#include "display/chart.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "ui/launchexe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct SeenPopup {
    std::string title;
    std::string message;
};

inline std::vector<SeenPopup>& SeenPopups()
{
    static std::vector<SeenPopup> popups;
    return popups;
}

inline int RecordPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    SeenPopups().push_back({std::string(title), std::string(message)});
    return VAL_GENERIC_POPUP_BTN1;
}

class MainPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        panel = LoadPanel(0, "launchexe.uir", MAIN);
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
        mainPanel = panel;
        introPanel = 0;
        SeenPopups().clear();
        SetPopupHook(RecordPopup);
        // Leaves no chart request of an earlier test behind.
        ChartTimerTick();
    }

    void TearDown() override
    {
        SetPopupHook(nullptr);
        if (panel > 0)
            DiscardPanel(panel);
        ResetProgramState();
    }

    // One tick of the main timer after the intro, as AppTimer makes it.
    static void Tick()
    {
        blinkPhase = blinkPhase == 0 ? 1 : 0;
        ChartTimerTick();
    }

    // Ticks until one more point has been plotted (monitorState 2).
    static void PlotOnePoint()
    {
        do {
            Tick();
        } while (plotDivider != 2);
    }

    int IntAttr(int control, int attribute) const
    {
        int value = -12345;
        GetCtrlAttribute(panel, control, attribute, value);
        return value;
    }

    double DoubleAttr(int control, int attribute) const
    {
        double value = -12345.0;
        GetCtrlAttribute(panel, control, attribute, value);
        return value;
    }

    std::string TextAttr(int control, int attribute) const
    {
        std::string value = "<unset>";
        GetCtrlAttribute(panel, control, attribute, value);
        return value;
    }

    float FloatVal(int control) const
    {
        float value = -12345.0f;
        GetCtrlVal(panel, control, value);
        return value;
    }

    int NumPoints() const { return IntAttr(MAIN_CHART, ATTR_NUM_POINTS); }

    int NumLabels() const
    {
        int count = -1;
        GetNumAxisItems(panel, MAIN_CHART, VAL_XAXIS, count);
        return count;
    }

    int panel = 0;
};
