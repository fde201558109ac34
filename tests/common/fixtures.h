// Shared helpers of the test programs.
#pragma once

#include <string>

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

// Runs the UI event loop for about `ms` milliseconds (lets posted calls and
// timers happen).
void PumpEvents(int ms);

}  // namespace testutil
