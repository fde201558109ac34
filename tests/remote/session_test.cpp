// Remote control against the simulated controller, through real sockets:
// what the commands answer and write to the block, the limits, the control
// rules and the password, judged by the frames the simulator received and
// the history.
#include "tests/remote/remote_fixture.h"

#include "app/state.h"
#include "display/atsetpoint.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/registry.h"
#include "platform/utility.h"
#include "remote/remote_settings.h"
#include "tests/common/fixtures.h"
#include "ui/launchexe.h"

#include <gtest/gtest.h>

namespace remotetest {
namespace {

using linktest::HistoryLinesWith;

// The six queries go out as one line and come back as one line, their answers joined by semicolons
// in the order asked. The closing 16 is the operation condition with no run going; during a run
// the same query answers 17.
TEST_F(RemoteTest, QueriesAnswerFromWhatWasLastRead)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient c(port());
    const std::vector<std::string> got =
        Ask(c, "*IDN?;:MEAS:TEMP?;:SOUR:TEMP?;:UNIT:TEMP?;:SYST:LINK?;:STAT:OPER:COND?");
    ASSERT_EQ(got.size(), 1u);
    // The simulator's type is that of its identification reply, which the
    // fixture's start never asked for.
    EXPECT_EQ(got[0], "VIRIRAVIZU,RX7300,0,1.04;23.4;25;CEL;CONNECTED;16");
    // *ESR? and SYST:ERR? come last so that they would show an error left behind by any query
    // before them.
    EXPECT_EQ(Ask(c, "SOUR:TEMP:STAB?;*OPC?;*ESR?;SYST:ERR?").at(0), "0;1;0;0,\"No error\"");
    EXPECT_EQ(HistoryLinesWith("Remote client 127.0.0.1:"), 1);
}

// Outside a run a setpoint is still sent to the controller at once, padded to the frame's fixed
// form: 37.5 becomes "037.5C". The monitor state stays 1 and no worker starts, so the write alone
// must not be mistaken for GO.
TEST_F(RemoteTest, ASetpointOutsideARunIsWrittenAsGoWritesItAndStartsNoRun)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    const size_t from = sim->Frames().size();
    // TEMP? has no leading colon, so it is read under SOUR like the command before it and asks for
    // the setpoint, not the measured temperature.
    EXPECT_EQ(Ask(c, "SOUR:TEMP 37.5;TEMP?").at(0), "37.5");
    EXPECT_EQ(SetpointFrames(from), std::vector<std::string>{"#01E01 037.5C"});
    EXPECT_EQ(programState.monitorState.load(), 1);
    EXPECT_FALSE(MonitorWorkerAlive());
    // GO afterwards sends the client's setpoint, not an older knob value.
    EXPECT_FLOAT_EQ(programState.setValue.load(), 37.5f);
    EXPECT_FLOAT_EQ(linktest::MainFloat(MAIN_KNOB), 37.5f);
    EXPECT_EQ(HistoryLinesWith(": setpoint 37.5 C"), 1);
}

// One value sent as text with the controller in the given unit, and whether it must be taken.
struct LimitCase {
    const char* unit;
    const char* value;
    bool accepted;
};

// The limits are -10 to 125 in Celsius and the same span converted in Fahrenheit: -10 * 1.8 + 32 =
// 14 and 125 * 1.8 + 32 = 257. The value -10 is accepted in C and refused in F, which shows that
// the check follows the unit in force.
TEST_F(RemoteTest, ASetpointOutsideTheUnitsLimitsIsRefusedNeverClamped)
{
    Listen(REMOTE_FULL);
    const LimitCase cases[] = {
        {"C", "125.1", false}, {"C", "-10.1", false}, {"C", "1000", false}, {"C", "-1e3", false},
        {"C", "125", true},    {"C", "-10", true},    {"F", "13.9", false}, {"F", "257.1", false},
        {"F", "-10", false},   {"F", "257", true},    {"F", "14", true},
    };
    TcpClient c(port());
    for (const LimitCase& k : cases) {
        SCOPED_TRACE(std::string(k.unit) + " " + k.value);
        // The unit changes on the simulator's side, so the program has to read the controller
        // again before its limits can follow.
        sim->Command(std::string("set unit ") + k.unit);
        ASSERT_EQ(ReadControllerValues(), 2);
        testutil::PumpEvents(10);
        // The condition is never true, so this simply keeps the event loop running for 0.3 s.
        RunLoopUntil([] { return false; }, 0.3);  // past the pacing of exchanges
        const size_t from = sim->Frames().size();
        Ask(c, std::string("SOUR:TEMP ") + k.value, 0, 0.0);
        const std::string error = NextError(c);
        if (k.accepted) {
            EXPECT_EQ(error, "0,\"No error\"");
            EXPECT_EQ(SetpointFrames(from).size(), 1u);
        } else {
            // Only the error number and its comma are compared, which leaves the message text free
            // to change.
            EXPECT_EQ(error.substr(0, 5), "-222,");
            EXPECT_TRUE(SetpointFrames(from).empty()) << "nothing is sent for a refused value";
        }
    }
}

