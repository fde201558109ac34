// The settings dialog's changes that reach the port or the controller: a
// port change, the display precision, the unit exchange, the port device
// line and a stored port beyond the list, and the at-setpoint band's unit.
#include "tests/settings/dialog_fixture.h"

#include "display/atsetpoint.h"
#include "link/serial.h"
#include "platform/rs232.h"
#include "platform/threadpool.h"
#include "platform/utility.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace dialogtest;

TEST_F(DialogTest, PortChangeClosesTheOldPortLogsAndOpensTheNewOne)
{
    FakeController one(""), twelve("");
    ASSERT_TRUE(one.ok() && twelve.ok());
    MapPort(1, one.device());
    MapPort(12, twelve.device());
    programState.comPort = 1;
    // The old port must really be open beforehand, or the failing write to COM1 after OK would say
    // nothing about its being closed.
    ASSERT_EQ(OpenComPort(1), 0);

    // The cast matches the type with which the tests read this ring back; a bare 12 would be
    // passed as an int.
    const auto added = OkWith(
        [](int panel) { SetCtrlVal(panel, SETUP_COM_PORT, static_cast<unsigned char>(12)); });
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(CountLinesWithText(HIST_INFO, "Global COM port change to: COM12"), 1);
    EXPECT_EQ(programState.comPort, 12);
    // ComWrt returns the number of bytes written, 2 for this probe, or a negative error. A write
    // therefore tells an open port from a closed one without any further query.
    const unsigned char probe[] = {'x', 'y'};
    EXPECT_LT(ComWrt(1, probe), 0) << "COM1 must be closed";
    EXPECT_EQ(ComWrt(12, probe), 2);
    EXPECT_TRUE(Received(twelve, "xy"));
    EXPECT_TRUE(Popups().empty());

    // The same port again: nothing is closed or logged.
    const auto again = OkWith([](int) {});
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(ComWrt(12, probe), 2);
}

TEST_F(DialogTest, PrecisionIsAppliedLocallyWithoutAControllerExchange)
{
    FakeController controller("");
    ASSERT_TRUE(controller.ok());
    MapPort(1, controller.device());
    programState.comPort = 1;
    ASSERT_EQ(OpenComPort(1), 0);
    // Starting from 1 makes the choice of 0 a real change, which is what the history line depends
    // on.
    programState.decimalPoint = 1;

    const auto added = OkWith([](int panel) { SetCtrlVal(panel, SETUP_DECIMAL, 0); });
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(CountLinesWithText(HIST_INFO, "Global decimal point change to: 0"), 1);
    EXPECT_EQ(programState.decimalPoint, 0);
    for (int control : {MAIN_PV_DISPLAY, MAIN_SV_DISPLAY, MAIN_SETPOINT}) {
        // The start value of -1 cannot pass for the expected precision of 0 if the attribute is
        // not read.
        int precision = -1;
        GetCtrlAttribute(mainPanel, control, ATTR_PRECISION, precision);
        EXPECT_EQ(precision, 0) << control;
    }
    // Events are turned for a moment so that a command sent late would still reach the controller
    // before its input is checked.
    testutil::PumpEvents(100);
    EXPECT_EQ(controller.received(), "");
    EXPECT_TRUE(Popups().empty());
}

