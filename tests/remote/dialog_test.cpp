// The remote-control dialog from the File menu: the rules checked at OK,
// the settings stored (the password as a hash) and put in force at once.
#include "tests/remote/remote_fixture.h"

#include "platform/registry.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"
#include "tests/remote/free_port.h"
#include "ui/launchexe.h"
#include "ui/remote.h"

#include <gtest/gtest.h>

namespace remotetest {
namespace {

using linktest::HistoryLinesWith;
using linktest::Popups;

// Every test works on a settings file in its own temporary directory, so what OK stores is what
// LoadRemoteSettings and the raw file read see, and nothing carries over from one test to the
// next.
class RemoteDialog : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        store_ = std::make_unique<testutil::ScopedEnv>("RX7300_SETTINGS_FILE", dir_.file("s.ini"));
    }
    void TearDown() override
    {
        // A refused OK leaves the dialog open, so it is cancelled here, before the base teardown
        // runs. The panel handle is 0 once the dialog has closed.
        if (RemoteDialogPanel() > 0)
            RemoteCancelCB(RemoteDialogPanel(), REMOTE_CANCEL, EVENT_COMMIT, nullptr, 0, 0);
        RemoteTest::TearDown();
        // The override goes last, so the base teardown still runs with the test's own settings
        // file in force.
        store_.reset();
    }
    // Opens the dialog through the menu callback and hands back its panel, which is greater than 0
    // when it opened.
    int Open()
    {
        MenuRemoteControl(0, MAINMENU_FILE_REMOTE, nullptr, mainPanel);
        return RemoteDialogPanel();
    }
    void Ok(int panel) { FakeCtrlEvent(panel, REMOTE_OK, EVENT_COMMIT, 0, 0); }

    testutil::TempDir dir_;
    std::unique_ptr<testutil::ScopedEnv> store_;
};

TEST_F(RemoteDialog, FullControlOffLoopbackWithoutAPasswordIsRefusedAndNothingChanges)
{
    const int panel = Open();
    ASSERT_GT(panel, 0);
    SetCtrlVal(panel, REMOTE_MODE, REMOTE_FULL);
    SetCtrlVal(panel, REMOTE_ADDRESS, "0.0.0.0");
    Ok(panel);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_NE(Popups()[0].message.find("needs a password"), std::string::npos);
    EXPECT_EQ(RemoteDialogPanel(), panel) << "the dialog stays open";
    // This reads the store, not the form: nothing was written, so the mode is still the default,
    // off.
    EXPECT_EQ(LoadRemoteSettings().mode, REMOTE_OFF);
    EXPECT_EQ(RemoteListeningPort(), 0);
}

TEST_F(RemoteDialog, OkStoresTheSettingsAndListensAtOnce)
{
    const int panel = Open();
    ASSERT_GT(panel, 0);
    // The number is picked beforehand because the field needs one, and the listening port, the
    // stored port and the history line are all compared with it.
    const int scpi = FreePort();
    SetCtrlVal(panel, REMOTE_MODE, REMOTE_FULL);
    SetCtrlVal(panel, REMOTE_PORT, scpi);
    SetCtrlVal(panel, REMOTE_METRICS, 1);
    SetCtrlVal(panel, REMOTE_METRICS_PORT, FreePort());
    SetCtrlVal(panel, REMOTE_PASSWORD, "abc");
    Ok(panel);
    ASSERT_EQ(Popups().size(), 1u) << "a three-letter password is refused";
    SetCtrlVal(panel, REMOTE_PASSWORD, "lab-secret");
    Ok(panel);
    // Still the one popup from "abc": the second OK raised no message of its own.
    EXPECT_EQ(Popups().size(), 1u);
    EXPECT_EQ(RemoteDialogPanel(), 0);
    EXPECT_EQ(RemoteListeningPort(), scpi);
    EXPECT_GT(MetricsListeningPort(), 0);
    const RemoteSettings stored = LoadRemoteSettings();
    EXPECT_EQ(stored.mode, REMOTE_FULL);
    EXPECT_EQ(stored.port, scpi);
    EXPECT_TRUE(RemotePasswordMatches(stored.passwordHash, "lab-secret"));
    EXPECT_EQ(testutil::ReadFileBytes(dir_.file("s.ini")).find("lab-secret"), std::string::npos);
    // The address field was never touched, so the line carries the default, 127.0.0.1.
    EXPECT_EQ(HistoryLinesWith("Global remote control change to: full control on 127.0.0.1:" +
                               std::to_string(scpi)),
              1);
    EXPECT_EQ(HistoryLinesWith("Global remote control password set"), 1);
    EXPECT_EQ(HistoryLinesWith("lab-secret"), 0);

    // Opened again, it shows what is stored; Cancel changes nothing.
    const int again = Open();
    int mode = -1;
    GetCtrlVal(again, REMOTE_MODE, mode);
    EXPECT_EQ(mode, REMOTE_FULL);
    SetCtrlVal(again, REMOTE_MODE, REMOTE_OFF);
    FakeCtrlEvent(again, REMOTE_CANCEL, EVENT_COMMIT, 0, 0);
    EXPECT_EQ(RemoteDialogPanel(), 0);
    EXPECT_EQ(RemoteListeningPort(), scpi);
}

}  // namespace
}  // namespace remotetest