TEST_F(RemoteTest, InitStartsARunAndAbortStopsIt)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    const size_t from = sim->Frames().size();
    Ask(c, "SOUR:TEMP 30;:INIT;*OPC?");
    EXPECT_EQ(programState.monitorState.load(), 2);
    EXPECT_TRUE(MonitorWorkerAlive());
    // The setpoint goes out twice: once for SOUR:TEMP, which writes at once, and once more when
    // INIT starts the run.
    EXPECT_EQ(SetpointFrames(from), (std::vector<std::string>{"#01E01 030.0C", "#01E01 030.0C"}));
    // 17 is the idle 16 plus 1 for the run. The second INIT is refused and does not restart
    // anything, which the single ": GO" line below confirms.
    EXPECT_EQ(Ask(c, "STAT:OPER:COND?;:INIT;:SYST:ERR?").at(0), "17;-213,\"Init ignored\"");
    Ask(c, "ABOR;*OPC?");
    EXPECT_EQ(programState.monitorState.load(), 1);
    // The state returns to 1 before the worker has necessarily finished, so its end is waited for
    // separately.
    EXPECT_TRUE(RunLoopUntil([] { return !MonitorWorkerAlive(); }, 5.0));
    EXPECT_EQ(HistoryLinesWith("Monitoring stopped!"), 1);
    EXPECT_EQ(HistoryLinesWith(": GO"), 1);
    EXPECT_EQ(HistoryLinesWith(": STOP"), 1);
}

// The value converted is the controller's own set value, 25 C, giving 25 * 1.8 + 32 = 77 F. Had
// the unsent preset of 80 been used, the frame would carry 176 F.
TEST_F(RemoteTest, AUnitChangeTakesTheDialogsRoadWithItsMend)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    // A preset chosen and never sent must not be what goes out converted.
    programState.setValue = 80.0f;
    const size_t from = sim->Frames().size();
    EXPECT_EQ(Ask(c, "UNIT:TEMP FAR;TEMP?").at(0), "FAR");
    EXPECT_EQ(SetpointFrames(from), std::vector<std::string>{"#01E01 077.0F"});
    EXPECT_EQ(Ask(c, "SOUR:TEMP?;:UNIT:TEMP KELVIN;:SYST:ERR?").at(0),
              "77;-224,\"Illegal parameter value\"");
    EXPECT_EQ(HistoryLinesWith("Global temperature unit change to: Fahrenheit"), 1);
}

// 130 C would be 266 F, above the 257 F limit. Clamping it would quietly move the block to 125 C,
// so the change is refused as a whole: no frame, no history line, and the unit still reads CEL.
TEST_F(RemoteTest, AUnitChangeIsRefusedWhenTheSetValueWouldGoOutClamped)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    // Set at the controller's own keys, above what this program sets.
    sim->Command("set sv 130");
    ASSERT_EQ(ReadControllerValues(), 2);
    RunLoopUntil([] { return false; }, 0.3);  // past the pacing of exchanges
    const size_t from = sim->Frames().size();
    EXPECT_EQ(Ask(c, "UNIT:TEMP FAR;:SYST:ERR?;:UNIT:TEMP?").at(0),
              "-221,\"Settings conflict;the controller's set value is not known or outside the "
              "range; set one first\";CEL");
    EXPECT_TRUE(SetpointFrames(from).empty()) << "not 257 F for a block at 130 C";
    EXPECT_EQ(HistoryLinesWith("Global temperature unit change"), 0);
}

// Stopping a run and locking the panel count as changes too, so ABOR and SYST:RWL are refused
// along with the setpoint.
TEST_F(RemoteTest, ReadOnlyRefusesEveryChange)
{
    Listen(REMOTE_READ_ONLY);
    TcpClient c(port());
    const size_t from = sim->Frames().size();
    for (const char* change :
         {"SOUR:TEMP 30", "INIT", "ABOR", "UNIT:TEMP FAR", "*RST", "SYST:RWL"}) {
        Ask(c, change, 0, 0.0);
        EXPECT_EQ(NextError(c).substr(0, 5), "-203,") << change;
    }
    EXPECT_TRUE(SetpointFrames(from).empty());
    EXPECT_EQ(programState.monitorState.load(), 1);
}