TEST_F(DialogTest, UnitChangeWithASilentControllerKeepsTheUnitAndShowsTheSerialError)
{
    FakeController controller("");
    ASSERT_TRUE(controller.ok());
    MapPort(1, controller.device());
    programState.comPort = 1;
    ASSERT_EQ(OpenComPort(1), 0);
    // Unit 1 is Celsius and 0 is Fahrenheit. The setpoint of 25 C must go out converted, 25 * 1.8
    // + 32 = 77, as "077.0F". As the controller stays silent, the exchange times out and the
    // program must stay in Celsius, or the two would disagree about the unit.
    programState.tempUnit = 1;
    programState.setValue = 25.0f;
    programState.controllerSetValue = 25.0f;  // as last read
    std::string yNameBefore;
    GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_YNAME, yNameBefore);

    const auto added =
        OkWith([](int panel) { SetCtrlVal(panel, SETUP_UNIT, static_cast<unsigned char>(0)); });
    EXPECT_TRUE(Received(controller, "#01E01 077.0F\r"));
    EXPECT_EQ(programState.tempUnit.load(), 1);
    // One popup with the text for the time-out and one history line are all the operator gets. A
    // line announcing the new unit would be untrue here, and the chart's axis keeps its old name.
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].title, "ERROR");
    EXPECT_EQ(Popups()[0].message, GetRS232ErrorString(RS232_ERR_TIMEOUT));
    EXPECT_EQ(CountLinesWithText("Global temperature unit change to: Fahrenheit"), 0);
    ASSERT_EQ(added.size(), 1u) << "only the serial error line";
    std::string yName;
    GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_YNAME, yName);
    EXPECT_EQ(yName, yNameBefore);
}

TEST_F(DialogTest, UnitChangeTakenOverWhenTheControllerAnswers)
{
    // The expected acknowledgement repeats the command's "#01E01" without a value. Once it has
    // arrived, the unit, the history line and the axis name all change.
    FakeController controller("#01E01\r");
    ASSERT_TRUE(controller.ok());
    MapPort(1, controller.device());
    programState.comPort = 1;
    ASSERT_EQ(OpenComPort(1), 0);
    programState.tempUnit = 1;
    programState.autoScale = 1;
    programState.setValue = 25.0f;
    programState.controllerSetValue = 25.0f;  // as last read
    programState.processValue = 20.0f;

    const auto added =
        OkWith([](int panel) { SetCtrlVal(panel, SETUP_UNIT, static_cast<unsigned char>(0)); });
    EXPECT_TRUE(Received(controller, "#01E01 077.0F\r"));
    EXPECT_EQ(programState.tempUnit.load(), 0);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(CountLinesWithText(HIST_INFO, "Global temperature unit change to: Fahrenheit"), 1);
    std::string yName;
    GetCtrlAttribute(mainPanel, MAIN_CHART, ATTR_YNAME, yName);
    EXPECT_NE(yName.find("F)"), std::string::npos) << yName;
    // InitAutoScale ran with the Fahrenheit margin around 20 and 25.
    EXPECT_GT(programState.chartUpper, 25.0f);
    EXPECT_TRUE(Popups().empty());
}

// The test's own thread is the UI thread. The worker holds the exchange lock and at the same time
// needs that thread, so a plain blocking wait for the lock inside OK would leave each waiting for
// the other. OK has to keep turning events until the lock is free.
TEST_F(DialogTest, UnitExchangeWaitsForTheExchangeLockWithoutBlockingTheUiThread)
{
    FakeController controller("#01E01\r");
    ASSERT_TRUE(controller.ok());
    MapPort(1, controller.device());
    programState.comPort = 1;
    ASSERT_EQ(OpenComPort(1), 0);
    programState.tempUnit = 1;
    programState.controllerSetValue = 25.0f;

    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::atomic<int> sizeSeen{0};
    std::thread worker([&] {
        std::lock_guard lock(ControllerExchangeMutex());
        held = true;
        // A worker inside an exchange that needs the UI thread (as its
        // error popups do): this returns only if the UI thread turns events.
        int size = 0;
        // `size` is filled in on the UI thread and may be read here because the call returns only
        // when that has been done. A value above 0 later shows that the UI thread did serve the
        // request.
        rtthread::RunAndWait([&] { GetPanelAttribute(mainPanel, ATTR_WIDTH, size); });
        sizeSeen = size;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Nothing may have reached the port while the lock was held.
        released = controller.received().empty();
    });
    // This loop turns no events, yet it cannot hang: the worker sets `held` before it asks for the
    // UI thread.
    while (!held)
        std::this_thread::yield();

    const auto added =
        OkWith([](int panel) { SetCtrlVal(panel, SETUP_UNIT, static_cast<unsigned char>(0)); });
    worker.join();
    EXPECT_GT(sizeSeen.load(), 0);
    EXPECT_TRUE(released.load())
        << "the unit command went out while a worker held the exchange lock";
    EXPECT_EQ(programState.tempUnit.load(), 0);
}

