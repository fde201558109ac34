// Costs of the event history: one SendStat into a full list, loading and
// saving a 5000-line hist.dat, and the line builder alone.
#include "app/launchexe.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "ui/history.h"

#include "bench/bench_app.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> FiveThousandLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back(BuildHistLine(
            HIST_INFO + i % 4, "Global chart time base 10 minutes, event " + std::to_string(i), 0,
            nullptr));
    return lines;
}

// The name is fixed, so the benchmarks that use the file share one path; each writes it before
// relying on it and removes it when done.
std::string BenchFile()
{
    return (std::filesystem::temp_directory_path() / "rx7300-bench-hist.dat").string();
}

void BM_BuildHistLine(benchmark::State& state)
{
    // A fixed stamp gives every iteration the same input.
    const HistStamp stamp{12, 31, 23, 59};
    for (auto _ : state) {
        std::string line =
            BuildHistLine(HIST_ERR, "Could not open the selected COM port.", -305, &stamp);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_BuildHistLine);

void BM_SendStatIntoFullList(benchmark::State& state)
{
    ResetHistoryState();
    histPanel = LoadPanel(0, "history.uir", HISTPANEL);
    if (histPanel <= 0) {
        state.SkipWithError("history panel not loaded");
        return;
    }
    // These rows go straight into the list box and not through SendStat, so histCount is set by
    // hand below and must match the 1001 rows inserted.
    for (int i = 0; i < 1001; ++i)
        InsertListItem(histPanel, HIST_LIST, -1, "filler line " + std::to_string(i), 0);
    histCount = 1001;
    for (auto _ : state)
        SendStat(HIST_STAT, "Monitoring started!", 0, 0);
    DiscardPanel(histPanel);
    histPanel = 0;
}
BENCHMARK(BM_SendStatIntoFullList);

void BM_SaveHistory5000(benchmark::State& state)
{
    // The lines are built before the loop, so only the saving is timed.
    const std::vector<std::string> lines = FiveThousandLines();
    const std::string file = BenchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveHistoryLines(file, lines));
    std::remove(file.c_str());
}
BENCHMARK(BM_SaveHistory5000)->Unit(benchmark::kMillisecond);

void BM_ReadHistory5000(benchmark::State& state)
{
    const std::string file = BenchFile();
    SaveHistoryLines(file, FiveThousandLines());
    for (auto _ : state) {
        // A fresh vector for each pass keeps lines from piling up between passes; creating and
        // destroying it is part of the measured time.
        std::vector<std::string> lines;
        ReadHistoryLines(file, HIST_MAX_LINE, lines);
        benchmark::DoNotOptimize(lines);
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_ReadHistory5000)->Unit(benchmark::kMillisecond);

// The whole start-up load: file into the list box.
void BM_LoadHistoryIntoList5000(benchmark::State& state)
{
    const std::string file = BenchFile();
    SaveHistoryLines(file, FiveThousandLines());
    histFileName = file;
    for (auto _ : state) {
        state.PauseTiming();
        ResetHistoryState();
        // Set after the reset, so the load reads this file whatever the reset does to the name.
        histFileName = file;
        histPanel = LoadPanel(0, "history.uir", HISTPANEL);
        state.ResumeTiming();
        InitHistoryViewer(1, 1);
        state.PauseTiming();
        // The clock is stopped while the filled panel is torn down, which leaves InitHistoryViewer
        // as the only timed call.
        DiscardPanel(histPanel);
        FreeDiscardedPanelsForTest();
        histPanel = 0;
        state.ResumeTiming();
    }
    std::remove(file.c_str());
    ResetHistoryState();
}
BENCHMARK(BM_LoadHistoryIntoList5000)->Unit(benchmark::kMillisecond);

// The whole quit save: labels out of the list box into the file.
void BM_CloseHistory5000(benchmark::State& state)
{
    const std::string file = BenchFile();
    const std::vector<std::string> lines = FiveThousandLines();
    for (auto _ : state) {
        state.PauseTiming();
        ResetHistoryState();
        histFileName = file;
        histSaveOnClose = 1;
        histLoaded = true;  // as after the start-up load, so that the list is saved
        histPanel = LoadPanel(0, "history.uir", HISTPANEL);
        // Each pass starts from a new panel, so the list is refilled, untimed, before every close,
        // and histCount is set to the same 5000.
        for (const std::string& line : lines)
            InsertListItem(histPanel, HIST_LIST, -1, line, 0);
        histCount = static_cast<uint32_t>(lines.size());
        state.ResumeTiming();
        CloseHistory();
        state.PauseTiming();
        DiscardPanel(histPanel);
        FreeDiscardedPanelsForTest();
        state.ResumeTiming();
    }
    // The handle still names the last pass's discarded panel, so it is cleared before the final
    // reset.
    histPanel = 0;
    std::remove(file.c_str());
    ResetHistoryState();
}
BENCHMARK(BM_CloseHistory5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The run-time must be up before any benchmark runs, because several load panels, and it is
    // closed only after the last one.
    if (!StartBenchApp(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    StopBenchApp();
    return 0;
}
