// What the setpoint controls show is what GO writes to the simulated
// controller: a typed entry committed with Enter, and a knob step.
#include "tests/common/sim_fixture.h"

#include "display/unit.h"
#include "link/values.h"
#include "monitor/monitor.h"
#include "platform/userint_testing.h"
#include "ui/launchexe.h"

#include <string>
#include <string_view>

namespace linktest {
namespace {

using SetpointEntryTest = LinkTest;

void Key(int control, int code) { FakeCtrlEvent(mainPanel, control, EVENT_KEYPRESS, code, 0); }

// Ready for GO in the given unit and precision, the entry controls live,
// the controller's set value 50.
void Ready(SimController& sim, uint8_t celsius, int oneDecimal)
{
    sim.Command(celsius != 0 ? "set unit C" : "set unit F");
    sim.Command("set sv 50");
    ASSERT_EQ(ReadControllerValues(), 2);
    ASSERT_EQ(programState.tempUnit.load(), celsius);
    programState.decimalPoint = oneDecimal;
    ApplyDecimalPoint(static_cast<uint8_t>(oneDecimal));
    programState.monitorState = 1;
    for (const int control : {MAIN_SETPOINT, MAIN_KNOB})
        SetCtrlAttribute(mainPanel, control, ATTR_DIMMED, 0);
}

// GO, then the frame it wrote; the run is stopped again as the operator
// stops it (the button, now STOP), and its worker has ended.
std::string GoFrame(SimController& sim)
{
    const size_t before = sim.Frames().size();
    GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
    const std::vector<std::string> frames = sim.Frames();
    if (programState.monitorState.load() == 2)
        GoCB(mainPanel, MAIN_GO, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(WaitFor([] { return !MonitorWorkerAlive(); }, 10.0));
    return frames.size() > before ? frames[before] : std::string("<nothing>");
}

struct TypedCase {
    uint8_t celsius;
    int oneDecimal;
    const char* typed;
    const char* frame;
};

const TypedCase typedCases[] = {
    {1, 1, "37.5", "#01E01 037.5C\r"}, {1, 1, "37,5", "#01E01 037.5C\r"},
    {1, 0, "37.5", "#01E01 037.0C\r"}, {1, 1, "130", "#01E01 125.0C\r"},
    {0, 1, "98.6", "#01E01 098.6F\r"}, {0, 0, "5", "#01E01 014.0F\r"},
};

TEST_F(SetpointEntryTest, TypedEntryAndEnterIsWhatGoSends)
{
    for (const TypedCase& c : typedCases) {
        SCOPED_TRACE(c.typed);
        Ready(*sim, c.celsius, c.oneDecimal);
        Key(MAIN_SETPOINT, VAL_MENUKEY_MODIFIER | 'A');
        for (const char ch : std::string_view(c.typed))
            Key(MAIN_SETPOINT, static_cast<unsigned char>(ch));
        Key(MAIN_SETPOINT, VAL_ENTER_VKEY);
        EXPECT_EQ(GoFrame(*sim), c.frame);
    }
    EXPECT_TRUE(Popups().empty());
}

// In whole degrees a knob step goes to the next whole degree, which the
// knob reads and GO sends; in tenths the readout carries the decimal.
TEST_F(SetpointEntryTest, AKnobStepIsWhatGoSends)
{
    struct Case {
        int oneDecimal;
        const char* frame;
    };
    for (const Case& c : {Case{0, "#01E01 051.0C\r"}, Case{1, "#01E01 050.5C\r"}}) {
        SCOPED_TRACE(c.oneDecimal);
        Ready(*sim, 1, c.oneDecimal);
        Key(MAIN_KNOB, VAL_UP_ARROW_VKEY);
        float knob = 0.0f;
        int precision = -1;
        GetCtrlVal(mainPanel, MAIN_KNOB, knob);
        GetCtrlAttribute(mainPanel, MAIN_KNOB, ATTR_PRECISION, precision);
        EXPECT_EQ(precision, c.oneDecimal);
        EXPECT_EQ(programState.setValue.load(), knob);
        EXPECT_EQ(GoFrame(*sim), c.frame);
    }
}

}  // namespace
}  // namespace linktest
