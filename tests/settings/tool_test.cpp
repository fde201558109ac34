// rx7300-set-password: what it accepts, what it stores, and that the program
// accepts the password it stored.
#include "tests/settings/settings_fixture.h"

#include "settings/maintenance.h"

#include <sys/wait.h>

#include <cstdlib>

using namespace settingstest;

namespace {

// Runs the tool with `input` on a pipe (not a terminal); returns its exit
// status.
int RunTool(const std::string& input, const std::string& args = "")
{
    const std::string tool = std::string(RX_BUILD_DIR) + "/tools/rx7300-set-password";
    // The input stands between single quotes in the shell command, so it must not contain one
    // itself. printf '%s' adds no line end, so the tool reads exactly the given characters, with a
    // newline only where the test wrote one.
    const std::string cmd =
        "printf '%s' '" + input + "' | '" + tool + "' " + args + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string StoredHash()
{
    std::string value = "<missing>";
    RegReadString(REGKEY_HKLM, MAINTENANCE_KEY, PASSWORD_HASH_VALUE, value);
    return value;
}

}  // namespace

class PasswordToolTest : public SettingsTest {};

TEST_F(PasswordToolTest, StoresAnArgon2idHashThatTheDialogAccepts)
{
    ASSERT_EQ(RunTool("qwerty\n"), 0);
    const std::string hash = StoredHash();
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("qwerty"), std::string::npos);
    EXPECT_TRUE(MaintenancePasswordMatches("qwerty"));
    EXPECT_FALSE(MaintenancePasswordMatches("QWERTY"));

    // A second run salts afresh.
    ASSERT_EQ(RunTool("qwerty"), 0);
    // The same password gives a different hash because the salt is new, yet it still verifies.
    // This run also leaves out the newline, so input that ends without one is accepted too.
    EXPECT_NE(StoredHash(), hash);
    EXPECT_TRUE(MaintenancePasswordMatches("qwerty"));
}

TEST_F(PasswordToolTest, RefusesAnythingButSixLowerCaseLettersAndKeepsTheOldHash)
{
    ASSERT_EQ(RunTool("qwerty\n"), 0);
    const std::string hash = StoredHash();
    // The last entry begins with a letter that takes two bytes in UTF-8: six characters but seven
    // bytes, and not a plain a to z.
    for (const char* bad : {"Qwerty\n", "qwert\n", "qwertyu\n", "qwer7y\n", "qwer y\n", "\n", "",
                            "\xc3\xa4qwert\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(RunTool(bad), 0);
        EXPECT_EQ(StoredHash(), hash);
    }
    EXPECT_TRUE(MaintenancePasswordMatches("qwerty"));
}

TEST_F(PasswordToolTest, ClearRemovesAccess)
{
    ASSERT_EQ(RunTool("qwerty\n"), 0);
    ASSERT_EQ(RunTool("", "--clear"), 0);
    EXPECT_FALSE(MaintenancePasswordMatches("qwerty"));
    // With the hash gone, an empty password must not pass as a match for an empty store.
    EXPECT_FALSE(MaintenancePasswordMatches(""));
    EXPECT_NE(RunTool("", "--bogus"), 0);
}
