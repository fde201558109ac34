// The settings dialog's list of serial devices: what it shows for the chosen
// port, and how a device picked from it reaches the store's port map (and
// the open port) through OK, and not through Cancel.
#include "tests/settings/settings_fixture.h"

#include "link/commands.h"
#include "link/serial.h"
#include "platform/rs232.h"
#include "platform/userint_testing.h"
#include "settings/dialog.h"

#include <cstdlib>
#include <unistd.h>

using namespace settingstest;

namespace {

struct ListItem {
    std::string label;
    int index;
};

std::vector<ListItem> PortListItems(int panel)
{
    std::vector<ListItem> items;
    int count = 0;
    GetNumListItems(panel, SETUP_PORT_LIST, count);
    for (int i = 0; i < count; ++i) {
        std::string label;
        GetLabelFromIndex(panel, SETUP_PORT_LIST, i, label);
        items.push_back({label, i});
    }
    return items;
}

// Index of the item naming device (its label starts with the path), or -1.
int ItemFor(int panel, const std::string& device)
{
    for (const ListItem& item : PortListItems(panel))
        if (item.label == device || item.label.rfind(device + "  (", 0) == 0)
            return item.index;
    return -1;
}

int SelectedItem(int panel)
{
    int index = -1;
    GetCtrlIndex(panel, SETUP_PORT_LIST, index);
    return index;
}

std::string PortInfo(int panel)
{
    std::string info;
    GetCtrlVal(panel, SETUP_PORT_INFO, info);
    return info;
}

// The operator's pick: the row becomes current, then the list reports it.
void Pick(int panel, int index)
{
    SetCtrlIndex(panel, SETUP_PORT_LIST, index);
    FakeCtrlEvent(panel, SETUP_PORT_LIST, EVENT_VAL_CHANGED, 0, 0);
}

void ChooseRing(int panel, unsigned char port)
{
    SetCtrlVal(panel, SETUP_COM_PORT, port);
    FakeCtrlEvent(panel, SETUP_COM_PORT, EVENT_COMMIT, 0, 0);
}

// udev's folder of stable names, played by a folder of the test's own.
class PortMapTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setenv("RX7300_SERIAL_BY_ID_DIR", byId.path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("RX7300_SERIAL_BY_ID_DIR");
        SettingsTest::TearDown();
    }
    int Open()
    {
        SettingsCB(mainPanel, MAIN_SETTINGS, EVENT_COMMIT, nullptr, 0, 0);
        return setupPanel;
    }
    // COM1 mapped to `first` and open on it; `second` behind an adapter's
    // stable name, which `stable` receives.
    ::testing::AssertionResult OpenOnFirstBesideStableSecond(const FakeController& first,
                                                             const FakeController& second,
                                                             std::string& stable)
    {
        if (!first.ok() || !second.ok())
            return ::testing::AssertionFailure() << "no pseudo-terminal for a controller";
        stable = byId.file("usb-Acme_USB_Serial_A1B2C3-if00-port0");
        if (symlink(second.device().c_str(), stable.c_str()) != 0)
            return ::testing::AssertionFailure() << "no link " << stable;
        MapPort(1, first.device());
        programState.comPort = 1;
        if (OpenComPort(1) != 0)
            return ::testing::AssertionFailure() << "COM1 did not open on " << first.device();
        return ::testing::AssertionSuccess();
    }
    testutil::TempDir byId;
};

TEST_F(PortMapTest, TheMappedPseudoTerminalIsListedAndSelectedForItsPort)
{
    FakeController controller("");
    ASSERT_TRUE(controller.ok());
    MapPort(3, controller.device());
    programState.comPort = 3;
    const int panel = Open();
    ASSERT_GT(panel, 0);
    const int item = ItemFor(panel, controller.device());
    ASSERT_GE(item, 0) << "the mapped pseudo-terminal is missing from the list";
    EXPECT_EQ(PortListItems(panel)[static_cast<size_t>(item)].label,
              controller.device() + "  (pseudo-terminal)");
    EXPECT_EQ(SelectedItem(panel), item);

    // Another port selects what it reaches; back on COM3 the terminal again.
    ChooseRing(panel, 5);
    ASSERT_GE(SelectedItem(panel), 0);
    EXPECT_EQ(PortListItems(panel)[static_cast<size_t>(SelectedItem(panel))].label.rfind(
                  ComPortDevice(5), 0),
              0u);
    ChooseRing(panel, 3);
    EXPECT_EQ(SelectedItem(panel), ItemFor(panel, controller.device()));

    // A mapped device that is gone is still shown for its port, as such.
    MSP430Cancel(panel, SETUP_CANCEL, EVENT_COMMIT, nullptr, 0, 0);
    const std::string unplugged = byId.file("usb-Gone_Adapter-if00-port0");
    MapPort(3, unplugged);
    const int again = Open();
    EXPECT_EQ(ItemFor(again, unplugged), SelectedItem(again));
    EXPECT_EQ(PortListItems(again)[static_cast<size_t>(SelectedItem(again))].label,
              unplugged + "  (not present)");
}

