#include "tests/e2e/program_fixture.h"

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

namespace {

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

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Poll(const std::function<bool()>& done, double seconds)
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

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The program's environment: ours, less whatever would pick another display,
// platform, language or settings store.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra)
{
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
        if (!drop)
            env.emplace_back(v);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A child process with its output in a log file and, when asked, a pipe on
// its standard input (the simulator ends when that closes).
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& env,
            const std::string& cwd, const std::string& log, int* stdinWriter, std::string& error)
{
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (std::string& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2] = {-1, -1};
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
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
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
    return Poll([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
}

void Terminate(pid_t& pid)
{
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

std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

}  // namespace

void ProgramTest::SetUp()
{
    std::string error;
    ASSERT_TRUE(panels_.Load(RX_BUILD_DIR "/share/ui", error)) << error;
    screen_ = std::make_unique<VirtualScreen>(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_TRUE(screen_->error().empty()) << screen_->error();
    x_ = std::make_unique<XSession>(screen_->display());
    ASSERT_TRUE(x_->error().empty()) << x_->error();
    std::string tmpl = (fs::temp_directory_path() / "rx7300-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    dir_ = tmpl;
    // Keep the pointer off every window until a step moves it.
    x_->MoveTo({SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1});
}

void ProgramTest::TearDown()
{
    if (HasFailure())
        KeepEvidence();
    StopProgram();
    StopSimulator();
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
    fs::remove_all(keep, ec);
    fs::create_directories(keep, ec);
    if (x_ && x_->error().empty())
        x_->SavePng((keep / "screen.png").string());
    for (const char* name :
         {"frames.log", "program.log", "sim.log", "hist.dat", "settings.ini", "state"})
        fs::copy_file(fs::path(dir_) / name, keep / name, fs::copy_options::overwrite_existing, ec);
    std::printf("The screen and files of this failed run are kept in %s\n", keep.c_str());
}

void ProgramTest::StopProgram() { Terminate(app_); }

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
                                        "--tau",
                                        "0",
                                        "--noise",
                                        "0"};
    simArgs.insert(simArgs.end(), launch.simArgs.begin(), launch.simArgs.end());
    std::string error;
    sim_ = Spawn(simArgs, ProgramEnvironment({}), dir_, RunFile("sim.log"), &simStdin_, error);
    if (sim_ < 0)
        return AssertionFailure() << error;
    if (!Poll([&] { return fs::exists(link) && fs::exists(RunFile("state")); }, 15.0))
        return AssertionFailure() << "the simulator made no device link within 15 s: "
                                  << ReadAll(RunFile("sim.log"));

    // The six persisted values as an earlier quit leaves them (sound off for
    // a silent machine), and COM1 mapped to the simulator.
    char chart[16];
    std::snprintf(chart, sizeof chart, "%08x", launch.chartTime);
    std::ofstream(RunFile("settings.ini")) << "[SOFTWARE\\Vantor\\RX7300 Programmer]\n"
                                           << "\"COM\"=dword:00000001\n"
                                           << "\"LOGTF\"=dword:00000000\n"
                                           << "\"CHRTT\"=dword:" << chart << "\n"
                                           << "\"HIST\"=dword:00000000\n"
                                           << "\"INTRO\"=dword:00000000\n"
                                           << "\"MAXIMIZE\"=dword:00000000\n\n"
                                           << "[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n"
                                           << "\"COM1\"=\"" << link << "\"\n";

    const std::string runtime = RunFile("runtime");
    ::mkdir(runtime.c_str(), 0700);
    const std::vector<std::string> env = ProgramEnvironment(
        {"DISPLAY=" + screen_->display(), "QT_QPA_PLATFORM=xcb", "LANG=" + launch.locale,
         "LC_ALL=" + launch.locale, "RX7300_SETTINGS_FILE=" + RunFile("settings.ini"),
         "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + RunFile("config"),
         "XDG_DATA_HOME=" + RunFile("data"), "RX7300_RUNS_DIR=" + RunFile("runs")});
    app_ = Spawn({RX_BUILD_DIR "/app/rx7300-programmer"}, env, dir_, RunFile("program.log"),
                 nullptr, error);
    if (app_ < 0)
        return AssertionFailure() << error;

    if (AssertionResult shown = WaitShown("MAIN", START_SECONDS); !shown)
        return shown << "\nprogram output:\n" << ReadAll(RunFile("program.log"));
    if (AssertionResult usable = WaitUsable("MAIN", "MAIN_PRESET_12", START_SECONDS); !usable)
        return usable << "\nframes received:\n" << FramesText(0);
    Shot("ready");
    return AssertionSuccess();
}

bool ProgramTest::Eventually(const std::function<bool()>& done, double seconds)
{
    return Poll(done, seconds);
}

// ---- windows and controls ------------------------------------------------------

std::optional<ShownWindow> ProgramTest::PanelWindow(const std::string& panel) const
{
    const PanelLayout* p = panels_.Panel(panel);
    if (p == nullptr)
        return std::nullopt;
    return x_->FindWindow(p->title);
}

AssertionResult ProgramTest::WaitShown(const std::string& panel, double seconds)
{
    const PanelLayout* p = panels_.Panel(panel);
    if (p == nullptr)
        return AssertionFailure() << "no panel " << panel << " in the panel files";
    return WaitTitleShown(p->title, seconds);
}

AssertionResult ProgramTest::WaitGone(const std::string& panel, double seconds)
{
    const PanelLayout* p = panels_.Panel(panel);
    if (p == nullptr)
        return AssertionFailure() << "no panel " << panel << " in the panel files";
    return WaitTitleGone(p->title, seconds);
}

namespace {

std::string WindowList(const std::vector<ShownWindow>& windows)
{
    std::string list;
    for (const ShownWindow& w : windows)
        list += "\n  " + Quoted(w.title) + " at " + std::to_string(w.rect.x) + "," +
                std::to_string(w.rect.y) + " " + std::to_string(w.rect.width) + "x" +
                std::to_string(w.rect.height);
    return list.empty() ? " none" : list;
}

}  // namespace

AssertionResult ProgramTest::WaitTitleShown(const std::string& title, double seconds)
{
    if (Poll([&] { return x_->FindWindow(title).has_value(); }, seconds))
        return AssertionSuccess();
    return AssertionFailure() << "expected a window titled " << Quoted(title) << " within "
                              << seconds << " s; windows shown:" << WindowList(x_->Windows());
}

AssertionResult ProgramTest::WaitTitleGone(const std::string& title, double seconds)
{
    if (Poll([&] { return !x_->FindWindow(title).has_value(); }, seconds))
        return AssertionSuccess();
    return AssertionFailure() << "expected the window titled " << Quoted(title)
                              << " to close within " << seconds
                              << " s; windows shown:" << WindowList(x_->Windows());
}

AssertionResult ProgramTest::Locate(const std::string& panel, const std::string& control,
                                    Rect& where) const
{
    const PanelLayout* p = panels_.Panel(panel);
    if (p == nullptr)
        return AssertionFailure() << "no panel " << panel << " in the panel files";
    const auto c = p->controls.find(control);
    if (c == p->controls.end())
        return AssertionFailure() << "no control " << control << " on panel " << panel;
    const std::optional<ShownWindow> w = x_->FindWindow(p->title);
    if (!w)
        return AssertionFailure() << "the window " << Quoted(p->title) << " of " << control
                                  << " is not shown; windows shown:" << WindowList(x_->Windows());
    // The panel's area fills the window below its menu bar, if it has one,
    // at one screen pixel per logical pixel.
    const int menuHeight = w->rect.height - p->height;
    if (w->rect.width != p->width || menuHeight < 0 || menuHeight > 60)
        return AssertionFailure()
               << "the window " << Quoted(p->title) << " is " << w->rect.width << "x"
               << w->rect.height << " but its panel is " << p->width << "x" << p->height
               << ": a scaled or resized window cannot be mapped to the panel file";
    where = {w->rect.x + c->second.rect.x, w->rect.y + menuHeight + c->second.rect.y,
             c->second.rect.width, c->second.rect.height};
    return AssertionSuccess();
}

AssertionResult ProgramTest::ClickControl(const std::string& panel, const std::string& control)
{
    Rect r;
    if (AssertionResult found = Locate(panel, control, r); !found)
        return found;
    x_->Click(r.Center());
    return AssertionSuccess();
}

AssertionResult ProgramTest::ClickPreset(const std::string& label)
{
    const PanelLayout* main = panels_.Panel("MAIN");
    if (main == nullptr)
        return AssertionFailure() << "no MAIN panel";
    for (const auto& [name, c] : main->controls)
        if (name.rfind("MAIN_PRESET_", 0) == 0 && name != "MAIN_PRESET_TITLE" && c.label == label)
            return ClickControl("MAIN", name);
    return AssertionFailure() << "no preset button labelled " << Quoted(label)
                              << " in the panel file";
}

AssertionResult ProgramTest::ChooseMenu(const std::string& itemConstant)
{
    const MenuEntry* item = panels_.Menu(itemConstant);
    if (item == nullptr)
        return AssertionFailure() << "no menu item " << itemConstant << " in the panel files";
    if (!item->firstMenu)
        return AssertionFailure() << "only the first menu of the bar can be clicked open";
    const PanelLayout* main = panels_.Panel("MAIN");
    const std::optional<ShownWindow> w = PanelWindow("MAIN");
    if (!w)
        return AssertionFailure() << "the main window is not shown";
    const int menuHeight = w->rect.height - main->height;
    const size_t before = x_->Windows().size();
    // The first title of the bar starts at its left end.
    x_->Click({w->rect.x + 16, w->rect.y + menuHeight / 2});
    if (!Poll([&] { return x_->Windows().size() > before; }, 10.0))
        return AssertionFailure() << "the menu " << Quoted(item->menuLabel)
                                  << " did not open on a click on its title; windows shown:"
                                  << WindowList(x_->Windows());
    Shot("menu-open");
    x_->Key(std::string(1, Mnemonic(item->label)));
    return AssertionSuccess();
}

AssertionResult ProgramTest::ChooseInRing(const std::string& panel, const std::string& ring,
                                          const std::string& entry)
{
    const size_t before = x_->Windows().size();
    if (AssertionResult clicked = ClickControl(panel, ring); !clicked)
        return clicked;
    if (!Poll([&] { return x_->Windows().size() > before; }, 10.0))
        return AssertionFailure() << "the list of " << ring << " did not open on a click";
    Shot("ring-open");
    x_->Type(entry.substr(0, 3));
    x_->Key("Return");
    if (!Poll([&] { return x_->Windows().size() == before; }, 10.0))
        return AssertionFailure() << "the list of " << ring << " did not close after choosing "
                                  << Quoted(entry);
    return AssertionSuccess();
}

AssertionResult ProgramTest::ReadDisplay(const std::string& panel, const std::string& control,
                                         std::string& text)
{
    Rect r;
    if (AssertionResult found = Locate(panel, control, r); !found)
        return found;
    x_->ClearPrimarySelection();
    x_->MultiClick(r.Center(), 3);
    const std::optional<std::string> selected = x_->PrimarySelection(5.0);
    // Leave the pointer where it does not light up a control.
    x_->MoveTo({SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1});
    if (!selected)
        return AssertionFailure() << "a triple click on " << control << " selected no text";
    text = *selected;
    return AssertionSuccess();
}

AssertionResult ProgramTest::DisplaysShow(const std::string& sv, const std::string& pv)
{
    std::string shownSv, shownPv, unread;
    const bool shown = Poll(
        [&] {
            unread.clear();
            if (AssertionResult r = ReadDisplay("MAIN", "MAIN_SV_DISPLAY", shownSv); !r) {
                unread = r.message();
                return false;
            }
            if (AssertionResult r = ReadDisplay("MAIN", "MAIN_PV_DISPLAY", shownPv); !r) {
                unread = r.message();
                return false;
            }
            return shownSv == sv && shownPv == pv;
        },
        10.0);
    if (shown)
        return AssertionSuccess();
    if (!unread.empty())
        return AssertionFailure() << "expected the set value display to show " << Quoted(sv)
                                  << " and the process value display " << Quoted(pv)
                                  << "; they could not be read: " << unread;
    return AssertionFailure() << "expected the set value display to show " << Quoted(sv)
                              << " and the process value display " << Quoted(pv) << "; they show "
                              << Quoted(shownSv) << " and " << Quoted(shownPv);
}

AssertionResult ProgramTest::WaitUsable(const std::string& panel, const std::string& control,
                                        double seconds)
{
    Rect r;
    int luma = 255;
    const bool usable = Poll(
        [&] {
            if (!Locate(panel, control, r))
                return false;
            const Pixels face = x_->Grab(r.Inset(4));
            luma = face.MinLuma();
            return luma < DARK_TEXT_LUMA && face.MaxLuma() > LIGHT_FACE_LUMA;
        },
        seconds);
    if (usable)
        return AssertionSuccess();
    return AssertionFailure() << control << " still looks dimmed after " << seconds
                              << " s (darkest pixel of its caption: luma " << luma << ")";
}

void ProgramTest::Shot(const std::string& step)
{
    const char* folder = std::getenv("RX7300_E2E_SHOTS");
    if (folder == nullptr || *folder == '\0')
        return;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++shotCount_);
    std::error_code ec;
    fs::create_directories(folder, ec);
    x_->SavePng((fs::path(folder) / (TestName() + "-" + number + "-" + step + ".png")).string());
}

// ---- wire and files ------------------------------------------------------------

std::vector<std::string> ProgramTest::Frames() const
{
    std::istringstream in(ReadAll(RunFile("frames.log")));
    std::vector<std::string> frames;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        frames.push_back(line);
    }
    return frames;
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
    return AssertionFailure() << "the program kept talking to the controller for " << seconds
                              << " s; last frames:" << FramesText(count > 6 ? count - 6 : 0);
}

std::string ProgramTest::HistDat() const { return ReadAll(RunFile("hist.dat")); }

std::string ProgramTest::SettingsFile() const { return ReadAll(RunFile("settings.ini")); }

// ---- the end -------------------------------------------------------------------

AssertionResult ProgramTest::QuitByClick()
{
    if (AssertionResult clicked = ClickControl("MAIN", "MAIN_QUIT"); !clicked)
        return clicked;
    int status = 0;
    if (!Reap(app_, 20.0, status))
        return AssertionFailure() << "the program was still running 20 s after a click on Quit";
    app_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return AssertionFailure()
               << "the program ended with "
               << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                     : "signal " + std::to_string(WTERMSIG(status)))
               << " after a click on Quit; expected exit status 0\nprogram output:\n"
               << ReadAll(RunFile("program.log"));
    if (!fs::exists(RunFile("hist.dat")))
        return AssertionFailure() << "no hist.dat after a click on Quit";
    if (HistDat().find("Program started!") == std::string::npos)
        return AssertionFailure() << "hist.dat after a click on Quit lacks \"Program started!\":\n"
                                  << HistDat();
    return AssertionSuccess();
}

}  // namespace e2e
