// What the main window says about the link, against the simulated
// controller: the status line, the blank displays before the first reading
// and the stale ones after a hang-up, the LED, the chart that stands still, and the
// at-setpoint indicator through a run that reaches its set value.
#include "tests/common/sim_fixture.h"

#include "display/atsetpoint.h"
#include "link/linkstate.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace linktest {
namespace {

int Led()
{
    int v = -1;
    GetCtrlVal(mainPanel, MAIN_LED, v);
    return v;
}

// The failure popups hold the worker while the operator reads them: the
// run is still on, and the chart must not go on plotting meanwhile.
int pointsAtPopup = -1;
int pointsAfterPopup = -1;
int monitorStateAtPopup = -1;
int HoldPopup(std::string_view title, std::string_view message, std::string* response)
{
    if (pointsAtPopup < 0) {
        monitorStateAtPopup = programState.monitorState.load();
        pointsAtPopup = ChartPoints();
        testutil::PumpEvents(1500);
        pointsAfterPopup = ChartPoints();
    }
    return RecordPopup(title, message, response);
}

int TextColor(int control)
{
    int v = -1;
    GetCtrlAttribute(mainPanel, control, ATTR_TEXT_COLOR, v);
    return v;
}

int DimmedAttr(int control)
{
    int v = -1;
    GetCtrlAttribute(mainPanel, control, ATTR_DIMMED, v);
    return v;
}

// "16:20:04"
bool IsTimeOfDay(const std::string& text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    for (const size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

class LinkStatusTest : public LinkTest {
protected:
    void SetUp() override { LinkTest::SetUp(); }
    void TearDown() override
    {
        LinkTest::TearDown();
        SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
    }
    testutil::TempDir runs;
    // Set before SetUp, put back after TearDown.
    testutil::ScopedEnv runsEnv{"RX7300_RUNS_DIR", runs.path()};
};

TEST_F(LinkStatusTest, NoNumbersUntilAReadingAndTheLastGoodOnesStaleAfterAHangUp)
{
    InitLinkStatus();
    testutil::PumpEvents(20);
    // No number and no needle: a gauge at 0 would say the block is at 0.
    for (const int control : {MAIN_SV_DISPLAY, MAIN_PV_DISPLAY, MAIN_SV_GAUGE, MAIN_PV_GAUGE})
        EXPECT_TRUE(std::isnan(MainFloat(control))) << control;
    const int svColor = TextColor(MAIN_SV_DISPLAY);
    const int pvColor = TextColor(MAIN_PV_DISPLAY);
    EXPECT_EQ(Led(), 0);
    EXPECT_EQ(MainText(MAIN_LINK_STATUS), "COM1  " + sim->device() + "  \u2014  not open");

    ASSERT_EQ(RetrieveParameters(), 0);
    testutil::PumpEvents(20);
    EXPECT_EQ(GetLinkState(), LINK_CONNECTED);
    EXPECT_FLOAT_EQ(MainFloat(MAIN_SV_DISPLAY), 25.0f);
    EXPECT_FLOAT_EQ(MainFloat(MAIN_PV_DISPLAY), 23.4f);
    EXPECT_EQ(Led(), 1);
    EXPECT_EQ(MainText(MAIN_LINK_STATUS),
              "COM1  " + sim->device() + "  6200-A1  \u2014  connected");

    // A run, plotted by the window's timer as start-up leaves it running,
    // then the controller hangs up in the middle of it.
    SetCtrlAttribute(mainPanel, MAIN_TIMER, ATTR_ENABLED, 1);
    programState.setValue = 30.0f;
    ASSERT_EQ(GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_TRUE(WaitFor([] { return ChartPoints() >= 2; }, 15.0));
    pointsAtPopup = pointsAfterPopup = monitorStateAtPopup = -1;
    SetPopupHook(HoldPopup);
    sim->Command("fault hangup 1");
    ASSERT_TRUE(WaitFor([] { return GetLinkState() == LINK_GONE; }, 15.0))
        << GetLinkState() << " " << MainText(MAIN_LINK_STATUS) << " "
        << (Popups().empty() ? "" : Popups().back().message);
    testutil::PumpEvents(20);
    const int points = ChartPoints();
    // The last good values stay, dimmed, and the line says since when.
    EXPECT_FLOAT_EQ(MainFloat(MAIN_SV_DISPLAY), 30.0f);
    EXPECT_FLOAT_EQ(MainFloat(MAIN_PV_DISPLAY), 23.4f);
    EXPECT_FLOAT_EQ(MainFloat(MAIN_SV_GAUGE), 30.0f);
    EXPECT_FLOAT_EQ(MainFloat(MAIN_PV_GAUGE), 23.4f);
    EXPECT_NE(TextColor(MAIN_SV_DISPLAY), svColor);
    EXPECT_NE(TextColor(MAIN_PV_DISPLAY), pvColor);
    EXPECT_EQ(DimmedAttr(MAIN_SV_GAUGE), 1);
    EXPECT_EQ(DimmedAttr(MAIN_PV_GAUGE), 1);
    EXPECT_EQ(Led(), 0);
    const std::string gone = "COM1  " + sim->device() + "  6200-A1  \u2014  device gone since ";
    const std::string status = MainText(MAIN_LINK_STATUS);
    EXPECT_EQ(status.substr(0, gone.size()), gone) << status;
    EXPECT_TRUE(IsTimeOfDay(status.substr(std::min(gone.size(), status.size())))) << status;
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 15.0));
    // The run's end restores the go look; the values are still stale.
    testutil::PumpEvents(20);
    EXPECT_EQ(DimmedAttr(MAIN_SV_GAUGE), 1);
    EXPECT_EQ(DimmedAttr(MAIN_PV_GAUGE), 1);
    EXPECT_EQ(monitorStateAtPopup, 2);
    EXPECT_GE(pointsAtPopup, 2);
    EXPECT_EQ(pointsAfterPopup, pointsAtPopup);
    EXPECT_EQ(ChartPoints(), points);
    EXPECT_EQ(MainText(MAIN_AT_SETPOINT), "");
}

TEST_F(LinkStatusTest, StatesForErrors)
{
    struct Case {
        int error;
        int state;
    };
    const Case cases[] = {
        {RS232_ERR_DEVICE_GONE, LINK_GONE},       {RS232_ERR_TIMEOUT, LINK_NO_REPLY},
        {RS232_ERR_FRAMING, LINK_NO_REPLY},       {RS232_ERR_READ_FAILED, LINK_NO_REPLY},
        {RS232_ERR_PORT_NOT_OPEN, LINK_NOT_OPEN}, {RS232_ERR_OPEN_FAILED, LINK_NOT_OPEN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkStateForError(c.error), c.state) << c.error;
}

TEST_F(LinkStatusTest, SilenceSaysNoReply)
{
    ASSERT_EQ(RetrieveParameters(), 0);
    sim->Command("fault silence 2");
    EXPECT_LT(ReadControllerValues(), 2);
    testutil::PumpEvents(20);
    EXPECT_EQ(GetLinkState(), LINK_NO_REPLY);
    EXPECT_NE(MainText(MAIN_LINK_STATUS).find("no reply since "), std::string::npos);
    EXPECT_FLOAT_EQ(MainFloat(MAIN_PV_DISPLAY), 23.4f) << "the value as it was";
    EXPECT_EQ(Led(), 0);
}

std::atomic<int> chimes{0};
void CountChime(std::string_view file, unsigned /*flags*/)
{
    if (file == "Get Ready.wav")
        ++chimes;
}

// The block on its way from 23.4 to 30 (time constant 3 s): approaching
// with an estimate, then within the band, then stable after the hold; a
// jump away brings "approaching" back.
class AtSetpointRunTest : public LinkStatusTest {
protected:
    std::vector<std::string> SimArgs() const override { return {"--tau", "4", "--noise", "0"}; }
};

TEST_F(AtSetpointRunTest, FollowsTheApproach)
{
    SetAtSetpointSettings(0.5f, 3);
    ASSERT_EQ(RetrieveParameters(), 0);
    programState.setValue = 30.0f;
    programState.soundEnabled = 1;
    chimes = 0;
    SetSoundPlayHookForTest(CountChime);
    ASSERT_EQ(GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_TRUE(WaitFor(
        [] { return MainText(MAIN_AT_SETPOINT).find("Approaching 30.0 \u00b0C: about ") == 0; },
        20.0))
        << MainText(MAIN_AT_SETPOINT);
    ASSERT_TRUE(WaitFor(
        [] {
            return MainText(MAIN_AT_SETPOINT).find("Within \u00b10.5 \u00b0C of 30.0 \u00b0C") == 0;
        },
        30.0))
        << MainText(MAIN_AT_SETPOINT);
    ASSERT_TRUE(WaitFor([] { return AtSetpointState() == AT_STABLE; }, 30.0))
        << MainText(MAIN_AT_SETPOINT);
    testutil::PumpEvents(20);
    EXPECT_EQ(MainText(MAIN_AT_SETPOINT), "Stable at setpoint 30.0 \u00b0C (\u00b10.5 \u00b0C)");
    // Once when it became stable, not again for each stable reading.
    const int sv = sim->CountFrames("#01R01");
    ASSERT_TRUE(WaitFor([&] { return sim->CountFrames("#01R01") >= sv + 2; }, 10.0));
    EXPECT_EQ(chimes.load(), 1);

    sim->Command("set pv 25");
    ASSERT_TRUE(WaitFor([] { return AtSetpointState() == AT_APPROACHING; }, 20.0))
        << MainText(MAIN_AT_SETPOINT);
    GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 15.0));
    SetSoundPlayHookForTest(nullptr);
    testutil::PumpEvents(20);
    EXPECT_EQ(MainText(MAIN_AT_SETPOINT), "");
}

// With the sound switched off the block becomes stable in silence.
TEST_F(AtSetpointRunTest, NoChimeWithTheSoundOff)
{
    SetAtSetpointSettings(0.5f, 2);
    ASSERT_EQ(RetrieveParameters(), 0);
    programState.setValue = 23.5f;
    programState.soundEnabled = 0;
    chimes = 0;
    SetSoundPlayHookForTest(CountChime);
    ASSERT_EQ(GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_TRUE(WaitFor([] { return AtSetpointState() == AT_STABLE; }, 30.0))
        << MainText(MAIN_AT_SETPOINT);
    GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 15.0));
    SetSoundPlayHookForTest(nullptr);
    EXPECT_EQ(chimes.load(), 0);
}

// A long device path gives up its start, never the state at the end.
TEST(LinkStatusLine, ALongDevicePathKeepsItsEndAndTheState)
{
    const std::string longPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    EXPECT_EQ(LinkStatusText(3, longPath, "6200-A1", LINK_CONNECTED),
              "COM3  \u2026" + longPath.substr(longPath.size() - 39) +
                  "  6200-A1  \u2014  connected");
    EXPECT_EQ(LinkStatusText(1, "/dev/ttyUSB0", "", LINK_NOT_OPEN),
              "COM1  /dev/ttyUSB0  \u2014  not open");
    EXPECT_EQ(LinkStatusText(1, "/dev/ttyUSB0", "", LINK_NO_REPLY, "16:20:04"),
              "COM1  /dev/ttyUSB0  \u2014  no reply since 16:20:04");
}

}  // namespace
}  // namespace linktest
