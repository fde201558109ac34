// ParseRunFile on any file text. Besides staying inside its input (a heap
// block of exactly its own size), the parser is held to its contract:
//  - a refused file names a line that exists (or the one after the last),
//    and leaves the run it was handed untouched;
//  - an accepted file has one sample per data line, every number finite,
//    no negative seconds, a unit of C or F, and its first line is a run
//    file's header;
//  - an accepted run's export rows are one per sample plus the header.
#include "display/runfile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto copy = std::make_unique<char[]>(size == 0 ? 1 : size);
    if (size != 0)
        std::memcpy(copy.get(), data, size);
    const std::string_view text(copy.get(), size);

    size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    if (!text.empty() && text.back() != '\n')
        ++lines;

    RunData run;
    run.port = -777;
    std::string error;
    const int status = ParseRunFile(text, run, error);
    if (status < 0) {
        if (run.port != -777 || !run.samples.empty() || error.rfind("line ", 0) != 0)
            std::abort();
        const unsigned long named = std::strtoul(error.c_str() + 5, nullptr, 10);
        if (named < 1 || named > lines + 1)
            std::abort();
        return 0;
    }
    if (status != 0 || !error.empty() || text.rfind("# RX7300 run; controller: ", 0) != 0)
        std::abort();
    if (run.samples.size() + 2 > lines)
        std::abort();
    for (const RunSample& s : run.samples)
        if (!std::isfinite(s.localTime) || !std::isfinite(s.secondsSinceGo) ||
            s.secondsSinceGo < 0 || !std::isfinite(s.setValue) || !std::isfinite(s.processValue) ||
            s.celsius > 1)
            std::abort();
    if (RunCsvLines(run).size() != run.samples.size() + 1)
        std::abort();
    RunDuration(run);
    return 0;
}
