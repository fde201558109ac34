// Shared set-up of the settings tests: a settings store of the test's own
// (RX7300_SETTINGS_FILE), the main window, history viewer and status overlay
// loaded as start-up loads them, a popup recorder, and a pseudo-terminal
// that plays the controller's port.
#pragma once

#include "app/registry_settings.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/registry.h"
#include "platform/userint.h"
#include "tests/common/fixtures.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace settingstest {

struct SeenPopup {
    std::string title;
    std::string message;
};
std::vector<SeenPopup>& Popups();
int RecordPopup(std::string_view title, std::string_view message, std::string* response);

// The history labels as they stand in the list.
std::vector<std::string> HistoryLines();
// Lines whose text (after the kind prefix and its colour codes) is exactly
// `text`.
int CountLinesWithText(std::string_view text);
// The same, counting only lines with the kind prefix of `kind` (HIST_INFO...).
int CountLinesWithText(int kind, std::string_view text);
bool AnyLineContains(std::string_view fragment);

// The settings panel's factory defaults, taken by start-up's own reader.
void TakePanelDefaults();

// A maintenance password hash made with the smallest limits, so that it is
// quick to make; the verification reads the limits from the hash itself.
std::string FastPasswordHash(const std::string& password);

// A pseudo-terminal whose slave side is the controller's port. The test
// thread reads what the program wrote; a responder thread answers each
// frame (ending in CR) with `reply` unless it is empty (a silent
// controller).
class FakeController {
public:
    explicit FakeController(std::string reply);
    ~FakeController();
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;
    const std::string& device() const { return device_; }
    bool ok() const { return master_ >= 0; }
    // Everything received so far.
    std::string received() const;

private:
    void Run();
    int master_ = -1;
    std::string device_;
    std::string reply_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Maps COMn to a device in the store's port map.
    void MapPort(int port, const std::string& device);

    std::string storeFile() const { return dir.file("settings.ini"); }

    testutil::TempDir dir;
};

}  // namespace settingstest
