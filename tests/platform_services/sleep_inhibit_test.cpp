// Holding off sleep through logind, against a stand-in logind service on a
// private D-Bus bus (dbus-daemon and a small Python service from Debian's
// packages): the request's words, the hold while the descriptor is open, the
// release when it is closed, and a bus without logind, where nothing is held
// and nothing fails.
#include "platform/sleep_inhibit.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <filesystem>

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        testutil::PumpEvents(20);
    }
    return done();
}

class StandInBus {
public:
    StandInBus()
    {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = daemon_.readLine().trimmed().toStdString();
    }
    ~StandInBus()
    {
        for (QProcess* p : {&service_, &daemon_}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }
    StandInBus(const StandInBus&) = delete;
    StandInBus& operator=(const StandInBus&) = delete;

    const std::string& address() const { return address_; }

    bool StartLogind(const std::string& log)
    {
        service_.start(PYTHON, {RX_SOURCE_DIR "/tests/platform_services/logind_standin.py",
                                QString::fromStdString(address_), QString::fromStdString(log)});
        return service_.waitForStarted(5000) && service_.waitForReadyRead(10000) &&
               service_.readLine().trimmed() == "ready";
    }

private:
    QProcess daemon_;
    QProcess service_;
    std::string address_;
};

bool StandInAvailable()
{
    if (!std::filesystem::exists(PYTHON))
        return false;
    QProcess probe;
    probe.start(PYTHON, {"-c", "import dbus, dbus.mainloop.glib; from gi.repository import GLib"});
    return probe.waitForFinished(10000) && probe.exitCode() == 0 &&
           QProcess::execute("dbus-daemon", {"--version"}) == 0;
}

TEST(SleepInhibit, HeldWhileARunGoesAndLetGoAfterwardsAgainstAStandInLogind)
{
    if (!StandInAvailable())
        GTEST_SKIP()
            << "dbus-daemon or python3-dbus/python3-gi is missing (scripts/test installs them)";
    StandInBus bus;
    ASSERT_FALSE(bus.address().empty()) << "the private bus did not start";
    // The program's "system bus" is this one for the whole process.
    const testutil::ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", bus.address());

    // No logind on the bus: refused, and the program goes on without.
    InhibitSleep("RX7300 Programmer", "A run is going");
    ASSERT_TRUE(WaitUntil([] { return SleepInhibitState() != SLEEP_ASKED; }, 10000));
    EXPECT_EQ(SleepInhibitState(), SLEEP_REFUSED);
    ReleaseSleepInhibit();
    EXPECT_EQ(SleepInhibitState(), SLEEP_NOT_HELD);

    const testutil::TempDir dir;
    const std::string log = dir.file("logind.log");
    ASSERT_TRUE(bus.StartLogind(log));
    InhibitSleep("RX7300 Programmer", "A run is going");
    ASSERT_TRUE(WaitUntil([] { return SleepInhibitState() == SLEEP_HELD; }, 10000))
        << "state " << SleepInhibitState();
    EXPECT_EQ(testutil::ReadFileBytes(log),
              "inhibit what=sleep:idle mode=block who=RX7300 Programmer why=A run is going\n");
    // A second request while held asks nothing more.
    InhibitSleep("RX7300 Programmer", "A run is going");
    testutil::PumpEvents(200);
    EXPECT_EQ(testutil::SplitLines(testutil::ReadFileBytes(log)).size(), 1u);

    ReleaseSleepInhibit();
    EXPECT_EQ(SleepInhibitState(), SLEEP_NOT_HELD);
    ASSERT_TRUE(WaitUntil(
        [&] { return testutil::ReadFileBytes(log).find("released\n") != std::string::npos; },
        10000))
        << "logind still holds off sleep: " << testutil::ReadFileBytes(log);
}

}  // namespace
