// scripts/run as a person starts it on a machine without a port mapped: the
// script itself, in a copy of the tree whose build holds stand-ins for the
// simulator and the program (and whose PATH holds one for cmake and for the
// package query), so that what it leaves behind can be looked at.
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void WriteScript(const std::string& path, const std::string& body)
{
    fs::create_directories(fs::path(path).parent_path());
    testutil::WriteFileBytes(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tree.file("scripts"));
        for (const auto& entry : fs::directory_iterator(RX_SOURCE_DIR "/scripts"))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(),
                              tree.file("scripts/") + entry.path().filename().string(),
                              fs::copy_options::overwrite_existing);
        // The simulator makes its link and waits to be ended; the program
        // notes the mode and the text of the settings file it was given.
        WriteScript(tree.file("build/default/sim/rx7300-sim"),
                    "while [ \"$1\" != --link ]; do shift; done\n"
                    "ln -s /dev/null \"$2\"\nexec sleep 60\n");
        WriteScript(tree.file("build/default/app/rx7300-programmer"),
                    "stat -c %a \"$RX7300_SETTINGS_FILE\" >\"" + out.file("mode") +
                        "\"\ncp \"$RX7300_SETTINGS_FILE\" \"" + out.file("store") + "\"\n");
        WriteScript(tools.file("cmake"), "exit 0\n");
        WriteScript(tools.file("dpkg-query"), "echo 'install ok installed'\n");
    }

    // The script under a umask that lets everyone read new files, as a
    // desktop session's usually does.
    bool Run()
    {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys())
            if (name.startsWith("RX7300_") || name.startsWith("XDG_"))
                env.remove(name);
        env.insert("PATH", QString::fromStdString(tools.path()) + ":/usr/bin:/bin");
        env.insert("HOME", QString::fromStdString(home.path()));
        env.insert("RX7300_SIMULATE", "1");
        run.setProcessEnvironment(env);
        run.start("/bin/bash", {"-c", "umask 022; exec \"$0\"",
                                QString::fromStdString(tree.file("scripts/run"))});
        const bool ended = run.waitForFinished(60000);
        output =
            run.readAllStandardOutput().toStdString() + run.readAllStandardError().toStdString();
        return ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    }

    std::string DemoStore() const
    {
        return home.file(".config/rx7300-programmer/demo-settings.ini");
    }

    testutil::TempDir tree;
    testutil::TempDir tools;
    testutil::TempDir home;
    testutil::TempDir out;
    std::string output;
};

// The demonstration settings may come to hold the maintenance password's
// hash (the password tool writes it where the program keeps its settings):
// the script makes them readable by their owner only, and puts right a
// file an earlier version left readable by all.
TEST_F(RunScript, TheDemonstrationSettingsAreReadableByTheirOwnerOnly)
{
    ASSERT_TRUE(Run()) << output;
    const std::string link = home.file(".local/share/rx7300-programmer/simulated-controller");
    EXPECT_EQ(testutil::ReadFileBytes(out.file("mode")), "600\n");
    EXPECT_NE(testutil::ReadFileBytes(out.file("store")).find("\"COM1\"=\"" + link + "\""),
              std::string::npos)
        << testutil::ReadFileBytes(out.file("store"));

    fs::permissions(DemoStore(), fs::perms(0644));
    ASSERT_TRUE(Run()) << output;
    EXPECT_EQ(testutil::ReadFileBytes(out.file("mode")), "600\n") << "an older store put right";
    EXPECT_EQ(fs::status(DemoStore()).permissions(), fs::perms(0600));
}

}  // namespace
