// The load of hist.dat (ReadHistoryLines over the file layer's ReadLine) on
// any file bytes, and the save (SaveHistoryLines) of what was loaded.
//
// Checked for every input:
//  - the file is read whole: the lines are exactly the file's lines, split at
//    LF, a CR just before the LF dropped with it, each cut at the label limit
//    of HIST_MAX_LINE bytes, the bytes behind the cut skipped; a last line
//    without LF counts too;
//  - no label holds a CR or LF (a CR inside a line is a blank): a label is
//    one line of the file and one item of the list;
//  - saving the loaded lines and loading them again gives the same lines, so
//    the history survives any number of restarts unchanged.
//
// The file layer reads in blocks of 64 KiB. An input whose first byte ends in
// three 1 bits is placed behind a long first line so that the block boundary
// falls within its first 32 bytes; a CR split from its LF by the boundary
// must still end the line. (Only one input in eight: a 64 KiB file costs
// about ten times as much as a short one.)
#include "history/Histbuf.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

namespace {

constexpr size_t kReadBlock = 64 * 1024;

std::string workDir;

[[noreturn]] void Fail(const char* what, size_t line)
{
    std::fprintf(stderr, "fuzz_history_file: %s (line %zu)\n", what, line);
    std::abort();
}

void RemoveWorkDir()
{
    std::error_code ec;
    std::filesystem::remove_all(workDir, ec);
}

// The lines a loader must give for these file bytes.
std::vector<std::string> ExpectedLines(std::string_view file)
{
    std::vector<std::string> lines;
    while (!file.empty()) {
        const size_t lf = file.find('\n');
        std::string_view line = file.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string label(line.substr(0, static_cast<size_t>(HIST_MAX_LINE)));
        for (char& c : label) {
            if (c == '\r')
                c = ' ';
        }
        lines.push_back(std::move(label));
        file.remove_prefix(lf == std::string_view::npos ? file.size() : lf + 1);
    }
    return lines;
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

void CompareLines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                  const char* what)
{
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] != want[i])
            Fail(what, i);
    }
    if (got.size() != want.size())
        Fail(what, std::min(got.size(), want.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The save flushes its file to the disk before the rename; in memory
    // that costs nothing, on a disk it would make every input take
    // milliseconds.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "rx7300-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        std::abort();
    workDir = tmpl;
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file;
    if (size > 0 && (data[0] & 7) == 7) {
        const size_t into = data[0] >> 3;
        file.assign(kReadBlock - into - 1, 'p');
        file += '\n';
    }
    file.append(reinterpret_cast<const char*>(data), size);

    const std::string path = workDir + "/hist.dat";
    WriteFile(path, file);
    std::vector<std::string> lines;
    if (ReadHistoryLines(path, HIST_MAX_LINE, lines) != 0)
        Fail("an existing file did not load", 0);
    if (histfile != 0)
        Fail("the close after the load failed", 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > static_cast<size_t>(HIST_MAX_LINE))
            Fail("label longer than the limit", i);
        if (lines[i].find_first_of("\r\n") != std::string::npos)
            Fail("label holds a line break", i);
    }
    CompareLines(lines, ExpectedLines(file), "loaded lines differ from the file's lines");

    const std::string saved = workDir + "/saved.dat";
    if (SaveHistoryLines(saved, lines) != 0)
        Fail("save failed", 0);
    std::vector<std::string> again;
    if (ReadHistoryLines(saved, HIST_MAX_LINE, again) != 0)
        Fail("the saved file did not load", 0);
    CompareLines(again, lines, "lines changed by a save and a load");
    return 0;
}