// Control passes from a to b when a disconnects, and is freed again by STOP at the panel while b
// is still connected.
TEST_F(RemoteTest, OneClientHoldsControlUntilItLeavesOrThePanelStops)
{
    Listen(REMOTE_FULL);
    auto a = std::make_unique<TcpClient>(port());
    TcpClient b(port());
    // The answer to *OPC? shows that a has control before b tries its command.
    Ask(*a, "SYST:REM;*OPC?");
    Ask(b, "SOUR:TEMP 30", 0, 0.0);
    EXPECT_EQ(NextError(b).substr(0, 5), "-221,");
    std::string status;
    GetCtrlVal(mainPanel, MAIN_LINK_STATUS, status);
    EXPECT_NE(status.find("remote: 127.0.0.1:"), std::string::npos) << status;

    a.reset();
    // The program learns of the disconnection through its event loop, so b must wait for the
    // history line before control can be free.
    ASSERT_TRUE(RunLoopUntil([] { return HistoryLinesWith(" left") == 1; }, 5.0));
    // No SYST:REM is needed first: with control free, INIT is accepted from b directly.
    Ask(b, "INIT;*OPC?");
    EXPECT_EQ(programState.monitorState.load(), 2);

    // STOP on the panel always works, and the client loses control.
    GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(programState.monitorState.load(), 1);
    ASSERT_TRUE(RunLoopUntil(
        [] { return HistoryLinesWith("Remote control taken back at the panel") == 1; }, 5.0));
    // A third client can take control although b has not left, so it was the panel's STOP that
    // released it.
    TcpClient c(port());
    RunLoopUntil([] { return !MonitorWorkerAlive(); }, 5.0);
    Ask(c, "SYST:REM", 0, 0.0);
    EXPECT_EQ(NextError(c), "0,\"No error\"");
}

// GO stays usable under the lock because the same button stops a run.
TEST_F(RemoteTest, RwLockDimsThePanelsSetpointEntryUntilLocal)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    const auto dimmed = [](int control) {
        // Starting from -1 keeps an attribute that was never filled in from passing as 0 or 1.
        int d = -1;
        GetCtrlAttribute(mainPanel, control, ATTR_DIMMED, d);
        return d;
    };
    Ask(c, "SYST:RWL;*OPC?");
    EXPECT_EQ(dimmed(MAIN_KNOB), 1);
    EXPECT_EQ(dimmed(MAIN_PRESET_12), 1);
    EXPECT_EQ(dimmed(MAIN_GO), 0);
    Ask(c, "SYST:LOC;*OPC?");
    EXPECT_EQ(dimmed(MAIN_KNOB), 0);
    EXPECT_EQ(dimmed(MAIN_PRESET_12), 0);
}

// Without the password a client is refused with the same -203 as in read-only mode. The wrong
// attempt differs only in the case of its last letter, so the comparison must be exact. Double and
// single quotes are both taken around the text.
TEST_F(RemoteTest, WithAPasswordSetChangesWaitForItAndAWrongOneIsRefused)
{
    Listen(REMOTE_FULL, HashRemotePassword("lab-secret"));
    TcpClient c(port());
    const size_t from = sim->Frames().size();
    Ask(c, "SOUR:TEMP 30", 0, 0.0);
    EXPECT_EQ(NextError(c).substr(0, 5), "-203,");
    EXPECT_EQ(Ask(c, "SYST:PASS:CEN \"lab-secreT\";:SYST:PASS:CEN:STAT?;:SYST:ERR?").at(0),
              "0;-224,\"Illegal parameter value;wrong password\"");
    EXPECT_EQ(Ask(c, "SYST:PASS:CEN 'lab-secret';:SYST:PASS:CEN:STAT?").at(0), "1");
    Ask(c, "SOUR:TEMP 30;*OPC?");
    EXPECT_EQ(NextError(c), "0,\"No error\"");
    // SOUR:TEMP 30 was sent twice but only one frame went out: the refused command is dropped, not
    // kept until the password arrives.
    EXPECT_EQ(SetpointFrames(from), std::vector<std::string>{"#01E01 030.0C"});
    // The typed text reaches neither the history nor the settings.
    EXPECT_EQ(HistoryLinesWith("lab-secret"), 0);
    EXPECT_EQ(HistoryLinesWith("wrong password"), 1);
    EXPECT_EQ(testutil::ReadFileBytes(RegistryFilePath()).find("lab-secret"), std::string::npos);
}

// A lost reply reaches the client as an error and the operator as a popup. The longer wait of 15 s
// leaves time for the serial exchange to fail first.
TEST_F(RemoteTest, ASetpointTheControllerDoesNotAnswerIsAnExecutionError)
{
    Listen(REMOTE_FULL);
    TcpClient c(port());
    sim->Command("fault silence 1");
    Ask(c, "SOUR:TEMP 30", 0, 0.0);
    EXPECT_EQ(NextError(c, 15.0).substr(0, 5), "-200,");
    // The operator saw the serial error as for any exchange.
    EXPECT_FALSE(linktest::Popups().empty());
}

}  // namespace
}  // namespace remotetest
