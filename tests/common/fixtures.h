// Shared helpers of the test programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testutil {

// A fresh empty directory under the system's temporary folder; removed with
// the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file's bytes exactly as stored ("" when it cannot be read), and a file
// replaced by these bytes.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// An environment variable set for the object's life; what was there before
// (or its absence) comes back with the object's end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

// Runs the UI event loop for about `ms` milliseconds (lets posted calls and
// timers happen).
void PumpEvents(int ms);

}  // namespace testutil