TEST_F(PortMapTest, APickedDeviceIsMappedByOkUnderItsStableNameAndThePortReopensOnIt)
{
    FakeController first("#01R01 025.0C\r");
    FakeController second("#01R01 030.0C\r");
    std::string stable;
    ASSERT_TRUE(OpenOnFirstBesideStableSecond(first, second, stable));

    // Cancel keeps the map as it was.
    int panel = Open();
    int item = ItemFor(panel, stable);
    ASSERT_GE(item, 0) << "the stable name is missing from the list";
    Pick(panel, item);
    EXPECT_EQ(PortInfo(panel).rfind("COM1 \u2192 " + stable, 0), 0u) << PortInfo(panel);
    MSP430Cancel(panel, SETUP_CANCEL, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(ComPortMapping(1), first.device());

    panel = Open();
    item = ItemFor(panel, stable);
    ASSERT_GE(item, 0);
    Pick(panel, item);
    FakeCtrlEvent(panel, SETUP_OK, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(ComPortMapping(1), stable);
    const std::string store = testutil::ReadFileBytes(storeFile());
    EXPECT_NE(store.find("\"COM1\"=\"" + stable + "\""), std::string::npos) << store;
    EXPECT_EQ(CountLinesWithText(HIST_INFO, "Global COM port map change: COM1 is " + stable), 1);
    EXPECT_EQ(CountLinesWithText("Global COM port change to: COM1"), 0)
        << "the number did not change";
    EXPECT_TRUE(Popups().empty());

    // The same port number now talks to the adapter picked.
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    EXPECT_EQ(ReadControllerReply(), 1);
    EXPECT_NE(second.received().find("#01R01\r"), std::string::npos);
    EXPECT_EQ(first.received().find("#01R01\r"), std::string::npos);

    // An untouched OK writes nothing and leaves the port alone.
    const std::string before = testutil::ReadFileBytes(storeFile());
    panel = Open();
    EXPECT_EQ(SelectedItem(panel), ItemFor(panel, stable));
    FakeCtrlEvent(panel, SETUP_OK, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(testutil::ReadFileBytes(storeFile()), before);
}

TEST_F(PortMapTest, PicksForTwoPortsAreKeptApartUntilOk)
{
    FakeController a("");
    FakeController b("");
    ASSERT_TRUE(a.ok() && b.ok());
    const std::string linkA = byId.file("usb-Vendor_A-if00-port0");
    const std::string linkB = byId.file("usb-Vendor_B-if00-port0");
    ASSERT_EQ(symlink(a.device().c_str(), linkA.c_str()), 0);
    ASSERT_EQ(symlink(b.device().c_str(), linkB.c_str()), 0);
    programState.comPort = 2;
    const int panel = Open();
    ChooseRing(panel, 4);
    Pick(panel, ItemFor(panel, linkA));
    ChooseRing(panel, 6);
    Pick(panel, ItemFor(panel, linkB));
    ChooseRing(panel, 4);
    EXPECT_EQ(SelectedItem(panel), ItemFor(panel, linkA));
    ChooseRing(panel, 2);  // the port in use stays COM2
    FakeCtrlEvent(panel, SETUP_OK, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(ComPortMapping(4), linkA);
    EXPECT_EQ(ComPortMapping(6), linkB);
    EXPECT_EQ(ComPortMapping(2), "");
    EXPECT_EQ(programState.comPort, 2);
}

// During a run the dialog may not move it to another controller, by number
// or by device: OK says why and the dialog stays open with nothing applied.
// A device picked for another port concerns no run and is mapped.
TEST_F(PortMapTest, DuringARunThePortInUseStaysWhereItLeads)
{
    FakeController first("");
    FakeController second("");
    std::string stable;
    ASSERT_TRUE(OpenOnFirstBesideStableSecond(first, second, stable));
    programState.monitorState = 2;

    struct Case {
        const char* name;
        void (*change)(int panel, const std::string& stable);
        bool refused;
    };
    const Case cases[] = {
        {"another number", [](int panel, const std::string&) { ChooseRing(panel, 5); }, true},
        {"another device for the port in use",
         [](int panel, const std::string& device) { Pick(panel, ItemFor(panel, device)); }, true},
        {"a device for another port",
         [](int panel, const std::string& device) {
             ChooseRing(panel, 5);
             Pick(panel, ItemFor(panel, device));
             ChooseRing(panel, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        Popups().clear();
        const int panel = Open();
        ASSERT_GT(panel, 0) << c.name;
        c.change(panel, stable);
        FakeCtrlEvent(panel, SETUP_OK, EVENT_COMMIT, 0, 0);
        EXPECT_EQ(setupPanel == panel, c.refused) << c.name << ": the dialog's state after OK";
        if (c.refused) {
            ASSERT_EQ(Popups().size(), 1u) << c.name;
            EXPECT_EQ(Popups()[0].title, "Settings") << c.name;
            EXPECT_NE(Popups()[0].message.find("cannot be changed during a monitoring run"),
                      std::string::npos)
                << Popups()[0].message;
            MSP430Cancel(panel, SETUP_CANCEL, EVENT_COMMIT, nullptr, 0, 0);
        } else {
            EXPECT_TRUE(Popups().empty()) << c.name;
            EXPECT_EQ(ComPortMapping(5), stable) << c.name;
        }
        EXPECT_EQ(programState.comPort, 1) << c.name;
        EXPECT_EQ(ComPortMapping(1), first.device()) << c.name;
    }
    EXPECT_EQ(CountLinesWithText("Global COM port change"), 0);
    EXPECT_EQ(CountLinesWithText("Global COM port map change: COM1"), 0);

    // The port still reaches the first controller.
    ASSERT_EQ(SendControllerCommand(CMD_READ_SV, 0), 1);
    testutil::PumpEvents(100);
    EXPECT_NE(first.received().find("#01R01\r"), std::string::npos);
    programState.monitorState = 1;
}

}  // namespace
