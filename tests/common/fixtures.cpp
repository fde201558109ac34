/*
 * Gives tests throw-away directories and environment values that undo themselves when the object
 * ends, plus whole-file reads and writes, line splitting and a timed run of the event loop.
 */
#include "tests/common/fixtures.h"

#include "platform/userint.h"
#include "platform/utility.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testutil {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "rx7300-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in tmpl; when it fails, path_ stays empty
    // and the destructor removes nothing.
    if (mkdtemp(tmpl.data()) != nullptr)
        path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    // Copied before setenv, which may invalidate getenv's pointer. A variable that was set but
    // empty is restored as empty, not unset.
    if (const char* was = std::getenv(name))
        before_ = was;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (before_)
        setenv(name_.c_str(), before_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void PumpEvents(int ms)
{
    const double end = Timer() + ms / 1000.0;
    // Even with ms at 0, events are processed once.
    do {
        ProcessSystemEvents();
    } while (Timer() < end);
}

}  // namespace testutil
