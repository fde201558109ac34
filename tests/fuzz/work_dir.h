// A scratch folder for fuzz targets that go through real files, made once
// and removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzwork {

inline std::string& Path()
{
    static std::string path;
    return path;
}

inline void Remove()
{
    std::error_code ec;
    std::filesystem::remove_all(Path(), ec);
}

// Saves flush their file to the disk: in memory (/dev/shm) that costs
// nothing, on a disk every input would take milliseconds. scripts/fuzz sets
// TMPDIR to a folder in memory that it removes afterwards, so nothing is
// left behind when a finding aborts the process.
inline const std::string& MakeWorkDir()
{
    if (!Path().empty())
        return Path();
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (const char* tmp = std::getenv("TMPDIR");
        tmp != nullptr && std::filesystem::is_directory(tmp, ec))
        base = tmp;
    else if (std::filesystem::is_directory("/dev/shm", ec))
        base = "/dev/shm";
    std::string tmpl = (base / "rx7300-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        std::abort();
    Path() = tmpl;
    std::atexit(Remove);
    return Path();
}

}  // namespace fuzzwork