TEST_F(DialogTest, PortLineAndRingNameTheMappedDeviceAndItsPresence)
{
    FakeController controller("");
    ASSERT_TRUE(controller.ok());
    MapPort(3, controller.device());
    const int panel = Open();
    SetCtrlVal(panel, SETUP_COM_PORT, static_cast<unsigned char>(3));
    // The test sends the event itself after setting the ring, since the port line and its status
    // are refreshed by the control's event. A changed value and a commit, used further down, must
    // both do it.
    FakeCtrlEvent(panel, SETUP_COM_PORT, EVENT_VAL_CHANGED, 0, 0);
    std::string info;
    GetCtrlVal(panel, SETUP_PORT_INFO, info);
    EXPECT_EQ(info.rfind("COM3 \u2192 " + controller.device(), 0), 0u) << info;
    std::string status;
    GetCtrlVal(panel, SETUP_PORT_STATUS, status);
    EXPECT_EQ(status, "present");

    // COM16 is not mapped, so its device depends on the machine running the test. The expected
    // status is therefore worked out from the list of ports instead of being fixed.
    const std::string unmapped = ComPortDevice(16);
    bool present = false;
    for (const SerialPortInfo& p : ListSerialPorts())
        present = present || p.device == unmapped;
    SetCtrlVal(panel, SETUP_COM_PORT, static_cast<unsigned char>(16));
    FakeCtrlEvent(panel, SETUP_COM_PORT, EVENT_COMMIT, 0, 0);
    GetCtrlVal(panel, SETUP_PORT_INFO, info);
    EXPECT_EQ(info.rfind("COM16 \u2192 " + unmapped, 0), 0u) << info;
    GetCtrlVal(panel, SETUP_PORT_STATUS, status);
    EXPECT_EQ(status, present ? "present" : "not present") << info;
    EXPECT_EQ(programState.comPort, 1) << "choosing in the ring changes nothing until OK";

    // Entry i stands for port i + 1, so index 15 is COM16. Its label carries a filled circle when
    // the device is in the list of ports and an open one when it is not. The labels were made when
    // the dialog opened, so a port that comes or goes during the test would upset the comparison.
    for (int index = 0; index < 16; ++index) {
        int value = 0;
        std::string label;
        GetValueFromIndex(panel, SETUP_COM_PORT, index, value);
        GetLabelFromIndex(panel, SETUP_COM_PORT, index, label);
        EXPECT_EQ(value, index + 1);
        const std::string device = ComPortDevice(index + 1);
        bool there = false;
        for (const SerialPortInfo& p : ListSerialPorts())
            there = there || p.device == device;
        EXPECT_EQ(label,
                  "COM" + std::to_string(index + 1) + (there ? "  \u25CF " : "  \u25CB ") + device);
    }
}

TEST_F(DialogTest, AStoredPortBeyondTheListIsShownAndKeptByOk)
{
    // The ring lists ports 1 to 16. A stored 40 needs an entry of its own; if the ring fell back
    // to its first entry, an untouched OK would silently switch to COM1.
    programState.comPort = 40;
    const int panel = Open();
    unsigned char port = 0;
    GetCtrlVal(panel, SETUP_COM_PORT, port);
    EXPECT_EQ(port, 40);
    std::string info;
    GetCtrlVal(panel, SETUP_PORT_INFO, info);
    EXPECT_EQ(info.rfind("COM40 \u2192 ", 0), 0u) << info;
    PressOk(panel);
    EXPECT_EQ(programState.comPort, 40);
    EXPECT_EQ(CountLinesWithText("Global COM port change to: COM1"), 0);

    // From the menu as well.
    MenuMsp430(0, MAINMENU_FILE_SETTINGS, nullptr, mainPanel);
    GetCtrlVal(setupPanel, SETUP_COM_PORT, port);
    EXPECT_EQ(port, 40);
}

