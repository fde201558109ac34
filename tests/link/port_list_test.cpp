// The settings dialog tells which ports exist from this list: a port mapped
// to a symlink of a pseudo-terminal (the simulator) must count as present.
#include "platform/registry.h"
#include "platform/rs232.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Builds a pseudo-terminal with a symlink to it, maps one port name to the link and another to a
// path that does not exist, then checks that the port listing holds only the first, under the
// link's own path.
TEST(PortList, MappedSymlinkToAPseudoTerminalIsListedUnderItsMappedName)
{
    testutil::TempDir dir;
    const std::string store = dir.file("settings.ini");
    const char* before = std::getenv("RX7300_SETTINGS_FILE");
    const std::string previous = before != nullptr ? before : "";
    setenv("RX7300_SETTINGS_FILE", store.c_str(), 1);

    // The master stays open until the listing is checked, because the slave device goes away once
    // it is closed. ptsname returns a static buffer, so its text is copied at once.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    const std::string link = dir.file("controller");
    ASSERT_EQ(symlink(slave.c_str(), link.c_str()), 0);

    const char* key = "SOFTWARE\\Vantor\\RX7300 Programmer\\Ports";
    ASSERT_EQ(RegWriteString(REGKEY_HKCU, key, "COM3", link), 0);
    ASSERT_EQ(RegWriteString(REGKEY_HKCU, key, "COM4", dir.file("no-such-device")), 0);

    // The list may also hold the machine's own ports, so entries are matched by path, not by count
    // or position.
    bool linkListed = false, missingListed = false;
    for (const SerialPortInfo& p : ListSerialPorts()) {
        if (p.device == link) {
            linkListed = true;
            EXPECT_EQ(p.description, "pseudo-terminal");
        }
        missingListed = missingListed || p.device == dir.file("no-such-device");
    }
    EXPECT_TRUE(linkListed);
    EXPECT_FALSE(missingListed);

    // An empty saved value covers both unset and set-but-empty; either way the variable ends up
    // unset.
    close(master);
    if (previous.empty())
        unsetenv("RX7300_SETTINGS_FILE");
    else
        setenv("RX7300_SETTINGS_FILE", previous.c_str(), 1);
}
