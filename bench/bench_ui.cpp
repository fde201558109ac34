// Costs of the UI run-time on the paths the program takes often: loading a
// panel file (the About box loads its panel each time it opens), setting a
// value, and plotting into a strip chart that holds a full hour's screen.
#include "platform/userint.h"
#include "platform/userint_testing.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* kPanelFile = R"({ "panels": [ { "number": 1, "constant": "BENCH", "title": "Bench",
  "top": 0, "left": 0, "height": 400, "width": 600, "controls": [
  { "id": 2, "constant": "BENCH_OK", "kind": "command", "top": 10, "left": 10, "width": 80, "height": 30, "label": "OK" },
  { "id": 3, "constant": "BENCH_NUM", "kind": "numeric", "top": 50, "left": 10, "width": 100, "height": 26,
    "dataType": "float", "min": -10, "max": 125, "precision": 1, "mode": "indicator" },
  { "id": 4, "constant": "BENCH_TEXT", "kind": "text", "top": 90, "left": 10, "label": "Software version 1.04" },
  { "id": 5, "constant": "BENCH_RING", "kind": "ring", "top": 120, "left": 10, "width": 100, "height": 24,
    "items": [ {"label": "one", "value": 1}, {"label": "two", "value": 2} ] },
  { "id": 6, "constant": "BENCH_CHART", "kind": "stripchart", "top": 150, "left": 10, "width": 580, "height": 240,
    "traces": [ {"name": "PV", "color": "#FF5050"}, {"name": "SV", "color": "#5050FF"} ],
    "pointsPerScreen": 3601, "xDivisions": 6, "yMin": -10, "yMax": 125 } ] } ] })";

std::string panelPath()
{
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / "rx7300-bench-ui.uir";
        std::ofstream(p) << kPanelFile;
        return p.string();
    }();
    return path;
}

void BM_LoadPanel(benchmark::State& state)
{
    const std::string file = panelPath();
    for (auto _ : state) {
        const int p = LoadPanel(0, file, 1);
        benchmark::DoNotOptimize(p);
        DiscardPanel(p);
        FreeDiscardedPanelsForTest();
    }
}
BENCHMARK(BM_LoadPanel);

void BM_SetCtrlVal(benchmark::State& state)
{
    const int p = LoadPanel(0, panelPath(), 1);
    float v = 0.0f;
    for (auto _ : state) {
        SetCtrlVal(p, 3, v);
        v += 0.1f;
    }
    DiscardPanel(p);
    ProcessSystemEvents();
}
BENCHMARK(BM_SetCtrlVal);

// One point per trace into a chart that already holds a full screen of 3601
// points, so each call also drops the oldest point; drawing included.
void BM_PlotFullScreen(benchmark::State& state)
{
    const int p = LoadPanel(0, panelPath(), 1);
    DisplayPanel(p);
    std::array<float, 2> v{20.0f, 25.0f};
    for (int i = 0; i < 3601; ++i)
        PlotStripChart(p, 6, v);
    ProcessSystemEvents();
    for (auto _ : state) {
        v[0] += 0.01f;
        PlotStripChart(p, 6, v);
        ProcessSystemEvents();
    }
    DiscardPanel(p);
    ProcessSystemEvents();
}
BENCHMARK(BM_PlotFullScreen);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (InitRunTime(argc, argv) == 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseRunTime();
    return 0;
}
