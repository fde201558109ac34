// The order in which the operator sees history lines and popups when the
// controller fails in the middle of a monitoring run, from GO until the run
// has ended. The worker reports a serial fault itself and waits until the
// popup is closed; the end of the run is reported afterwards on the UI thread.
// Whatever carries the worker's reports to the screen must keep this order.
#include "tests/common/fake_link_fixture.h"

#include "app/state.h"
#include "link/linkstate.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "ui/history.h"
#include "ui/launchexe.h"

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace linktest {
namespace {

// History lines and popups in the order they reached the screen. A popup
// entry reads "popup TITLE: MESSAGE"; a history line is its label without
// the time stamp and the colour codes ("ERR : text").
std::vector<std::string> timeline;
int linesTaken = 0;

std::string PlainLabel(std::string_view label)
{
    // The stamp ends where the first colour code begins.
    const size_t start = label.find('\x1B');
    if (start != std::string_view::npos)
        label.remove_prefix(start);
    std::string plain;
    for (size_t i = 0; i < label.size();) {
        // A colour code: ESC "fg" RRGGBB.
        if (label[i] == '\x1B' && label.substr(i + 1, 2) == "fg") {
            i += 9;
            continue;
        }
        plain.push_back(label[i]);
        ++i;
    }
    return plain;
}

// The lines added to the history list since the last call, read on the UI
// thread, where the worker's list calls have already run by the time its
// popup is shown.
void TakeNewLines()
{
    int count = 0;
    GetNumListItems(histPanel, HIST_LIST, count);
    for (; linesTaken < count; ++linesTaken) {
        std::string label;
        GetLabelFromIndex(histPanel, HIST_LIST, linesTaken, label);
        timeline.push_back(PlainLabel(label));
    }
}

int RecordInOrder(std::string_view title, std::string_view message, std::string* response)
{
    TakeNewLines();
    timeline.push_back("popup " + std::string(title) + ": " + std::string(message));
    return RecordPopup(title, message, response);
}

const std::string kStarted =
    "STAT: Monitoring started, Set Value: 30.0 Process Value: 23.4 celsius";
const std::string kFailedLine =
    "ERR : Could not retrieve some or all of the parameters. Monitoring stopped!";
const std::string kFailedPopup =
    "popup ERROR: Could not retrieve some or all of the parameters.\nMonitoring stopped!";

using serialtest::FakePort;
using serialtest::Fault;

// The next reply (the answer to the next complete write).
int NextReply(const FakePort& line) { return static_cast<int>(line.Writes().size()) + 1; }

struct FaultCase {
    const char* name;
    // Given to the line after the run's first reading, while the worker
    // waits for its next cycle: it acts on that cycle's set value request.
    std::function<void(FakePort&)> fault;
    std::vector<std::string> expected;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultOrderTest : public FakeLinkTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        line->SetResponder(Controller());
        timeline.clear();
        linesTaken = 0;
        SetPopupHook(RecordInOrder);
    }
};

TEST_P(FaultOrderTest, HistoryLinesAndPopupsFromGoToTheEndOfTheRun)
{
    const FaultCase& c = GetParam();
    // Ready as a successful start-up retrieval leaves it.
    programState.monitorState = 1;
    programState.setValue = 30.0f;
    programState.processValue = 23.4f;
    programState.tempUnit = 1;
    firstReading = false;

    ASSERT_EQ(GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_EQ(programState.monitorState.load(), 2);
    // The link reads "connected" once the first reading is complete; the
    // worker then waits a second before its next one.
    ASSERT_TRUE(WaitFor([] { return GetLinkState() == LINK_CONNECTED; }, 10.0));
    c.fault(*line);
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 15.0)) << c.name;
    // Anything still on its way to the screen lands now.
    testutil::PumpEvents(100);
    TakeNewLines();

    EXPECT_EQ(timeline, c.expected) << c.name;
    EXPECT_EQ(programState.monitorState.load(), 1);
}

// A serial error is logged and shown by the worker, which waits until its
// popup is closed; the failed reading then ends the run, and its end is
// logged and shown on the UI thread. A reply that arrives but cannot be used
// says nothing of its own.
INSTANTIATE_TEST_SUITE_P(
    DuringARun, FaultOrderTest,
    ::testing::Values(
        FaultCase{"silence",
                  [](FakePort& l) { l.InjectFault(NextReply(l), Fault::NoReply); },
                  {kStarted, "ERR : Timeout error: the controller did not answer in time.",
                   "popup ERROR: Timeout error: the controller did not answer in time.",
                   kFailedLine, kFailedPopup}},
        FaultCase{"hangup",
                  [](FakePort& l) { l.Unplug(); },
                  {kStarted, "ERR : The serial device was disconnected.",
                   "popup ERROR: The serial device was disconnected.", kFailedLine, kFailedPopup}},
        FaultCase{"stray_bytes",
                  [](FakePort& l) { l.InjectFault(NextReply(l), Fault::GarbageBeforeStart); },
                  {kStarted, "ERR : Framing error: unexpected data from the controller.",
                   "popup ERROR: Framing error: unexpected data from the controller.", kFailedLine,
                   kFailedPopup}},
        FaultCase{"wrong_echo",
                  [](FakePort& l) { l.QueueReply("#01R09= 030.0C\r"); },
                  {kStarted, kFailedLine, kFailedPopup}},
        FaultCase{"missing_unit",
                  [](FakePort& l) { l.QueueReply("#01R01= 030.0\r"); },
                  {kStarted, kFailedLine, kFailedPopup}},
        FaultCase{"empty_reply",
                  [](FakePort& l) { l.QueueReply("#\r"); },
                  {kStarted, kFailedLine, kFailedPopup}}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace linktest
