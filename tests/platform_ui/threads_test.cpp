// Reaching the UI thread from another one: the run-time's UI functions refuse
// other threads, posted calls arrive in order and never inside another UI
// call, a waited-for call blocks its caller, and nothing deadlocks while the
// UI thread sits in a popup.
#include "platform/threadpool.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/common/fixtures.h"
#include "tests/platform_ui/panel_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace uitest;

namespace {

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestCallbacks();
        panel = LoadPanel(0, WriteFile(dir, "test.uir", AllKindsPanelFile()), 1);
        ASSERT_GT(panel, 0) << GetLastPanelLoadError();
    }
    void TearDown() override
    {
        SetPopupHook(nullptr);
        DiscardPanel(panel);
        testutil::PumpEvents(1);
    }
    // Keeps the UI thread answering until done is set (at most 10 s).
    static void PumpUntil(const std::atomic<bool>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done.load() && std::chrono::steady_clock::now() < end)
            ProcessSystemEvents();
    }
    testutil::TempDir dir;
    int panel = 0;
};

TEST_F(ThreadTest, ChangesPostedByAWorkerArriveInOrder)
{
    std::thread worker([p = panel] {
        for (int i = 1; i <= 200; ++i)
            rtthread::Post([p, i] { SetCtrlVal(p, P_IND, i); });
        for (int i = 0; i < 50; ++i)
            rtthread::Post(
                [p, i] { InsertListItem(p, P_LIST, -1, "line " + std::to_string(i), i); });
        rtthread::Post([p] {
            SetCtrlIndex(p, P_LIST, 49);
            SetCtrlVal(p, P_STRING, "worker");
        });
    });
    worker.join();
    testutil::PumpEvents(20);
    int value = 0, count = 0, index = 0;
    GetCtrlVal(panel, P_IND, value);
    GetNumListItems(panel, P_LIST, count);
    GetCtrlIndex(panel, P_LIST, index);
    EXPECT_EQ(value, 200);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(index, 49);
    EXPECT_EQ(EditText(panel, P_STRING), "worker");
}

TEST_F(ThreadTest, AWaitedCallSeesWhatTheSameWorkerPostedBefore)
{
    SetCtrlVal(panel, P_NUM, 42.5f);
    std::atomic<bool> done{false};
    float seen = 0;
    int count = -1;
    std::thread worker([&, p = panel] {
        rtthread::Post([p] { InsertListItem(p, P_LIST, -1, "a", 0); });
        rtthread::Post([p] { InsertListItem(p, P_LIST, -1, "b", 0); });
        rtthread::RunAndWait([&] {
            GetCtrlVal(p, P_NUM, seen);
            GetNumListItems(p, P_LIST, count);
        });
        done = true;
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(seen, 42.5f);
    EXPECT_EQ(count, 2);
}

// A call a worker queued while the UI thread is inside a callback waits for
// the event loop: it never runs between two run-time calls of that callback
// (a serial-error popup between the chart's range change and its plot).
TEST_F(ThreadTest, AQueuedCallNeverRunsInsideARunTimeCall)
{
    std::vector<std::string> order;
    std::thread worker([&] { rtthread::Post([&] { order.push_back("queued"); }); });
    worker.join();
    SetCtrlVal(panel, P_IND, 1);
    InsertListItem(panel, P_LIST, -1, "x", 0);
    int value = 0;
    GetCtrlVal(panel, P_IND, value);
    SetCtrlAttribute(panel, P_IND, ATTR_DIMMED, 1);
    order.push_back("callback done");
    testutil::PumpEvents(20);
    EXPECT_EQ(order, (std::vector<std::string>{"callback done", "queued"}));
}

using ThreadDeathTest = ThreadTest;

TEST_F(ThreadDeathTest, AUiCallFromAnotherThreadStopsTheProgramAndNamesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([p = panel] { SetCtrlVal(p, P_IND, 5); });
            worker.join();
        },
        "called off the UI thread");
}

std::atomic<bool> workerReturned{false};
std::atomic<bool> otherAnswered{false};
bool returnedWhileShown = true;

// Stands in for the operator: keeps the popup up (turning the event loop, as
// a modal popup does) until the other worker has had its answer.
int SlowOperator(std::string_view, std::string_view, std::string*)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!otherAnswered.load() && std::chrono::steady_clock::now() < end)
        ProcessSystemEvents();
    returnedWhileShown = workerReturned.load();
    return VAL_GENERIC_POPUP_BTN1;
}

TEST_F(ThreadTest, PopupBlocksItsWorkerAndTheUIStillAnswers)
{
    workerReturned = false;
    otherAnswered = false;
    returnedWhileShown = true;
    SetPopupHook(SlowOperator);
    std::atomic<bool> done{false};
    std::thread popupWorker([&] {
        rtthread::RunAndWait(
            [] { MessagePopup("ERROR", "Could not retrieve some or all of the parameters."); });
        workerReturned = true;
        done = true;
    });
    // Give the popup time to come up, then ask the UI from a second worker.
    std::thread asker([p = panel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        int v = 0;
        rtthread::RunAndWait([&] {
            SetCtrlVal(p, P_IND, 5);
            GetCtrlVal(p, P_IND, v);
        });
        EXPECT_EQ(v, 5);
        otherAnswered = true;
    });
    PumpUntil(done);
    popupWorker.join();
    asker.join();
    EXPECT_TRUE(otherAnswered.load());
    EXPECT_FALSE(returnedWhileShown);
    EXPECT_TRUE(workerReturned.load());
}

TEST_F(ThreadTest, QuitPostedByAWorkerEndsTheEventLoopWithItsCode)
{
    std::thread worker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rtthread::Post([] { QuitUserInterface(7); });
    });
    EXPECT_EQ(RunUserInterface(), 7);
    worker.join();
}

TEST_F(ThreadTest, ProcessSystemEventsOffTheUIThreadDoesNothing)
{
    std::thread worker([] { EXPECT_EQ(ProcessSystemEvents(), 0); });
    worker.join();
}

std::atomic<int> idleEvents{0};
int CountIdle(int panel, int control, int event, void*, int, int)
{
    if (event == EVENT_IDLE && panel == 0 && control == 0)
        ++idleEvents;
    return 0;
}

TEST_F(ThreadTest, IdleEventsAtTheirRate)
{
    idleEvents = 0;
    InstallMainCallback(CountIdle, nullptr, 1);
    SetIdleEventRate(5);
    for (int i = 0; i < 500 && idleEvents.load() < 3; ++i)
        testutil::PumpEvents(10);
    InstallMainCallback(nullptr, nullptr, 0);
    const int seen = idleEvents.load();
    EXPECT_GE(seen, 3);
    testutil::PumpEvents(30);
    EXPECT_EQ(idleEvents.load(), seen);
}

}  // namespace
