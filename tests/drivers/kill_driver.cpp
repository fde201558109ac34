// The crash tests' program: the whole program (like the quit driver), or a
// loop of bare saves, for a test that kills it with SIGKILL at a moment of
// its choosing and then looks at what is left on the disk.
//
// Environment:
//   RX7300_STOP_AT=<file name>:<n>  the whole program; on the n-th time a
//       file of that name is about to be replaced (its new contents complete
//       in the temporary file, the rename not yet made) print
//       "STOPPED <path>" on standard output and wait there for the kill.
//   RX7300_QUIT_AFTER_MS  when the Quit button is pressed (default 6000;
//       later when the main window is not built by then; negative: never).
//   RX7300_ANNOUNCE=1  print "READY" on standard output once the main window
//       is built and its history loaded.
//   RX7300_PRESS_GO=1  press GO once the controller's parameters are read
//       (a monitoring run starts and goes on until the kill).
//   RX7300_SAVE_LOOP=history|settings  no program: save hist.dat (a large
//       history) or write the settings store, alternating between two
//       contents A and B without end. Each content is first saved once and
//       copied to "<file>.A" / "<file>.B" beside it, then "READY" is printed.
//   RX7300_SAVE_LOOP=runlog  no program: a run's data file in the runs
//       folder, written reading after reading without end (the n-th with
//       set value n, from 0), printing "LINE <n>" once reading n is written.
// Popups are answered at once and written to standard error.
#include "app/launchexe.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "monitor/runlog.h"
#include "platform/registry.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::string stopName;
int stopAt = 0;
std::atomic<int> stopSeen{0};

int AnswerPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    std::fprintf(stderr, "POPUP %.*s | %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(message.size()), message.data());
    return VAL_GENERIC_POPUP_BTN1;
}

void Say(const std::string& line)
{
    // Straight to the descriptor: nothing may stay in a buffer when the
    // kill comes.
    const std::string text = line + "\n";
    (void)::write(STDOUT_FILENO, text.data(), text.size());
}

void StopBeforeReplace(std::string_view target)
{
    if (std::filesystem::path(std::string(target)).filename() != stopName)
        return;
    if (++stopSeen != stopAt)
        return;
    Say("STOPPED " + std::string(target));
    for (;;)
        ::pause();
}

// Quit as the operator can: from the main window, once it is built (the
// history restored) and its first controller exchanges are over. On a busy
// machine the intro may last longer than the delay asked for.
void PressQuitOnceBuilt()
{
    if (mainPanel <= 0 || introPanel != 0 || histSaveOnClose != 1) {
        QTimer::singleShot(100, [] { PressQuitOnceBuilt(); });
        return;
    }
    QTimer::singleShot(300, [] { FakeCtrlEvent(mainPanel, MAIN_QUIT, EVENT_COMMIT, 0, 0); });
}

void PressGoOnceReady()
{
    if (mainPanel <= 0 || introPanel != 0 || programState.monitorState.load() != 1) {
        QTimer::singleShot(100, [] { PressGoOnceReady(); });
        return;
    }
    FakeCtrlEvent(mainPanel, MAIN_GO, EVENT_COMMIT, 0, 0);
}

std::vector<std::string> HistoryContent(char variant)
{
    // A full list of lines as the event log writes them.
    std::vector<std::string> lines;
    for (int i = 0; i < 1001; ++i) {
        const HistStamp stamp{1 + i % 12, 1 + i % 28, i % 24, i % 60};
        lines.push_back(BuildHistLine(1 + i % 5,
                                      "saved history line " + std::to_string(i) + " of variant " +
                                          variant +
                                          ", with enough text to look like a serial error report",
                                      0, &stamp));
    }
    return lines;
}

void CopyTo(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

int SaveLoop(std::string_view what)
{
    if (what == "history") {
        const std::vector<std::string> a = HistoryContent('A');
        const std::vector<std::string> b = HistoryContent('B');
        if (SaveHistoryLines("hist.dat", a) != 0)
            return 3;
        CopyTo("hist.dat", "hist.dat.A");
        if (SaveHistoryLines("hist.dat", b) != 0)
            return 3;
        CopyTo("hist.dat", "hist.dat.B");
        Say("READY");
        for (unsigned n = 0;; ++n)
            SaveHistoryLines("hist.dat", n % 2 == 0 ? a : b);
    }
    if (what == "settings") {
        const std::string store = RegistryFilePath();
        constexpr const char* key = "SOFTWARE\\Vantor\\RX7300 Programmer";
        const unsigned a = 0xAAAA0001;
        const unsigned b = 0xBBBB0002;
        if (RegWriteULong(REGKEY_HKLM, key, "CHRTT", a, 0) != 0)
            return 3;
        CopyTo(store, store + ".A");
        if (RegWriteULong(REGKEY_HKLM, key, "CHRTT", b, 0) != 0)
            return 3;
        CopyTo(store, store + ".B");
        Say("READY");
        for (unsigned n = 0;; ++n)
            RegWriteULong(REGKEY_HKLM, key, "CHRTT", n % 2 == 0 ? a : b, 0);
    }
    if (what == "runlog") {
        if (StartRunLog("6200-A1", 1, "/dev/pts/0") != 0)
            return 3;
        Say("FILE " + RunLogPath());
        for (int n = 0;; ++n) {
            LogRunReading(static_cast<float>(n), 23.5f, 1);
            Say("LINE " + std::to_string(n));
            // About a thousand readings a second: many lines within the
            // first sync interval, and a kill at any point of the loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* loop = std::getenv("RX7300_SAVE_LOOP"))
        return SaveLoop(loop);

    if (InitRunTime(argc, argv) == 0)
        return 2;
    SetPopupHook(AnswerPopup);
    if (const char* at = std::getenv("RX7300_STOP_AT")) {
        const std::string spec = at;
        const size_t colon = spec.rfind(':');
        stopName = spec.substr(0, colon);
        stopAt = colon == std::string::npos ? 1 : std::atoi(spec.c_str() + colon + 1);
        SetFileReplaceHookForTest(StopBeforeReplace);
    }
    const char* after = std::getenv("RX7300_QUIT_AFTER_MS");
    const int ms = after != nullptr ? std::atoi(after) : 6000;
    if (ms >= 0)
        QTimer::singleShot(ms, [] { PressQuitOnceBuilt(); });
    if (const char* go = std::getenv("RX7300_PRESS_GO"); go != nullptr && std::string(go) == "1")
        QTimer::singleShot(100, [] { PressGoOnceReady(); });
    if (const char* announce = std::getenv("RX7300_ANNOUNCE");
        announce != nullptr && std::string(announce) == "1") {
        auto* watch = new QTimer(QCoreApplication::instance());
        QObject::connect(watch, &QTimer::timeout, [watch] {
            if (mainPanel > 0 && introPanel == 0 && histLoaded) {
                watch->stop();
                Say("READY");
            }
        });
        watch->start(50);
    }
    return LaunchMain(argc, argv);
}
