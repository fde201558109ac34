/*
 * Gives the settings tests their surroundings: readers for the history list, a fake controller on
 * a pseudo-terminal, and the fixture that builds and clears the program's panels around a test.
 * SetUp points the settings store at a file in the test's own directory before it resets state and
 * loads panels. The history readers go through the program-wide histPanel, so they need a loaded
 * history panel, as between SetUp and TearDown. FakeController answers from its own thread, which
 * shares received_ with the test under a mutex and ends when stop_ is set.
 */
#include "tests/settings/settings_fixture.h"

#include "app/launchexe.h"
#include "app/messages.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"

#include <sodium.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace settingstest {

// One list for the whole process: RecordPopup adds to it from inside the popup hook, and SetUp
// empties it so that a test sees no popups of the one before.
std::vector<SeenPopup>& Popups()
{
    static std::vector<SeenPopup> popups;
    return popups;
}

int RecordPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    Popups().push_back({std::string(title), std::string(message)});
    return VAL_GENERIC_POPUP_BTN1;
}

std::vector<std::string> HistoryLines()
{
    std::vector<std::string> lines;
    int count = 0;
    GetNumListItems(histPanel, HIST_LIST, count);
    for (int i = 0; i < count; ++i) {
        std::string label;
        GetLabelFromIndex(histPanel, HIST_LIST, i, label);
        lines.push_back(label);
    }
    return lines;
}

namespace {

// The text of a line: after the kind's colour code and prefix, and after
// the second colour code when the kind has one.
std::string LineText(const std::string& label)
{
    const size_t first = label.find('\033');
    if (first == std::string::npos)
        return label;
    const size_t second = label.find('\033', first + 1);
    if (second != std::string::npos)
        return label.substr(second + 9);
    // With a single colour code the text starts 9 characters of code and 6 of prefix after the
    // escape, 9 + 6 = 15. A shorter label gives an empty text, since substr throws when its start
    // lies past the end.
    return label.size() >= first + 15 ? label.substr(first + 15) : std::string();
}

// The six characters after the line's first colour code.
std::string LinePrefix(const std::string& label)
{
    const size_t first = label.find('\033');
    return first != std::string::npos && label.size() >= first + 15 ? label.substr(first + 9, 6)
                                                                    : std::string();
}

// Each prefix is six characters long, the length LinePrefix cuts out, which is why "ERR : " has a
// space before its colon.
std::string_view KindPrefix(int kind)
{
    switch (kind) {
    case HIST_DONE: return "DONE: ";
    case HIST_INFO: return "INFO: ";
    case HIST_WARN: return "WARN: ";
    case HIST_ERR: return "ERR : ";
    default: return "STAT: ";
    }
}

}  // namespace

int CountLinesWithText(std::string_view text)
{
    int n = 0;
    for (const std::string& line : HistoryLines())
        if (LineText(line) == text)
            ++n;
    return n;
}

int CountLinesWithText(int kind, std::string_view text)
{
    int n = 0;
    for (const std::string& line : HistoryLines())
        if (LineText(line) == text && LinePrefix(line) == KindPrefix(kind))
            ++n;
    return n;
}

// Searches the raw label, so a fragment that spans a colour code is not found.
bool AnyLineContains(std::string_view fragment)
{
    for (const std::string& line : HistoryLines())
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

void TakePanelDefaults()
{
    const int panel = LoadPanel(0, "launchexe.uir", MSPPANEL);
    ASSERT_GT(panel, 0) << GetLastPanelLoadError();
    TakeSettingsPanelDefaults(panel);
    DiscardPanel(panel);
}

std::string FastPasswordHash(const std::string& password)
{
    // sodium_init gives 0 the first time and 1 when it has already run; a negative result alone is
    // a failure.
    EXPECT_GE(sodium_init(), 0);
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    return out;
}

FakeController::FakeController(std::string reply) : reply_(std::move(reply))
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return;
    // The slave side can be opened only after both calls succeed. On failure master_ returns to
    // -1, so ok() is false and no thread starts.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        close(master_);
        master_ = -1;
        return;
    }
    const char* name = ptsname(master_);
    device_ = name != nullptr ? name : "";
    thread_ = std::thread([this] { Run(); });
}

FakeController::~FakeController()
{
    // The order matters: Run uses master_ until it sees stop_, so the descriptor may be closed
    // only after the join.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (master_ >= 0)
        close(master_);
}

std::string FakeController::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void FakeController::Run()
{
    std::string frame;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms limit brings the loop back to stop_ when nothing arrives. A hang-up makes poll
        // return at once, so without the sleep below the loop would spin.
        if (poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) {
            // Nobody has the slave open yet (POLLHUP): wait for the program.
            if ((p.revents & POLLHUP) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        char buf[64];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            received_.append(buf, static_cast<size_t>(n));
        }
        // Replies follow the CRs and not the reads: a frame split over two reads gets one reply,
        // and two frames in one read get two.
        for (ssize_t i = 0; i < n; ++i) {
            frame.push_back(buf[i]);
            if (buf[i] == '\r') {
                if (!reply_.empty() && write(master_, reply_.data(), reply_.size()) < 0) {
                }
                frame.clear();
            }
        }
    }
}

void SettingsTest::SetUp()
{
    ASSERT_FALSE(dir.path().empty());
    setenv("RX7300_SETTINGS_FILE", storeFile().c_str(), 1);
    ResetProgramState();
    ResetHistoryState();
    Popups().clear();
    SetPopupHook(RecordPopup);
    mainPanel = LoadPanel(0, "launchexe.uir", MAIN);
    ASSERT_GT(mainPanel, 0) << GetLastPanelLoadError();
    histPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(histPanel, 0) << GetLastPanelLoadError();
    // Loaded as a child of mainPanel, which must therefore exist first.
    statusPanel = LoadPanel(mainPanel, "launchexe.uir", STATUS);
    TakePanelDefaults();
}

void SettingsTest::TearDown()
{
    for (int port = 1; port <= 16; ++port)
        CloseCom(port);
    SystemHelp("rx7300_prgmr.hlp", HELP_QUIT, 0, "");
    if (setupPanel > 0)
        DiscardPanel(setupPanel);
    if (passPanel > 0)
        DiscardPanel(passPanel);
    setupPanel = 0;
    passPanel = 0;
    DiscardPanel(histPanel);
    DiscardPanel(mainPanel);
    histPanel = 0;
    mainPanel = 0;
    statusPanel = 0;
    SetPopupHook(nullptr);
    SetRegistryWriteForTest(nullptr);
    ResetHistoryState();
    ResetProgramState();
    unsetenv("RX7300_SETTINGS_FILE");
}

void SettingsTest::MapPort(int port, const std::string& device)
{
    ASSERT_EQ(RegWriteString(REGKEY_HKCU, std::string(REGISTRY_KEY) + "\\Ports",
                             "COM" + std::to_string(port), device),
              0);
}

}  // namespace settingstest
