#include "tests/common/fake_link_fixture.h"

#include "link/serial.h"
#include "platform/rs232.h"

namespace linktest {

std::string ControllerAnswer(std::string_view frame)
{
    if (frame == "#01R01\r")
        return "#01R01= 025.0C\r";
    if (frame == "#01R00\r")
        return "#01R00= 023.4C\r";
    if (frame == "#01?9\r")
        return "#01?96200-A1\r";
    if (frame.starts_with("#01E01"))
        return "#01E01\r";
    return {};
}

void FakeLinkTest::SetUp()
{
    LoadLinkWindows();
    if (HasFatalFailure())
        return;
    rs232testing::InstallFakePort(kPort, line);
    programState.comPort = kPort;
    ASSERT_EQ(OpenComPort(kPort), 0);
    Popups().clear();
}

void FakeLinkTest::TearDown()
{
    CloseCom(kPort);
    rs232testing::InstallFakePort(kPort, nullptr);
    DiscardLinkWindows();
}

}  // namespace linktest
