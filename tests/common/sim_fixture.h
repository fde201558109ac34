// The simulated controller on a real pseudo-terminal, with COM1 mapped to it,
// and the main window, status overlay and history viewer loaded as start-up
// loads them. Popups are answered by a recorder.
#pragma once

#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/userint.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace linktest {

constexpr const char* PORTS_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Ports";

struct SeenPopup {
    std::string title;
    std::string message;
};
// Popups seen since the last ClearPopups (UI thread only).
std::vector<SeenPopup>& Popups();
int RecordPopup(std::string_view title, std::string_view message, std::string* response);

// Maps COMn to a device path in the settings store.
void MapPort(int port, const std::string& device);

// rx7300-sim as a child process.
class SimController {
public:
    explicit SimController(std::vector<std::string> args);
    ~SimController();
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    bool started() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    // A link to the device that lives only as long as this simulator. A
    // program started by a test maps the port to it: once the simulator has
    // gone, the pseudo-terminal's number may be handed to another test's
    // simulator, and a program still retrying /dev/pts/N would take that one.
    std::string stablePath() const { return dir_.file("port"); }
    // One command line to its control FIFO ("fault silence 1", "reply ...").
    void Command(const std::string& line);
    // Every frame the simulator has received, byte for byte (with its CR).
    std::vector<std::string> Frames() const;
    // Frames that start with prefix ("#01E01").
    int CountFrames(std::string_view prefix) const;
    // When each frame starting with prefix arrived, in SteadyNow() seconds.
    std::vector<double> Arrivals(std::string_view prefix) const;

private:
    testutil::TempDir dir_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    std::string device_;
};

// Seconds on the clock of the simulator's arrival stamps (the steady clock,
// shared by all processes of the machine).
double SteadyNow();

// Runs the event loop until pred() holds or seconds have passed.
bool WaitFor(const std::function<bool()>& pred, double seconds);

// History list labels (with stamp and colour codes) that contain text.
int HistoryLinesWith(std::string_view text);

// What a main-window control shows, and the chart's plotted points.
float MainFloat(int control);
std::string MainText(int control);
int ChartPoints();

// What every link test starts from and ends with: program state reset, the
// windows loaded, popups recorded (and the reverse).
void LoadLinkWindows();
void DiscardLinkWindows();

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual std::vector<std::string> SimArgs() const { return {"--tau", "0", "--noise", "0"}; }
    std::unique_ptr<SimController> sim;
};

}  // namespace linktest
