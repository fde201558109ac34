// Costs of the program's steady background work: the banner's idle event
// (every 25 ms), a main-timer tick outside a run (every 0.5 s), and loading
// the main window's panel (once at start-up).
#include "app/launchexe.h"
#include "app/state.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "ui/launchexe.h"

#include "bench/bench_app.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

void BM_BannerIdleEvent(benchmark::State& state)
{
    ResetLaunchState();
    mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
    bannerPanel = NewPanel(mainPanel, "", 0, 0, 25, 850);
    bannerText =
        NewCtrl(bannerPanel, CTRL_TEXT_MSG, "VIRIRAVIZU RX7300 Programmer  Version 1.04", 5, 50);
    bannerTextWidth = 700;
    for (auto _ : state)
        MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);
    DiscardPanel(mainPanel);
    ProcessSystemEvents();
}
BENCHMARK(BM_BannerIdleEvent);

void BM_TimerTickIdle(benchmark::State& state)
{
    ResetProgramState();
    mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
    introPanel = 0;
    blinkFlags = BLINK_GO;  // the GO button blinks until the controller is read
    for (auto _ : state)
        AppTimer(mainPanel, MAIN_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    DiscardPanel(mainPanel);
    ProcessSystemEvents();
}
BENCHMARK(BM_TimerTickIdle);

void BM_LoadMainPanel(benchmark::State& state)
{
    for (auto _ : state) {
        const int h = LoadPanel(0, "launchexe.uir", MAIN);
        benchmark::DoNotOptimize(h);
        DiscardPanel(h);
        FreeDiscardedPanelsForTest();
    }
}
BENCHMARK(BM_LoadMainPanel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!StartBenchApp(argc, argv))
        return 1;
    if (LoadPanel(0, "launchexe.uir", MAIN) < 0) {
        std::fprintf(stderr, "main panel: %s\n", GetLastPanelLoadError().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    StopBenchApp();
    return 0;
}
