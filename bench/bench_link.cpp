// Controller link costs: reply parsing and frame building; and the
// monitoring cycle end to end against the simulated controller at 9600-baud
// pacing, reported as the program's own overhead per reading: the cycle
// period minus the 1.0 s wait, minus the time on the wire, minus the two
// 10 ms pauses before the commands.
#include "app/launchexe.h"
#include "app/state.h"
#include "link/commands.h"
#include "link/serial.h"
#include "link/values.h"
#include "platform/registry.h"
#include "platform/rs232.h"
#include "platform/serial/read_timing.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

void BM_ParseValueReply(benchmark::State& state)
{
    std::array<unsigned char, REPLY_BUFFER_SIZE> buf{};
    buf.fill(0xFF);
    const std::string reply = "01R01= 025.0C\r";
    std::copy(reply.begin(), reply.end(), buf.begin());
    float value = 0;
    uint8_t celsius = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseValueReply(buf, "01R01=", value, celsius));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseValueReply);

void BM_BuildControllerFrame(benchmark::State& state)
{
    std::array<char, MAX_FRAME> out{};
    float v = -10.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildControllerFrame(CMD_WRITE_SETPOINT, 0, v, 1, out));
        benchmark::ClobberMemory();
        v = v > 125.0f ? -10.0f : v + 0.7f;
    }
}
BENCHMARK(BM_BuildControllerFrame);

pid_t simPid = -1;

bool StartSimulator(std::string& device)
{
    std::vector<std::string> args{RX_BUILD_DIR "/sim/rx7300-sim", "--pace", "--noise", "0.05"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = ::posix_spawn(&simPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        simPid = -1;
        return false;
    }
    char c;
    pollfd pfd{out[0], POLLIN, 0};
    while (::poll(&pfd, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        device.push_back(c);
    ::close(out[0]);
    return !device.empty();
}

// One iteration is one monitoring cycle as the worker runs it (a reading,
// then SyncWait 1.0 s), on a thread of its own while this thread turns the
// event loop for the screen updates it posts.
void BM_MonitoringCycle(benchmark::State& state)
{
    // Two exchanges: "#01R01\r" out (7 bytes), "#01R01= 025.0C\r" back (15).
    const double wire = rtserial::WireSeconds(2 * (7 + 15), 9600);
    double overheadSum = 0.0;
    double readingOverheadSum = 0.0;  // the same without the 1.0 s wait's own lateness
    double worst = 0.0;
    int cycles = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        double period = 0.0;
        double reading = 0.0;
        int count = 0;
        std::thread worker([&] {
            const double start = Timer();
            count = ReadControllerValues();
            reading = Timer() - start;
            SyncWait(Timer(), 1.0);
            period = Timer() - start;
            done = true;
        });
        while (!done.load())
            Delay(0.001);
        worker.join();
        if (count != 2) {
            state.SkipWithError("reading failed");
            break;
        }
        state.SetIterationTime(period);
        const double overhead = period - 1.0 - wire - 0.020;
        overheadSum += overhead;
        readingOverheadSum += reading - wire - 0.020;
        worst = std::max(worst, overhead);
        ++cycles;
    }
    if (cycles > 0) {
        state.counters["overhead_ms"] = overheadSum / cycles * 1000.0;
        state.counters["worst_overhead_ms"] = worst * 1000.0;
        state.counters["reading_overhead_ms"] = readingOverheadSum / cycles * 1000.0;
        state.counters["wire_ms"] = wire * 1000.0;
    }
}
BENCHMARK(BM_MonitoringCycle)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string store = (std::filesystem::temp_directory_path() /
                               ("rx7300-bench-link-" + std::to_string(::getpid()) + ".ini"))
                                  .string();
    setenv("RX7300_SETTINGS_FILE", store.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (InitRunTime(argc, argv) == 0)
        return 1;
    SetResourceDir(RX_BUILD_DIR "/share");
    RegisterAppCallbacks();
    mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
    histPanel = LoadPanel(0, "history.uir", 1);

    std::string device;
    if (StartSimulator(device)) {
        RegWriteString(REGKEY_HKCU, "SOFTWARE\\Vantor\\RX7300 Programmer\\Ports", "COM1", device);
        programState.comPort = 1;
        OpenComPort(1);
    } else {
        std::fprintf(stderr, "rx7300-sim did not start; the cycle benchmark will fail\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseCom(1);
    if (simPid > 0) {
        ::kill(simPid, SIGTERM);
        ::waitpid(simPid, nullptr, 0);
    }
    std::remove(store.c_str());
    CloseRunTime();
    return 0;
}
