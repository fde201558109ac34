// A long stretch of monitoring against the simulated controller while the
// line misbehaves at random (silence, garbage before "#", bytes trickling,
// hang-ups with the device coming back) and GO and STOP are pressed at
// random. Nothing crashes or hangs, never two workers at once, every fault
// the operator should hear about is in the history, the harmless ones are
// not, and the history comes back from hist.dat exactly as the list held it.
//
// RX_SOAK_SECONDS sets the length (45 s), RX_SOAK_SEED repeats a run.
#include "tests/common/sim_fixture.h"

#include "history/Histbuf.h"
#include "link/serial.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/rs232.h"
#include "platform/threadpool.h"
#include "platform/utility.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace linktest {
namespace {

// A worker or the UI thread that shows no sign of life for this long is
// taken as hung.
constexpr double STALL_LIMIT_S = 20.0;
// The longest a fault may take to show: a time-out of 3 s per byte, the
// popups after it, and a cycle's pause.
constexpr double FAULT_SHOWS_WITHIN_S = 15.0;

double SoakSeconds()
{
    const char* s = std::getenv("RX_SOAK_SECONDS");
    const double v = s != nullptr ? std::atof(s) : 0.0;
    return v > 0.0 ? v : 45.0;
}

unsigned SoakSeed()
{
    if (const char* s = std::getenv("RX_SOAK_SEED"))
        return static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

enum class Fault { Silence, Garbage, TrickleTimeout, HangUp, StrayBytes, SlowTrickle };
constexpr std::array<Fault, 6> allFaults{Fault::Silence, Fault::Garbage,    Fault::TrickleTimeout,
                                         Fault::HangUp,  Fault::StrayBytes, Fault::SlowTrickle};

const char* Name(Fault f)
{
    switch (f) {
    case Fault::Silence: return "silence";
    case Fault::Garbage: return "garbage before #";
    case Fault::TrickleTimeout: return "trickle past the time-out";
    case Fault::HangUp: return "hang-up";
    case Fault::StrayBytes: return "a few stray bytes before #";
    case Fault::SlowTrickle: return "slow trickle";
    }
    return "?";
}

// The error line the operator finds in the history for a fault; nullptr for
// the faults the link rides out (up to four stray bytes before "#" are
// skipped, and the time-out is per byte, so a slow but steady reply is
// read whole).
const char* ErrorText(Fault f)
{
    switch (f) {
    case Fault::Silence:
    case Fault::TrickleTimeout: return GetRS232ErrorString(RS232_ERR_TIMEOUT);
    case Fault::Garbage: return GetRS232ErrorString(RS232_ERR_FRAMING);
    case Fault::HangUp: return GetRS232ErrorString(RS232_ERR_DEVICE_GONE);
    default: return nullptr;
    }
}

// Watches from its own thread: the most pool functions (monitor workers)
// ever counted at once, and whether the UI thread and the worker still move.
// A hang cannot be reported by the hung thread, so the watchdog ends the
// program with its message.
class Watchdog {
public:
    Watchdog(const SimController& sim, unsigned seed) : sim_(sim), seed_(seed)
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~Watchdog()
    {
        stop_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The UI thread's sign of life, and what it is doing (a literal).
    void Beat(const char* doing)
    {
        ++beats_;
        doing_ = doing;
    }
    int MostWorkers() const { return mostWorkers_.load(); }

private:
    void Run()
    {
        using clock = std::chrono::steady_clock;
        long lastBeats = -1;
        size_t lastFrames = 0;
        auto uiMoved = clock::now();
        auto workerMoved = clock::now();
        auto nextLook = clock::now();
        while (!stop_) {
            const int workers = CmtRunningThreadPoolFunctions();
            if (workers > mostWorkers_)
                mostWorkers_ = workers;
            const auto now = clock::now();
            if (now >= nextLook) {
                nextLook = now + std::chrono::milliseconds(250);
                const long beats = beats_.load();
                if (beats != lastBeats) {
                    lastBeats = beats;
                    uiMoved = now;
                }
                // The worker's sign of life is its requests on the line.
                const size_t frames = sim_.Frames().size();
                if (frames != lastFrames || workers == 0) {
                    lastFrames = frames;
                    workerMoved = now;
                }
                const auto stalled = [&](clock::time_point since) {
                    return std::chrono::duration<double>(now - since).count() > STALL_LIMIT_S;
                };
                if (stalled(uiMoved))
                    Fail("the UI thread", workers);
                if (stalled(workerMoved))
                    Fail("the monitoring worker", workers);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    [[noreturn]] void Fail(const char* who, int workers) const
    {
        std::fprintf(stderr,
                     "soak watchdog: %s made no progress for %.0f s (UI thread doing: %s; "
                     "monitorState %d; pool functions %d; seed %u)\n",
                     who, STALL_LIMIT_S, doing_.load(), programState.monitorState.load(), workers,
                     seed_);
        std::fflush(stderr);
        std::abort();
    }

    const SimController& sim_;
    const unsigned seed_;
    std::atomic<bool> stop_{false};
    std::atomic<long> beats_{0};
    std::atomic<const char*> doing_{"start"};
    std::atomic<int> mostWorkers_{0};
    std::thread thread_;
};

std::vector<std::string> HistoryLabels(int panel)
{
    int count = 0;
    GetNumListItems(panel, HIST_LIST, count);
    std::vector<std::string> labels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        GetLabelFromIndex(panel, HIST_LIST, i, labels[static_cast<size_t>(i)]);
    return labels;
}

// A line as the event log builds it: optional date and time, a kind's
// colour and prefix (white text after the four coloured kinds), one line.
bool WellFormed(std::string_view line)
{
    if (line.size() > static_cast<size_t>(HIST_MAX_LINE) ||
        line.find_first_of("\r\n") != std::string_view::npos)
        return false;
    const auto digits = [&line](size_t at, size_t lo, size_t hi) {
        size_t n = 0;
        while (at + n < line.size() && n < hi && line[at + n] >= '0' && line[at + n] <= '9')
            ++n;
        return n >= lo ? n : 0;
    };
    // "%d/%d %02d:%02d "
    size_t at = 0;
    if (const size_t month = digits(0, 1, 2); month > 0 && line.substr(month, 1) == "/") {
        const size_t day = digits(month + 1, 1, 2);
        const size_t time = month + 1 + day;
        if (day == 0 || line.substr(time, 1) != " " || digits(time + 1, 2, 2) != 2 ||
            line.substr(time + 3, 1) != ":" || digits(time + 4, 2, 2) != 2 ||
            line.substr(time + 6, 1) != " ")
            return false;
        at = time + 7;
    }
    static const std::string_view heads[] = {
        "\x1b"
        "fg00FF00DONE: \x1b"
        "fgFFFFFF",
        "\x1b"
        "fgFFFF00INFO: \x1b"
        "fgFFFFFF",
        "\x1b"
        "fgFF00FFWARN: \x1b"
        "fgFFFFFF",
        "\x1b"
        "fgFF0000ERR : \x1b"
        "fgFFFFFF",
        "\x1b"
        "fgFFFFFFSTAT: ",
    };
    const std::string_view rest = line.substr(at);
    return std::any_of(std::begin(heads), std::end(heads), [rest](std::string_view head) {
        return rest.substr(0, head.size()) == head;
    });
}

// The check itself, on lines the event log builds and on torn ones.
TEST(HistoryLineForm, TellsLoggedLinesFromTornOnes)
{
    const HistStamp stamp{12, 31, 23, 59};
    for (int kind = HIST_DONE; kind <= HIST_RESET; ++kind) {
        const std::string line = BuildHistLine(kind, "text", 0, &stamp);
        EXPECT_TRUE(WellFormed(line)) << line;
        EXPECT_TRUE(WellFormed(BuildHistLine(kind, "text", 0, nullptr)));
        EXPECT_FALSE(WellFormed(line.substr(0, 15))) << "cut inside its colour code";
        EXPECT_FALSE(WellFormed(line.substr(6))) << "cut inside its date";
    }
    const std::string error = BuildHistLine(HIST_ERR, "text", 0, &stamp);
    for (const std::string& bad :
         {std::string("text"), std::string(), error + "\r", "12/31 2359 " + error.substr(12),
          std::string(HIST_MAX_LINE + 1, 'x')})
        EXPECT_FALSE(WellFormed(bad)) << bad;
}

class SoakTest : public LinkTest {
protected:
    std::vector<std::string> SimArgs() const override
    {
        return {"--tau", "0", "--noise", "0", "--link", files_.file("port")};
    }

    void SetUp() override
    {
        LinkTest::SetUp();
        if (HasFatalFailure())
            return;
        // COM1 by the link: after a hang-up the simulator opens a new
        // pseudo-terminal and points the link at it, and the port follows
        // the link on its next write, as it follows a re-plugged adapter.
        MapPort(1, files_.file("port"));
        ASSERT_EQ(OpenComPort(1), 0);
        histFileName = files_.file("hist.dat");
    }

    int PressGo() { return GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0); }

    // Turns the event loop until pred() holds or the time is up; every turn
    // is a sign of life for the watchdog.
    bool Until(const std::function<bool()>& pred, double seconds, const char* doing)
    {
        const double until = Timer() + seconds;
        for (;;) {
            watchdog_->Beat(doing);
            if (pred())
                return true;
            if (Timer() > until)
                return false;
            testutil::PumpEvents(5);
        }
    }

    void Idle(double seconds, const char* doing)
    {
        Until([] { return false; }, seconds, doing);
    }

    // A line of our own before each fault, so that its effects are looked
    // for after it however many lines the list has dropped meanwhile.
    std::string Mark(Fault f)
    {
        const std::string mark = "soak fault " + std::to_string(++faultCount_) + ": " + Name(f);
        SendStat(HIST_INFO, mark, 0, 0);
        return mark;
    }

    // Lines after the mark that contain text (list labels, UI thread).
    int LinesAfter(const std::string& mark, const std::string& text)
    {
        const std::vector<std::string> labels = HistoryLabels(histPanel);
        auto it = std::find_if(labels.rbegin(), labels.rend(), [&](const std::string& l) {
            return l.find(mark) != std::string::npos;
        });
        if (it == labels.rend())
            return -1;
        return static_cast<int>(std::count_if(labels.rbegin(), it, [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    // The history from the mark on, one line each (failure messages).
    std::string LinesFrom(const std::string& mark)
    {
        const std::vector<std::string> labels = HistoryLabels(histPanel);
        std::string text;
        bool on = false;
        for (const std::string& l : labels) {
            on = on || l.find(mark) != std::string::npos;
            if (on)
                text += "  " + l + "\n";
        }
        return text;
    }

    static bool Running() { return programState.monitorState.load() == 2 && MonitorWorkerAlive(); }

    void Inject(Fault f, std::mt19937& rng)
    {
        // A run that was stopped must have ended first: the fault is meant
        // for a run that goes on, or for the next GO.
        ASSERT_TRUE(Until([] { return Running() || !MonitorWorkerAlive(); }, FAULT_SHOWS_WITHIN_S,
                          "waiting for an end"))
            << "a stopped worker did not end";
        // A hung-up line must be back before the next fault: a fault meant
        // for the controller cannot reach a device that is not there.
        ASSERT_TRUE(Until([this] { return std::filesystem::exists(files_.file("port")); },
                          FAULT_SHOWS_WITHIN_S, "waiting for the device to come back"))
            << "the simulator's device did not come back";
        const bool duringRun = Running();
        const std::string mark = Mark(f);
        const int readingsBefore = sim->CountFrames("#01R00");
        sim->Command("fault clear");
        const auto pick = [&rng](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        switch (f) {
        case Fault::Silence: sim->Command("fault silence 1"); break;
        case Fault::Garbage:
            sim->Command("fault garbage " + std::to_string(pick(5, 12)) + " 1");
            break;
        case Fault::TrickleTimeout:
            // Its first byte, then the next one later than the 3 s a byte
            // may take (a short reply, so the simulator is not tied up for
            // the rest of a long one).
            sim->Command("reply #0");
            sim->Command("fault trickle 3300 1");
            break;
        case Fault::HangUp:
            sim->Command("fault hangup " + std::to_string(duringRun ? pick(1, 3) : 0) + " " +
                         std::to_string(pick(100, 1500)));
            break;
        case Fault::StrayBytes:
            sim->Command("fault garbage " + std::to_string(pick(1, 4)) + " 1");
            break;
        case Fault::SlowTrickle:
            sim->Command("fault trickle " + std::to_string(pick(20, 120)) + " " +
                         std::to_string(pick(1, 2)));
            break;
        }
        ++injected_[static_cast<size_t>(f)];
        if (!duringRun)
            PressGo();  // the setpoint exchange meets the fault

        const std::string context = std::string(Name(f)) + (duringRun ? " during a run" : " at GO");
        if (const char* text = ErrorText(f)) {
            const std::string line = BuildHistLine(HIST_ERR, text, 0, nullptr);
            const bool shown =
                Until([&] { return !MonitorWorkerAlive() && LinesAfter(mark, line) > 0; },
                      FAULT_SHOWS_WITHIN_S, "waiting for a fault to show");
            EXPECT_TRUE(shown) << context << ": no \"" << text << "\" line in the history after\n"
                               << LinesFrom(mark);
            if (shown)
                ++shown_[static_cast<size_t>(f)];
            EXPECT_EQ(programState.monitorState.load(), 1) << context;
            if (f == Fault::HangUp) {
                // The device comes back under the same name: the next GO
                // reaches it without the port being opened by hand.
                ASSERT_TRUE(Until([this] { return std::filesystem::exists(files_.file("port")); },
                                  FAULT_SHOWS_WITHIN_S, "waiting for the device to come back"));
                PressGo();
                EXPECT_TRUE(Running()) << context << ": no run on the device that came back\n"
                                       << LinesFrom(mark);
            }
        } else {
            // The run goes on (or starts) and reads on, and nobody is told.
            if (!duringRun) {
                EXPECT_TRUE(Running()) << context << ": GO did not start the run";
            }
            const bool readOn =
                Until([&] { return sim->CountFrames("#01R00") >= readingsBefore + 3; },
                      FAULT_SHOWS_WITHIN_S, "reading through a harmless fault");
            EXPECT_TRUE(readOn) << context;
            EXPECT_TRUE(Running()) << context << ": the run ended";
            EXPECT_EQ(LinesAfter(mark, "ERR : "), 0) << context << ": an error was reported\n"
                                                     << LinesFrom(mark);
            if (readOn)
                ++shown_[static_cast<size_t>(f)];
        }
    }

    testutil::TempDir files_;
    std::unique_ptr<Watchdog> watchdog_;
    int faultCount_ = 0;
    std::array<int, allFaults.size()> injected_{};
    std::array<int, allFaults.size()> shown_{};
};

TEST_F(SoakTest, RandomFaultsAndPressesLeaveNoHangNoSecondWorkerAndAWholeHistory)
{
    const double seconds = SoakSeconds();
    const unsigned seed = SoakSeed();
    std::printf("soak: %.0f s, seed %u (RX_SOAK_SEED=%u repeats it)\n", seconds, seed, seed);
    std::fflush(stdout);
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 rng(seed);

    // An earlier run's history, restored as start-up restores it.
    {
        std::ofstream earlier(histFileName, std::ios::binary);
        for (int i = 0; i < 25; ++i) {
            const HistStamp stamp{12, 1, 8, i};
            earlier << BuildHistLine(HIST_STAT, "earlier run, line " + std::to_string(i), 0, &stamp)
                    << "\n";
        }
    }
    ASSERT_EQ(InitHistoryViewer(1, 0), 0);
    ASSERT_EQ(histCount, 25u);

    watchdog_ = std::make_unique<Watchdog>(*sim, seed);
    // The first GO reads the controller, as start-up would have.
    PressGo();
    ASSERT_EQ(programState.monitorState.load(), 1) << "the controller could not be read";

    // Each fault kind in turn, in an order shuffled afresh every round, so
    // that every kind comes at least once in any but the shortest soak.
    std::vector<Fault> bag;
    const double end = Timer() + seconds;
    int presses = 0;
    int ignoredGo = 0;
    while (Timer() < end && !HasFatalFailure()) {
        const int action = std::uniform_int_distribution<int>(0, 99)(rng);
        if (action < 35 || (action < 50 && !Running())) {
            PressGo();
            ++presses;
        } else if (action < 50) {
            // STOP, then GO before the worker has reported its end: the GO
            // is ignored.
            const int writes = sim->CountFrames("#01E01");
            PressGo();
            PressGo();
            presses += 2;
            ++ignoredGo;
            EXPECT_EQ(programState.monitorState.load(), 1);
            EXPECT_LE(CmtRunningThreadPoolFunctions(), 1);
            Idle(0.1, "after STOP and GO");
            EXPECT_EQ(sim->CountFrames("#01E01"), writes) << "a setpoint write for a second run";
        } else if (action < 75) {
            if (bag.empty()) {
                bag.assign(allFaults.begin(), allFaults.end());
                std::shuffle(bag.begin(), bag.end(), rng);
            }
            const Fault f = bag.back();
            bag.pop_back();
            Inject(f, rng);
        } else {
            Idle(std::uniform_int_distribution<int>(100, 1500)(rng) / 1000.0,
                 "letting a run go on");
        }
        EXPECT_LE(CmtRunningThreadPoolFunctions(), 1);
    }

    // Wind down: the line healthy again, the run stopped and its end reported.
    sim->Command("fault clear");
    if (programState.monitorState.load() == 2)
        PressGo();
    ASSERT_TRUE(Until([] { return !MonitorWorkerAlive(); }, FAULT_SHOWS_WITHIN_S,
                      "waiting for the last end"))
        << "the last worker did not end (seed " << seed << ")";
    testutil::PumpEvents(50);
    const int mostWorkers = watchdog_->MostWorkers();
    watchdog_.reset();

    std::printf("soak: %d presses, %d GO presses while a worker was ending\n", presses, ignoredGo);
    for (const Fault f : allFaults)
        std::printf("soak: %-28s injected %2d, as expected %2d\n", Name(f),
                    injected_[static_cast<size_t>(f)], shown_[static_cast<size_t>(f)]);
    EXPECT_EQ(mostWorkers, 1) << "workers at once (seed " << seed << ")";
    for (const Fault f : allFaults)
        EXPECT_EQ(shown_[static_cast<size_t>(f)], injected_[static_cast<size_t>(f)])
            << Name(f) << ", seed " << seed;
    if (seconds >= 45.0) {
        for (const Fault f : allFaults)
            EXPECT_GT(injected_[static_cast<size_t>(f)], 0)
                << Name(f) << " never came (seed " << seed << ")";
    }

    // Every run that started was reported ended exactly once, stopped or
    // failed ("...parameters. Monitoring stopped!").
    const std::vector<std::string> labels = HistoryLabels(histPanel);
    ASSERT_EQ(labels.size(), histCount);
    if (labels.size() < 1000) {
        EXPECT_GT(HistoryLinesWith("Monitoring started,"), 0);
        EXPECT_EQ(HistoryLinesWith("Monitoring started,"), HistoryLinesWith("Monitoring stopped!"));
    }

    // Saved by the quit path, loaded by start-up's: the same lines in the
    // same order, each one well-formed.
    CloseHistory();
    histPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(histPanel, 0);
    ResetHistoryState();
    histFileName = files_.file("hist.dat");
    ASSERT_EQ(InitHistoryViewer(1, 0), 0);
    const std::vector<std::string> loaded = HistoryLabels(histPanel);
    EXPECT_EQ(loaded, labels);
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_TRUE(WellFormed(loaded[i])) << "line " << i << ": " << loaded[i];
}

}  // namespace
}  // namespace linktest
