/*
 * Drives a simulator process and the program's own windows together, so that tests exercise the
 * serial link end to end. SimController spawns the process, learns the device path from its
 * standard output, sends it commands through a FIFO and reads back its log files. LinkTest::SetUp
 * loads the windows, starts the simulator, maps COM1 to its device and opens the port; TearDown
 * closes the port, ends the simulator and discards the windows. The panel handles, program state
 * and popup list are shared by the whole process, so they are reset around each test.
 */
#include "tests/common/sim_fixture.h"

#include "link/serial.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/registry.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace linktest {

namespace {

// Each test program keeps its own settings store, set before any thread
// starts (getenv is not safe against a concurrent setenv).
const std::string settingsFile = [] {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("rx7300-link-settings-" + std::to_string(::getpid()) + ".ini"))
                           .string();
    ::setenv("RX7300_SETTINGS_FILE", path.c_str(), 1);
    std::atexit([] {
        if (const char* f = std::getenv("RX7300_SETTINGS_FILE"))
            std::remove(f);
    });
    return path;
}();

}  // namespace

std::vector<SeenPopup>& Popups()
{
    static std::vector<SeenPopup> popups;
    return popups;
}

// Answers with the first button at once, so no test waits for a user; the response string is left
// unwritten.
int RecordPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    Popups().push_back({std::string(title), std::string(message)});
    return VAL_GENERIC_POPUP_BTN1;
}

void MapPort(int port, const std::string& device)
{
    ASSERT_EQ(RegWriteString(REGKEY_HKCU, PORTS_KEY, "COM" + std::to_string(port), device), 0);
}

SimController::SimController(std::vector<std::string> args)
{
    const std::string exe = RX_BUILD_DIR "/sim/rx7300-sim";
    if (std::find(args.begin(), args.end(), "--link") == args.end())
        args.insert(args.end(), {"--link", stablePath()});
    args.insert(args.begin(),
                {exe, "--log", dir_.file("frames.log"), "--stamps", dir_.file("stamps.log"),
                 "--control", dir_.file("control"), "--stdin-exit"});
    // argv points into the strings of args, so args must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2];
    int out[2];
    // Close-on-exec leaves the child just the two dup2 copies. Were the write end of its stdin
    // inherited, by it or by another child, closing stdinFd_ would not give it end of file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int rc = ::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    if (rc != 0) {
        pid_ = -1;
        return;
    }
    // First line on its standard output: the device path.
    std::string line;
    // device_ is set only by a complete line, so a time-out or end of file leaves it empty and
    // started() false. Each poll waits at most 100 ms, which keeps the 10 s limit checked.
    const double until = Timer() + 10.0;
    while (Timer() < until) {
        pollfd pfd{stdoutFd_, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        char c;
        if (::read(stdoutFd_, &c, 1) != 1)
            break;
        if (c == '\n') {
            device_ = line;
            break;
        }
        line.push_back(c);
    }
}

SimController::~SimController()
{
    // The child is reaped here in the body, before dir_ is destroyed as a member, so its logs and
    // FIFO outlive it.
    if (pid_ > 0) {
        ::close(stdinFd_);  // --stdin-exit: it ends by itself
        stdinFd_ = -1;
        int status = 0;
        const double until = Timer() + 3.0;
        // 0 means still running; the child gets 3 s to leave, then is killed and reaped.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Timer() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::usleep(2000);
        }
    }
    if (stdinFd_ >= 0)
        ::close(stdinFd_);
    if (stdoutFd_ >= 0)
        ::close(stdoutFd_);
}