// The band is shown and entered in the unit in force and kept in Celsius;
// an untouched OK changes nothing, also through the Fahrenheit round trip.
// A band beyond what the indicator uses (0.05 to 10 degrees Celsius) becomes
// the nearest limit in the field itself, in the unit shown, so the dialog
// shows the band that applies.
TEST_F(DialogTest, AtSetpointBandFieldHoldsTheIndicatorsLimits)
{
    struct Case {
        uint8_t celsius;
        float typed;
        float field;      // what the field holds afterwards
        float bandAfter;  // Celsius
    };
    // A band is a difference between temperatures, so it converts by the factor 1.8 alone, without
    // the 32. The upper limit of 10 C shows as 18 F and the lower one of 0.05 C as 0.09 F. The 30
    // typed in Fahrenheit is about 16.7 C and is cut to that upper limit.
    const Case cases[] = {
        {1, 18.0f, 10.0f, AT_MAX_BAND_C},
        {0, 30.0f, 18.0f, AT_MAX_BAND_C},
        {1, 0.01f, 0.05f, AT_MIN_BAND_C},
        {0, 0.01f, 0.09f, AT_MIN_BAND_C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
        programState.tempUnit = c.celsius;
        float field = -1.0f;
        OkWith([&](int panel) {
            // The field is read back before OK is pressed, so the limit must already be applied
            // when the value is set.
            SetCtrlVal(panel, SETUP_BAND, c.typed);
            GetCtrlVal(panel, SETUP_BAND, field);
        });
        EXPECT_NEAR(field, c.field, 1e-4);
        EXPECT_NEAR(AtSetpointBandCelsius(), c.bandAfter, 1e-4);
    }
    // The band and hold time are kept outside `programState`, so the test puts the defaults back
    // itself.
    SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
    programState.tempUnit = 1;
}

TEST_F(DialogTest, AtSetpointBandFollowsTheUnit)
{
    struct Case {
        uint8_t celsius;
        float shown;  // what the field shows for the default band
        float typed;  // what the operator enters ("" keeps it)
        int hold;
        float bandAfter;  // Celsius
        const char* line;
    };
    // The default of 0.5 C shows as 0.9 F, and 1.8 F is stored as 1.0 C. The history line gives
    // the band in Celsius whichever unit was typed. In the second case 0.9 F is set again and
    // converts back to 0.5 C; rounding on the way must not count as a change, so no line is
    // expected.
    const Case cases[] = {
        {1, 0.5f, 0.5f, AT_DEFAULT_HOLD_S, AT_DEFAULT_BAND_C, nullptr},
        {0, 0.9f, 0.9f, AT_DEFAULT_HOLD_S, AT_DEFAULT_BAND_C, nullptr},
        {0, 0.9f, 1.8f, AT_DEFAULT_HOLD_S, 1.0f, "Global at-setpoint band change to: 1.00 C"},
        {1, 0.5f, 0.25f, AT_DEFAULT_HOLD_S, 0.25f, "Global at-setpoint band change to: 0.25 C"},
        {1, 0.5f, 0.5f, 90, AT_DEFAULT_BAND_C, "Global at-setpoint hold time change to: 90 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
        programState.tempUnit = c.celsius;
        float shown = -1.0f;
        std::string label;
        // The field and its label are read before anything is set, so they show what the dialog
        // filled in.
        const auto added = OkWith([&](int panel) {
            GetCtrlVal(panel, SETUP_BAND, shown);
            GetCtrlAttribute(panel, SETUP_BAND, ATTR_LABEL_TEXT, label);
            SetCtrlVal(panel, SETUP_BAND, c.typed);
            SetCtrlVal(panel, SETUP_HOLD, c.hold);
        });
        EXPECT_NEAR(shown, c.shown, 1e-5);
        EXPECT_NE(label.find(c.celsius != 0 ? "\u00b0C" : "\u00b0F"), std::string::npos) << label;
        EXPECT_NEAR(AtSetpointBandCelsius(), c.bandAfter, 1e-5);
        EXPECT_EQ(AtSetpointHoldSeconds(), c.hold);
        ASSERT_EQ(added.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr) {
            EXPECT_EQ(CountLinesWithText(HIST_INFO, c.line), 1);
        }
    }
    SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
}
