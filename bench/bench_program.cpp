// Costs of a temperature program: the engine's work for one reading (a
// thermal cycle of ramps and soaks), and a 24-hour program replayed on the
// benchmark's own clock, a reading a second, with the process's resident
// memory before and after (the engine keeps nothing per reading, so it
// stays flat).
#include "program/engine.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// 24 passes of an hour: ramp up 20 min, soak 10 min, ramp down 20 min,
// soak 10 min.
TempProgram DayProgram()
{
    TempProgram p;
    p.name = "Day";
    auto ramp = [](float target, double seconds) {
        ProgramStep s;
        s.kind = STEP_RAMP;
        s.target = target;
        s.seconds = seconds;
        return s;
    };
    auto soak = [](double seconds) {
        ProgramStep s;
        s.kind = STEP_SOAK;
        s.seconds = seconds;
        s.band = 0.5f;
        return s;
    };
    ProgramStep loop;
    loop.kind = STEP_LOOP;
    loop.first = 1;
    loop.last = 4;
    loop.times = 24;
    p.steps = {ramp(90.0f, 1200.0), soak(600.0), ramp(20.0f, 1200.0), soak(600.0), loop};
    return p;
}

// One reading of a block that follows at once; the setpoint handed out is
// taken as written.
void Feed(ProgramRun& run, double t, float& sv)
{
    ProgramReading r;
    r.t = t;
    r.ok = true;
    r.setValue = sv;
    r.processValue = sv;
    r.celsius = 1;
    const ProgramOutput out = FeedProgramRun(run, r);
    if (out.write) {
        sv = out.setpoint;
        ProgramWriteDone(run, out.setpoint, true);
    }
    benchmark::DoNotOptimize(out.lines.size());
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void Start(ProgramRun& run, float& sv)
{
    ProgramOutput out;
    sv = 20.0f;
    StartProgramRun(run, DayProgram(), ProgramRunConfig{}, 0.0, sv, 1, out, nullptr);
    if (out.write) {
        sv = out.setpoint;
        ProgramWriteDone(run, out.setpoint, true);
    }
}

void BM_ProgramEngineCycle(benchmark::State& state)
{
    ProgramRun run;
    float sv = 20.0f;
    Start(run, sv);
    double t = 0.0;
    for (auto _ : state) {
        t += 1.0;
        Feed(run, t, sv);
        if (!ProgramRunActive(run)) {
            Start(run, sv);
            t = 0.0;
        }
    }
}
BENCHMARK(BM_ProgramEngineCycle);

void BM_ProgramDayReplay(benchmark::State& state)
{
    long growth = 0;
    for (auto _ : state) {
        ProgramRun run;
        float sv = 20.0f;
        Start(run, sv);
        const long before = ResidentKiB();
        double t = 0.0;
        while (ProgramRunActive(run) && t < 26 * 3600.0) {
            t += 1.0;
            Feed(run, t, sv);
        }
        growth = ResidentKiB() - before;
        benchmark::DoNotOptimize(run.state);
    }
    state.counters["rss_growth_KiB"] = static_cast<double>(growth);
}
BENCHMARK(BM_ProgramDayReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
