// Main-window display costs on the real main panel (offscreen): a plotting
// tick of the main timer with a full screen of points, the time-axis rebuild
// of each time base, and the unit presentation that every reading applies.
#include "app/launchexe.h"
#include "app/state.h"
#include "display/chart.h"
#include "display/unit.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "ui/launchexe.h"

#include "bench/bench_app.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

int panel = 0;

void TickToNextPoint()
{
    do {
        blinkPhase = blinkPhase == 0 ? 1 : 0;
        ChartTimerTick();
    } while (plotDivider != 2);
}

// Fills the screen of the time base, then measures one plotted point each
// iteration (two timer ticks: the second one plots). Counters are held below
// the wrap so that no iteration rebuilds the axis.
void PrepareFullScreen(uint16_t chartTime, int pointsPerScreen)
{
    ResetProgramState();
    mainPanel = panel;
    programState.chartTime = chartTime;
    ApplyChartTime();
    programState.chartLower = 0.0f;
    programState.chartUpper = 100.0f;
    programState.monitorState = 2;
    for (int i = 0; i < pointsPerScreen; ++i) {
        programState.processValue = static_cast<float>(20 + i % 50);
        programState.setValue = 50.0f;
        TickToNextPoint();
    }
    // The first paint of the shown window is not part of a tick.
    for (int i = 0; i < 20; ++i)
        ProcessSystemEvents();
}

void BM_PlottingTick(benchmark::State& state)
{
    const auto chartTime = static_cast<uint16_t>(state.range(0));
    const int perScreen = chartTime == 1 ? 61 : chartTime == 10 ? 601 : 3601;
    PrepareFullScreen(chartTime, perScreen);
    int i = 0;
    for (auto _ : state) {
        programState.processValue = static_cast<float>(20 + ++i % 50);
        programState.elapsedTicks = 1;
        programState.axisLabelCounter = 0;
        TickToNextPoint();
        if (state.range(1) != 0)
            ProcessSystemEvents();  // includes the repaint of a shown window
    }
    int points = 0;
    GetCtrlAttribute(panel, MAIN_CHART, ATTR_NUM_POINTS, points);
    state.counters["points_held"] = points;
}
BENCHMARK(BM_PlottingTick)
    ->ArgNames({"chartTime", "paint"})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_RebuildTimeAxis(benchmark::State& state)
{
    ResetProgramState();
    mainPanel = panel;
    programState.chartTime = static_cast<uint16_t>(state.range(0));
    ApplyChartTime();
    for (auto _ : state)
        RebuildTimeAxis();
    int labels = 0;
    GetNumAxisItems(panel, MAIN_CHART, VAL_XAXIS, labels);
    state.counters["labels"] = labels;
}
BENCHMARK(BM_RebuildTimeAxis)
    ->ArgName("chartTime")
    ->Arg(1)
    ->Arg(10)
    ->Arg(60)
    ->Unit(benchmark::kMicrosecond);

void BM_TimeAxisLabels(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeAxisLabels(static_cast<uint16_t>(state.range(0))));
}
BENCHMARK(BM_TimeAxisLabels)
    ->ArgName("chartTime")
    ->Arg(1)
    ->Arg(10)
    ->Arg(60)
    ->Unit(benchmark::kMicrosecond);

void BM_ApplyTemperatureUnit(benchmark::State& state)
{
    ResetProgramState();
    mainPanel = panel;
    programState.setValue = 25.0f;
    programState.processValue = 23.4f;
    uint8_t celsius = 1;
    for (auto _ : state) {
        ApplyTemperatureUnit(celsius);
        if (state.range(0) != 0)
            celsius = celsius != 0 ? 0 : 1;
    }
}
BENCHMARK(BM_ApplyTemperatureUnit)
    ->ArgName("alternate")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!StartBenchApp(argc, argv))
        return 1;
    panel = LoadPanel(0, "launchexe.uir", MAIN);
    if (panel <= 0) {
        std::fprintf(stderr, "main panel: %s\n", GetLastPanelLoadError().c_str());
        return 1;
    }
    DisplayPanel(panel);
    benchmark::RunSpecifiedBenchmarks();
    DiscardPanel(panel);
    StopBenchApp();
    return 0;
}