void SimController::Command(const std::string& line)
{
    const int fd = ::open(dir_.file("control").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "control FIFO";
    const std::string text = line + "\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

std::vector<std::string> SimController::Frames() const
{
    std::ifstream in(dir_.file("frames.log"), std::ios::binary);
    std::vector<std::string> frames;
    std::string line;
    while (std::getline(in, line))
        frames.push_back(line);
    return frames;
}

int SimController::CountFrames(std::string_view prefix) const
{
    int n = 0;
    for (const std::string& f : Frames())
        if (std::string_view(f).substr(0, prefix.size()) == prefix)
            ++n;
    return n;
}

std::vector<double> SimController::Arrivals(std::string_view prefix) const
{
    // One line per frame: the arrival time, a blank, the frame without its CR.
    std::ifstream in(dir_.file("stamps.log"), std::ios::binary);
    std::vector<double> times;
    std::string line;
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        // For "12.5 #01E01" blank is 4, so the prefix is compared from index 5; a line without a
        // blank is skipped.
        if (blank == std::string::npos ||
            std::string_view(line).substr(blank + 1, prefix.size()) != prefix)
            continue;
        double at = 0.0;
        if (std::from_chars(line.data(), line.data() + blank, at).ec == std::errc())
            times.push_back(at);
    }
    return times;
}

double SteadyNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WaitFor(const std::function<bool()>& pred, double seconds)
{
    // pred is tested before the first pump, so a condition that already holds returns at once. The
    // limit is checked between pumps, so the wait can run a little past it.
    const double until = Timer() + seconds;
    while (!pred()) {
        if (Timer() > until)
            return false;
        testutil::PumpEvents(5);
    }
    return true;
}

float MainFloat(int control)
{
    float v = -9999.0f;
    GetCtrlVal(mainPanel, control, v);
    return v;
}

std::string MainText(int control)
{
    std::string text;
    GetCtrlVal(mainPanel, control, text);
    return text;
}

int ChartPoints()
{
    int n = -1;
    GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_NUM_POINTS, n);
    return n;
}

int HistoryLinesWith(std::string_view text)
{
    int count = 0;
    GetNumListItems(histPanel, HIST_LIST, count);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        std::string label;
        GetLabelFromIndex(histPanel, HIST_LIST, i, label);
        if (label.find(text) != std::string::npos)
            ++found;
    }
    return found;
}

void LoadLinkWindows()
{
    ResetProgramState();
    ResetHistoryState();
    firstReading = true;
    mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
    ASSERT_GT(mainPanel, 0) << GetLastPanelLoadError();
    // The status panel is loaded as a child of mainPanel, so the main window has to exist first. A
    // failed ASSERT returns from this function only, with the popup hook not yet set.
    statusPanel = LoadPanel(mainPanel, "launchexe.uir", STATUS);
    ASSERT_GT(statusPanel, 0) << GetLastPanelLoadError();
    histPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(histPanel, 0) << GetLastPanelLoadError();
    Popups().clear();
    SetPopupHook(RecordPopup);
}

void DiscardLinkWindows()
{
    SetPopupHook(nullptr);
    // statusPanel sits inside mainPanel and gets no discard of its own; the test for a positive
    // handle allows for a load that stopped half-way.
    for (int* panel : {&histPanel, &mainPanel}) {
        if (*panel > 0)
            DiscardPanel(*panel);
        *panel = 0;
    }
    statusPanel = 0;
    ResetHistoryState();
    ResetProgramState();
}

void LinkTest::SetUp()
{
    LoadLinkWindows();
    // An ASSERT that fails in LoadLinkWindows does not end SetUp, so this check does.
    if (HasFatalFailure())
        return;
    sim = std::make_unique<SimController>(SimArgs());
    ASSERT_TRUE(sim->started()) << "rx7300-sim did not start";
    MapPort(1, sim->device());
    programState.comPort = 1;
    ASSERT_EQ(OpenComPort(1), 0);
}

void LinkTest::TearDown()
{
    // Monitoring ends before its port closes, and the port before the simulator goes. GoogleTest
    // calls TearDown even after a fatal failure in SetUp, so sim may be null here, which reset()
    // accepts.
    EndMonitoringRun();
    CloseCom(1);
    sim.reset();
    DiscardLinkWindows();
}

}  // namespace linktest
