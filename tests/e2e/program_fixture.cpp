/*
 * Runs a GUI program against a simulated controller on a private X screen and judges it from
 * outside, through windows, log files and exit status. SetUp brings up the screen, the X session
 * and a temporary folder; Start then adds the simulator, the settings file and the program, in
 * that order, since each needs what came before. The children write their logs and data into that
 * folder, and the checks poll by rereading those files or looking for windows. The pid fields are
 * the shared state: -1 means there is nothing to stop, and a method that has collected a child's
 * status puts -1 back. TearDown saves evidence after a failure, then stops what still runs and
 * deletes the folder.
 */
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/fixture_util.h"

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;
using namespace detail;

namespace {

// The program's environment: ours, less whatever would pick another display,
// platform, language or settings store, and less what `extra` sets anew.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra)
{
    // Entries are matched as prefixes. One that ends in "=" drops a single variable; one without
    // it drops a family, so "LC_" removes LC_ALL and LC_CTYPE alike.
    static const char* const dropped[] = {"DISPLAY=",
                                          "WAYLAND_DISPLAY=",
                                          "QT_QPA_PLATFORM=",
                                          "LANG=",
                                          "LANGUAGE=",
                                          "LC_",
                                          "RX7300_",
                                          "XDG_RUNTIME_DIR=",
                                          "XDG_CONFIG_HOME=",
                                          "QT_SCALE_FACTOR",
                                          "QT_SCREEN_SCALE_FACTORS=",
                                          "QT_AUTO_SCREEN_SCALE_FACTOR=",
                                          "QT_ENABLE_HIGHDPI_SCALING="};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        bool drop = false;
        for (const char* d : dropped)
            drop = drop || v.substr(0, std::strlen(d)) == d;
        // Names are compared up to and including the "=", so an extra "PATH=/x" replaces PATH but
        // leaves a variable such as PATHEXT alone.
        for (const std::string& x : extra)
            drop = drop || v.substr(0, v.find('=') + 1) == x.substr(0, x.find('=') + 1);
        if (!drop)
            env.emplace_back(v);
    }
    // The inherited value was dropped above, so the child finds a single entry for such a name and
    // not two of which it might read the wrong one.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A child process with its output in a log file and, when asked, a pipe on
// its standard input (the simulator ends when that closes).
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& env,
            const std::string& cwd, const std::string& log, int* stdinWriter, std::string& error)
{
    // posix_spawn wants arrays of writable char pointers ended by a null. The pointers lead into
    // args and envCopy, so neither may be changed or go out of scope before the spawn call
    // returns.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (std::string& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of every child started from here. If a later child
    // inherited the write end, closing ours would no longer give the reader its end of file, and
    // the simulator would not stop by itself. The dup2 onto standard input below yields a copy
    // without that flag.
    if (stdinWriter != nullptr && ::pipe2(in, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinWriter != nullptr)
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // File actions run in the child in the order they were added. The log is opened before the
    // change of folder, so its path is resolved from the test's own working folder.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error is a duplicate of standard output and not a second open of the log, so both
    // share one file offset and don't overwrite each other's text.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, which is why the message
    // below is built from rc.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the read end by now. The write end passes to the caller, who
    // has to close it for the child to see end of file.
    if (stdinWriter != nullptr) {
        ::close(in[0]);
        *stdinWriter = in[1];
    }
    if (rc != 0) {
        error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

// True when the process has ended within `seconds`; its wait status then.
bool Reap(pid_t pid, double seconds, int& status)
{
    // With WNOHANG waitpid gives 0 while the child runs and its pid once it has ended. That
    // success also collects the child, so the pid must not be waited for or signalled again;
    // status means something only when this returns true.
    return Poll([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
}

// Asks with SIGTERM, allows five seconds, then forces the end with SIGKILL and collects the child.
// The pid is taken by reference and set to -1, so a second call does nothing.
void Terminate(pid_t& pid)
{
    // To kill(), 0 means the caller's whole process group and -1 every process it may signal, so
    // these values must not get past this point.
    if (pid <= 0)
        return;
    int status = 0;
    ::kill(pid, SIGTERM);
    if (!Reap(pid, 5.0, status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

}  // namespace

// The third member, windowManager, is not given here and keeps its default of false.
ScreenSetup ProgramTest::DefaultScreen() { return {SCREEN_WIDTH, SCREEN_HEIGHT}; }

// A failed ASSERT leaves SetUp at once, yet GoogleTest still calls TearDown, which therefore has
// to cope with any of these members being unset. The screen size is read here, so a fixture must
// have changed it in its constructor.
void ProgramTest::SetUp()
{
    std::string error;
    ASSERT_TRUE(panels_.Load(RX_BUILD_DIR "/share/ui", error)) << error;
    screen_ = std::make_unique<VirtualScreen>(screen.width, screen.height);
    ASSERT_TRUE(screen_->error().empty()) << screen_->error();
    x_ = std::make_unique<XSession>(screen_->display());
    ASSERT_TRUE(x_->error().empty()) << x_->error();
    std::string tmpl = (fs::temp_directory_path() / "rx7300-e2e-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable string. dir_ is
    // set only after it succeeded, so TearDown never deletes a folder that was not made here.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    dir_ = tmpl;
    // Started before any program window exists, so that the program meets a managed screen from
    // its first window on.
    if (screen.windowManager) {
        windowManager_ = Spawn({"/usr/bin/openbox", "--sm-disable"},
                               ProgramEnvironment({"DISPLAY=" + screen_->display()}), dir_,
                               RunFile("wm.log"), nullptr, error);
        ASSERT_GT(windowManager_, 0) << error << " (scripts/deps.sh installs openbox)";
        // It has taken the screen once it marks the root as managed.
        ASSERT_TRUE(Poll([&] { return x_->WindowManagerRunning(); }, 15.0))
            << "openbox did not take the screen: " << ReadAll(RunFile("wm.log"));
    }
    // Keep the pointer off every window until a step moves it.
    x_->MoveTo(OffWindows());
}

void ProgramTest::TearDown()
{
    // Evidence comes first, while the windows are still on the screen and the folder still exists.
    if (HasFailure())
        KeepEvidence();
    // The order runs from dependent to provider: the program before the controller it talks to,
    // the X session before its server, and the folder last because the children write into it.
    StopProgram();
    StopSimulator();
    Terminate(windowManager_);
    x_.reset();
    screen_.reset();
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

void ProgramTest::KeepEvidence()
{
    if (dir_.empty())
        return;
    const fs::path keep = fs::path(RX_E2E_EVIDENCE_DIR) / TestName();
    std::error_code ec;
    // Clears what an earlier failed run of the same test left, so old and new files don't mix. The
    // error code forms are used throughout so that a file system problem doesn't throw out of the
    // teardown.
    fs::remove_all(keep, ec);
    fs::create_directories(keep, ec);
    // There is no session when SetUp stopped early or after EndsWhenTheScreenIsKilled; the files
    // are still kept then.
    if (x_ && x_->error().empty())
        x_->SavePng((keep / "screen.png").string());
    // Not every run gets as far as writing all of these. A missing one only sets ec, and the loop
    // goes on.
    for (const char* name :
         {"frames.log", "program.log", "sim.log", "hist.dat", "settings.ini", "state"})
        fs::copy_file(fs::path(dir_) / name, keep / name, fs::copy_options::overwrite_existing, ec);
    std::printf("The screen and files of this failed run are kept in %s\n", keep.c_str());
}

void ProgramTest::StopProgram() { Terminate(app_); }

// Closes the simulator's input and gives it five seconds to end by itself. When that works sim_
// becomes -1 and Terminate has nothing to do; otherwise Terminate goes on with signals.
void ProgramTest::StopSimulator()
{
    if (simStdin_ >= 0)
        ::close(simStdin_);  // --stdin-exit: it ends by itself
    simStdin_ = -1;
    int status = 0;
    if (sim_ > 0 && Reap(sim_, 5.0, status))
        sim_ = -1;
    Terminate(sim_);
}

AssertionResult ProgramTest::Start(const Launch& launch)
{
    // The locale is probed by loading it, so a machine without it gives a plain message here
    // instead of a puzzling mismatch of texts later.
    if (launch.locale != "C.UTF-8") {
        locale_t probe = ::newlocale(LC_ALL_MASK, launch.locale.c_str(), nullptr);
        if (probe == nullptr)
            return AssertionFailure() << "the locale " << launch.locale
                                      << " is not installed (scripts/test generates it)";
        ::freelocale(probe);
    }
    const std::string link = RunFile("controller");
    std::vector<std::string> simArgs = {RX_BUILD_DIR "/sim/rx7300-sim",
                                        "--link",
                                        link,
                                        "--log",
                                        RunFile("frames.log"),
                                        "--state",
                                        RunFile("state"),
                                        "--stdin-exit",
                                        "--control",
                                        RunFile("control"),
                                        "--tau",
                                        "0",
                                        "--noise",
                                        "0"};
    simArgs.insert(simArgs.end(), launch.simArgs.begin(), launch.simArgs.end());
    std::string error;
    sim_ = Spawn(simArgs, ProgramEnvironment({}), dir_, RunFile("sim.log"), &simStdin_, error);
    if (sim_ < 0)
        return AssertionFailure() << error;
    // All three paths are waited for because later steps rely on them: the link goes into the
    // settings file, SimState reads the state file and SimCommand opens the control FIFO.
    if (!Poll(
            [&] {
                return fs::exists(link) && fs::exists(RunFile("state")) &&
                       fs::exists(RunFile("control"));
            },
            15.0))
        return AssertionFailure() << "the simulator made no device link within 15 s: "
                                  << ReadAll(RunFile("sim.log"));

    // The six persisted values as an earlier quit leaves them (sound off for
    // a silent machine), and COM1 mapped to the simulator.
    char chart[16];
    // Written as eight hex digits: a chartTime of 1 gives 00000001 and 60 gives 0000003c. Sixteen
    // bytes hold that with its closing null.
    std::snprintf(chart, sizeof chart, "%08x", launch.chartTime);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before another process reads it. moreSettings comes last, so lines in it without a section
    // heading of their own fall under Ports.
    std::ofstream(RunFile("settings.ini")) << "[SOFTWARE\\Vantor\\RX7300 Programmer]\n"
                                           << "\"COM\"=dword:00000001\n"
                                           << "\"LOGTF\"=dword:00000000\n"
                                           << "\"CHRTT\"=dword:" << chart << "\n"
                                           << "\"HIST\"=dword:00000000\n"
                                           << "\"INTRO\"=dword:00000000\n"
                                           << "\"MAXIMIZE\"=dword:00000000\n\n"
                                           << "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n"
                                           << "\"COM1\"=\"" << link << "\"\n"
                                           << launch.moreSettings;

    // Runs after the settings file is written, because the tool is pointed at that file, and is
    // waited for before the program starts, so the two don't use it at the same time.
    if (!launch.maintenancePassword.empty()) {
        int toolStdin = -1;
        const pid_t tool =
            Spawn({RX_BUILD_DIR "/tools/rx7300-set-password"},
                  ProgramEnvironment({"RX7300_SETTINGS_FILE=" + RunFile("settings.ini")}), dir_,
                  RunFile("set-password.log"), &toolStdin, error);
        if (tool < 0)
            return AssertionFailure() << error;
        // The tool reads the password as a line from its standard input; the close that follows
        // gives it end of file, so it cannot sit waiting for more.
        const std::string line = launch.maintenancePassword + "\n";
        (void)!::write(toolStdin, line.data(), line.size());
        ::close(toolStdin);
        int status = 0;
        // The order of the tests matters: status is filled only when Reap succeeded, and
        // WEXITSTATUS applies only to a process that exited and was not killed by a signal.
        if (!Reap(tool, 30.0, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return AssertionFailure()
                   << "rx7300-set-password failed: " << ReadAll(RunFile("set-password.log"));
    }

    const std::string runtime = RunFile("runtime");
    ::mkdir(runtime.c_str(), 0700);
    // The desktop's opener (xdg-open) is a stand-in that only notes what it
    // was asked to open: a case must not start a file manager on the
    // machine that runs the tests.
    const std::string bin = RunFile("bin");
    ::mkdir(bin.c_str(), 0700);
    // Each argument is appended as a line of its own to opened.log, which OpenedOnDesktop reads,
    // so several openings in one run add up.
    std::ofstream(bin + "/xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << RunFile("opened.log") << "'\n";
    // Without execute permission the search through PATH would pass over this script and find the
    // desktop's real xdg-open, even though its folder comes first.
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::vector<std::string> base = ProgramEnvironment(
        {"DISPLAY=" + screen_->display(), "QT_QPA_PLATFORM=xcb", "LANG=" + launch.locale,
         "LC_ALL=" + launch.locale, "RX7300_SETTINGS_FILE=" + RunFile("settings.ini"),
         "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + RunFile("config"),
         "XDG_DATA_HOME=" + RunFile("data"), "RX7300_RUNS_DIR=" + RunFile("runs"),
         "PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    // A launch's own variables go in after the filtering. QT_SCALE_FACTOR=2, for instance, takes
    // effect alone, since an inherited QT_SCALE_FACTOR was already dropped.
    std::vector<std::string> env = base;
    env.insert(env.end(), launch.environment.begin(), launch.environment.end());
    app_ = Spawn({RX_BUILD_DIR "/app/rx7300-programmer"}, env, dir_, RunFile("program.log"),
                 nullptr, error);
    if (app_ < 0)
        return AssertionFailure() << error;

    if (AssertionResult shown = WaitShown("MAIN", START_SECONDS); !shown)
        return shown << "\nprogram output:\n" << ReadAll(RunFile("program.log"));
    // A case whose controller stays silent has to leave here, as the wait below would run into its
    // time limit.
    if (!launch.waitForReading)
        return AssertionSuccess();
    if (AssertionResult usable = WaitUsable("MAIN", "MAIN_PRESET_12", START_SECONDS); !usable)
        return usable << "\nframes received:\n" << FramesText(0);
    Shot("ready");
    return AssertionSuccess();
}

AssertionResult ProgramTest::StartUnanswered(int requests)
{
    Launch launch;
    // With requests at 2 the simulator gets the fault "silence 2" as a single argument, blank
    // included, since no shell splits it.
    launch.simArgs = {"--fault", "silence " + std::to_string(requests)};
    launch.waitForReading = false;
    if (AssertionResult started = Start(launch); !started)
        return started;
    // Both time-out popups carry the same title, so they are told apart only by their order;
    // `which` serves the failure message alone. The warning is expected after them, so the three
    // must be closed in this sequence.
    for (const char* which : {"the set value's", "the process value's"})
        if (AssertionResult closed = DismissPopup("ERROR", 20.0); !closed)
            return closed << " (" << which << " time-out at start-up)";
    if (AssertionResult closed = DismissPopup("WARNING"); !closed)
        return closed << " (the parameters could not be retrieved)";
    return AssertionSuccess();
}

bool ProgramTest::Eventually(const std::function<bool()>& done, double seconds)
{
    return Poll(done, seconds);
}

// ---- wire and files ------------------------------------------------------------

std::vector<std::string> ProgramTest::Frames() const
{
    // The whole log is read anew on each call. A frame's index is its line number counted from
    // zero, which is what the `from` arguments of WaitFrame and FramesText refer to.
    std::istringstream in(ReadAll(RunFile("frames.log")));
    std::vector<std::string> frames;
    std::string line;
    while (std::getline(in, line)) {
        // getline removes the newline but leaves the carriage return, and WaitFrame's exact
        // comparison would fail on it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        frames.push_back(line);
    }
    return frames;
}

AssertionResult ProgramTest::SimCommand(const std::string& line)
{
    // The simulator keeps the FIFO open for writing itself, so this open
    // never waits for a reader.
    const int fd = ::open(RunFile("control").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return AssertionFailure() << "the simulator's control FIFO: " << std::strerror(errno);
    const std::string text = line + "\n";
    // Success means that the whole line went into the FIFO, not that the simulator has acted on
    // it; a case has to watch for the effect, for example through SimState.
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!whole)
        return AssertionFailure() << "could not hand the simulator " << Quoted(line);
    return AssertionSuccess();
}

std::string ProgramTest::SimState() const
{
    std::string s = ReadAll(RunFile("state"));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Frames from `from` on, one a line, with runs of polling (R01 and R00)
// told as a count.
std::string ProgramTest::FramesText(size_t from) const
{
    const std::vector<std::string> frames = Frames();
    std::string text;
    size_t i = from;
    while (i < frames.size()) {
        size_t end = i;
        while (end < frames.size() && (frames[end] == "#01R01" || frames[end] == "#01R00"))
            ++end;
        // Only runs of three or more are folded: polling at 4 to 8 is told as "4..8" with a count
        // of 5. Shorter runs fall through and are listed frame by frame, so i still moves on by at
        // least one each round.
        if (end - i >= 3) {
            text += "\n  " + std::to_string(i) + ".." + std::to_string(end - 1) + ": " +
                    std::to_string(end - i) + " polling frames (\"#01R01\", \"#01R00\")";
            i = end;
            continue;
        }
        text += "\n  " + std::to_string(i) + ": " + Quoted(frames[i]);
        ++i;
    }
    return text.empty() ? " none" : text;
}

AssertionResult ProgramTest::WaitFrame(size_t from, const std::string& frame,
                                       const std::string& after, double seconds)
{
    // The caller notes Frames().size() before a step and passes it as `from`, so an equal frame
    // from earlier cannot satisfy the wait. Other frames may come before or after the wanted one.
    const bool seen = Poll(
        [&] {
            const std::vector<std::string> frames = Frames();
            for (size_t i = from; i < frames.size(); ++i)
                if (frames[i] == frame)
                    return true;
            return false;
        },
        seconds);
    if (seen)
        return AssertionSuccess();
    return AssertionFailure() << "expected the controller to receive " << Quoted(frame)
                              << " within " << seconds << " s after " << after
                              << "; it received since then:" << FramesText(from);
}

AssertionResult ProgramTest::WaitQuiet(double quiet, double seconds)
{
    size_t count = Frames().size();
    double since = Now();
    // Any growth of the log, polling included, restarts the quiet period. With quiet 2 and seconds
    // 10, a last frame at 3 s gives success at about 5 s; seconds has to be larger than quiet for
    // this to succeed.
    const bool calm = Poll(
        [&] {
            const size_t now = Frames().size();
            if (now != count) {
                count = now;
                since = Now();
            }
            return Now() - since >= quiet;
        },
        seconds);
    if (calm)
        return AssertionSuccess();
    // Shows the last six frames: a count of 40 starts at 34. The comparison keeps the unsigned
    // subtraction from wrapping when there are fewer.
    return AssertionFailure() << "the program kept talking to the controller for " << seconds
                              << " s; last frames:" << FramesText(count > 6 ? count - 6 : 0);
}

std::string ProgramTest::HistDat() const { return ReadAll(RunFile("hist.dat")); }

std::string ProgramTest::SettingsFile() const { return ReadAll(RunFile("settings.ini")); }

std::string ProgramTest::OpenedOnDesktop() const { return ReadAll(RunFile("opened.log")); }

// ---- the end -------------------------------------------------------------------

AssertionResult ProgramTest::EndsWhenTheScreenIsKilled(double seconds, int* status)
{
    // The test's own session is closed before its server goes away. x_ is null from here on, so
    // the rest of the case must not use x().
    x_.reset();
    screen_->Kill();
    int ended = 0;
    if (!Reap(app_, seconds, ended))
        return AssertionFailure() << "the program was still running " << seconds
                                  << " s after its X server was killed\nprogram output:\n"
                                  << ReadAll(RunFile("program.log"));
    // The status has been collected and the system may give the number to another process, so
    // TearDown must not signal it.
    app_ = -1;
    if (status != nullptr)
        *status = ended;
    return AssertionSuccess();
}

// Not a pure query: if the program has ended, this collects its exit status, throws it away and
// clears app_. A case that wants to check the status has to use one of the ending methods instead.
bool ProgramTest::ProgramRunning()
{
    int status = 0;
    if (app_ > 0 && ::waitpid(app_, &status, WNOHANG) == app_)
        app_ = -1;
    return app_ > 0;
}

AssertionResult ProgramTest::EndsOnSignal(int sig, double seconds)
{
    ::kill(app_, sig);
    int status = 0;
    bool asked = false;
    const bool ended = Poll(
        [&] {
            // Remembered across polls, because the question may appear and vanish again before the
            // program ends.
            asked = asked || x_->FindWindow(QUIT_QUESTION_TITLE).has_value();
            return ::waitpid(app_, &status, WNOHANG) == app_;
        },
        seconds);
    if (!ended)
        return AssertionFailure() << "the program was still running " << seconds
                                  << " s after signal " << sig;
    app_ = -1;
    if (asked)
        return AssertionFailure() << "the program asked " << Quoted(QUIT_QUESTION_TITLE)
                                  << " on signal " << sig;
    // A program that dies of the signal's default action has no exit status and fails here too; it
    // has to catch the signal and exit with 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return AssertionFailure() << "the program ended with status " << status << " on signal "
                                  << sig << "\nprogram output:\n"
                                  << ReadAll(RunFile("program.log"));
    return AssertionSuccess();
}

AssertionResult ProgramTest::QuitByClick(bool duringRun)
{
    if (AssertionResult clicked = ClickControl("MAIN", "MAIN_QUIT"); !clicked)
        return clicked;
    int status = 0;
    bool asked = false;
    // Zero lets the first key press go out as soon as the question is seen; later ones keep two
    // seconds apart so that the program has time to react.
    double nextPress = 0.0;
    const bool ended = Poll(
        [&] {
            if (::waitpid(app_, &status, WNOHANG) == app_)
                return true;
            // The question's Quit button, by its mnemonic; again while the
            // question stays (a key may come before the window takes keys).
            if (x_->FindWindow(QUIT_QUESTION_TITLE)) {
                if (!asked && duringRun)
                    Shot("quit-question");
                asked = true;
                if (duringRun && Now() >= nextPress) {
                    Pause(200);
                    x_->Key("alt+q");
                    nextPress = Now() + 2.0;
                }
            }
            // An unexpected question ends the wait at once instead of using up the 20 seconds.
            // `ended` is then true although the program still runs, so the check of `asked` has to
            // come before app_ is cleared.
            return asked && !duringRun;
        },
        20.0);
    // Covers both mismatches: a question during no run, and a run that ended or timed out without
    // one. After an unexpected question app_ keeps its pid, so TearDown still stops the program.
    if (asked != duringRun)
        return AssertionFailure() << (duringRun ? "no question " : "the question ")
                                  << Quoted(QUIT_QUESTION_TITLE)
                                  << (duringRun ? " came after a click on Quit during a run"
                                                : " came after a click on Quit that expected no "
                                                  "run to be going (QuitByClick(true) quits "
                                                  "during a run)");
    if (!ended)
        return AssertionFailure() << "the program was still running 20 s after a click on Quit";
    app_ = -1;
    // Tells an exit with a wrong status from a death by signal, since each is decoded from the
    // wait status by its own macro.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return AssertionFailure()
               << "the program ended with "
               << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                     : "signal " + std::to_string(WTERMSIG(status)))
               << " after a click on Quit; expected exit status 0\nprogram output:\n"
               << ReadAll(RunFile("program.log"));
    // The program was started with dir_ as its working folder, so its history file is looked for
    // there, and only after the exit, when it can no longer be half written by the program.
    if (!fs::exists(RunFile("hist.dat")))
        return AssertionFailure() << "no hist.dat after a click on Quit";
    if (HistDat().find("Program started!") == std::string::npos)
        return AssertionFailure() << "hist.dat after a click on Quit lacks \"Program started!\":\n"
                                  << HistDat();
    return AssertionSuccess();
}

}  // namespace e2e
