/*
 * Answers the controller's frames from memory and opens the COM port on an in-memory line. SetUp
 * installs the fake before it opens the port, and TearDown closes the port before taking the fake
 * away.
 */
#include "tests/common/fake_link_fixture.h"

#include "link/serial.h"
#include "platform/rs232.h"

#include <memory>

namespace linktest {

std::function<std::string(std::string_view)> Controller()
{
    // The set value field and unit as the last E01 frame left them.
    auto state = std::make_shared<std::string>(" 025.0C");
    return [state](std::string_view frame) -> std::string {
        if (frame == "#01R01\r")
            return "#01R01=" + *state + "\r";
        if (frame == "#01R00\r")
            return std::string("#01R00= 023.4") + state->back() + "\r";
        if (frame == "#01?9\r")
            return "#01?96200-A1\r";
        // Fourteen bytes are "#01E01", a six-character value, the unit letter and CR; the seven
        // from offset 6 come back in later R01 replies.
        if (frame.size() == 14 && frame.starts_with("#01E01")) {
            *state = std::string(frame.substr(6, 7));
            return "#01E01\r";
        }
        return {};
    };
}

void FakeLinkTest::SetUp()
{
    LoadLinkWindows();
    if (HasFatalFailure())
        return;
    serialtest::InstallFakePort(kPort, line);
    programState.comPort = kPort;
    ASSERT_EQ(OpenComPort(kPort), 0);
    Popups().clear();
}

void FakeLinkTest::TearDown()
{
    CloseCom(kPort);
    serialtest::InstallFakePort(kPort, nullptr);
    DiscardLinkWindows();
}

}  // namespace linktest
