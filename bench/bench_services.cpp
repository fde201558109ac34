// Run-time services on the program's hot and bulk paths: searching a
// controller reply, loading and saving a full history file, one settings
// write (a temporary file, fsync and rename).
#include "platform/registry.h"
#include "platform/utility.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string ScratchDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "rx7300-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        std::abort();
    return tmpl;
}

void BM_FindPatternInReply(benchmark::State& state)
{
    // A 50-byte reply with noise ahead of the frame; the unit letter is near
    // the end, as the reply parser looks for it.
    const std::string reply = std::string(35, '~') + "#01R01  25.0C\r!";
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindPattern(reply, 0, -1, "#", 1, 0));
        benchmark::DoNotOptimize(FindPattern(reply, 0, -1, "c", 0, 1));
        benchmark::DoNotOptimize(FindPattern(reply, 0, -1, "zz", 0, 0));
    }
}
BENCHMARK(BM_FindPatternInReply);

void BM_WriteAndReadHistoryFile(benchmark::State& state)
{
    const std::string dir = ScratchDir();
    const std::string path = dir + "/hist.dat";
    const std::string line = "\x1b"
                             "fg00FFFF12/15 10:00:00 \x1b"
                             "fgFFFFFFGlobal setting changed: time base 10 min 0x00000000";
    const int lines = static_cast<int>(state.range(0));
    std::string back;
    for (auto _ : state) {
        int h = CVI_OpenFile(path, VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
        for (int i = 0; i < lines; ++i)
            WriteLine(h, line, -1);
        CVI_CloseFile(h);
        h = CVI_OpenFile(path, VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_ASCII);
        int read = 0;
        while (ReadLine(h, back, 199) >= 0)
            ++read;
        CVI_CloseFile(h);
        if (read != lines)
            state.SkipWithError("line count differs");
    }
    state.SetItemsProcessed(state.iterations() * lines);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteAndReadHistoryFile)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RegistryWrite(benchmark::State& state)
{
    const std::string dir = ScratchDir();
    const std::string file = dir + "/settings.ini";
    setenv("RX7300_SETTINGS_FILE", file.c_str(), 1);
    unsigned value = 0;
    for (auto _ : state) {
        if (RegWriteULong(REGKEY_HKLM, "SOFTWARE\\Vantor\\RX7300 Programmer", "COM", ++value, 0) !=
            0)
            state.SkipWithError("write failed");
    }
    unsetenv("RX7300_SETTINGS_FILE");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RegistryWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
