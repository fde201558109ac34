// What the end-to-end fixture's files share: the screen, the timing of
// waits and small file and text helpers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e::detail {

// Big enough for the main window (1100 × 709 at 60, 60) and a dialog beside
// the help viewer.
constexpr int SCREEN_WIDTH = 1400;
constexpr int SCREEN_HEIGHT = 900;

// Start-up takes the 5.5 s intro, the first reading and the 2 s
// identification notice; a loaded two-core machine may take several times
// that.
constexpr double START_SECONDS = 60.0;

// A dimmed caption is drawn in light grey (luma about 190) on the light
// button face, an enabled one in black; a window not painted yet is black
// all over.
constexpr int DARK_TEXT_LUMA = 100;
constexpr int LIGHT_FACE_LUMA = 200;

inline double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline bool Poll(const std::function<bool()>& done, double seconds)
{
    const double until = Now() + seconds;
    for (;;) {
        if (done())
            return true;
        if (Now() > until)
            return false;
        Pause(50);
    }
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The comma-separated fields of a line of a run file or a CSV export.
inline std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');)
        fields.push_back(cell);
    return fields;
}

inline std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

}  // namespace e2e::detail
