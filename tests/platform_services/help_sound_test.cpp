// Help window and sound: what the program asks for is what the operator gets,
// and nothing breaks when a file or the audio device is missing.
#include "platform/toolbox.h"
#include "platform/utility.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A small page with the two anchors the steps below ask for: "contents" for HELP_CONTENTS and
// "topic5" for HELP_CONTEXT with topic 5.
const char* const kHelpHtml = "<html><body><a name=\"contents\"></a><h1>Help</h1>"
                              "<p><a href=\"#topic5\">Settings</a></p>"
                              "<a name=\"topic5\"></a><h2>Settings</h2><p>text</p></body></html>";

// The steps share one help window and run in order, so each expectation depends on the command
// before it: the second HELP_QUIT, for example, meets a window already closed and still gives 1.
TEST(Help, ContentsTopicAndQuit)
{
    testutil::TempDir dir;
    const std::string file = dir.file("manual.hlp");
    testutil::WriteFileBytes(file, kHelpHtml);

    struct Step {
        int command;
        int topic;
        bool shown;
        int shownTopic;
    };
    const Step
        steps[] =
            {
                {HELP_CONTENTS, 0, true, 0}, {HELP_CONTEXT, 5, true, 5},
                {HELP_CONTENTS, 0, true, 0}, {HELP_QUIT, 0, false, -1},
                {HELP_QUIT, 0, false, -1},  // quitting a closed window is harmless
                {HELP_CONTEXT, 5, true, 5},  {HELP_QUIT, 0, false, -1},
            };
    for (const auto& s : steps) {
        EXPECT_EQ(SystemHelp(file, s.command, s.topic, ""), 1);
        // Set afresh in each turn, so the topic of an earlier step can't pass for this one's. A
        // closed window must leave or make it -1.
        int topic = -1;
        EXPECT_EQ(HelpWindowShown(file, &topic), s.shown) << s.command;
        EXPECT_EQ(topic, s.shownTopic) << s.command;
    }
}

TEST(Help, TheProgramsHelpFileIsFoundInTheAssets)
{
    int topic = -1;
    EXPECT_EQ(SystemHelp("rx7300_prgmr.hlp", HELP_CONTEXT, 5, ""), 1);
    EXPECT_TRUE(HelpWindowShown("rx7300_prgmr.hlp", &topic));
    EXPECT_EQ(topic, 5);
    // Closes the window so that it isn't still open when the next test starts.
    EXPECT_EQ(SystemHelp("rx7300_prgmr.hlp", HELP_QUIT, 0, ""), 1);
    EXPECT_FALSE(HelpWindowShown("rx7300_prgmr.hlp", nullptr));
}

// The call reports failure with 0, yet a window is up for that file and has to be closed with
// HELP_QUIT like any other. An unknown command, here 99, gives 0 as well.
TEST(Help, MissingFileShowsAMessageInsteadOfFailingHard)
{
    testutil::TempDir dir;
    const std::string file = dir.file("absent.hlp");
    EXPECT_EQ(SystemHelp(file, HELP_CONTENTS, 0, ""), 0);
    EXPECT_TRUE(HelpWindowShown(file, nullptr));
    EXPECT_EQ(SystemHelp(file, HELP_QUIT, 0, ""), 1);
    EXPECT_FALSE(HelpWindowShown(file, nullptr));
    EXPECT_EQ(SystemHelp(file, 99, 0, ""), 0);
}

TEST(Sound, MissingFileIsSilenceAndNotStarted)
{
    // The second set lacks SND_NODEFAULT, the flag that asks for no default sound; a missing file
    // must count as not started there too.
    const unsigned flagSets[] = {SND_ASYNC | SND_NODEFAULT, SND_ASYNC, SND_LOOP | SND_NODEFAULT,
                                 SND_ASYNC | SND_NOSTOP | SND_NODEFAULT};
    for (unsigned flags : flagSets)
        EXPECT_EQ(sndPlaySoundA("No Such Sound.wav", flags), 0) << flags;
}

TEST(Sound, PlayingAndStoppingNeverFailsHard)
{
    // With or without an audio device: started (1) or silent (0), and the
    // program goes on. Stopping is always allowed, playing or not.
    const int started = sndPlaySoundA("Get Ready.wav", SND_ASYNC | SND_NODEFAULT);
    EXPECT_TRUE(started == 0 || started == 1);
    const int again = sndPlaySoundA("Get Ready.wav", SND_ASYNC | SND_NOSTOP | SND_NODEFAULT);
    EXPECT_TRUE(again == 0 || again == 1);
    testutil::PumpEvents(20);
    StopPCSound();
    StopPCSound();
    CVI_Beep();
    testutil::PumpEvents(20);
}

// Player processes (rx7300-play-sound) that are children of this process.
int PlayerChildren()
{
    // Walks /proc and reads the first four fields of each stat file: process id, name in brackets,
    // state and parent id.
    int count = 0;
    const std::string parent = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state, ppid;
        // Entries that are no process, and processes that end during the walk, give no four fields
        // and are passed over.
        if (!(stat >> pid >> comm >> state >> ppid))
            continue;
        // Linux cuts the name in stat to 15 characters, so the full name would never match and a
        // prefix is compared. The parent id keeps out players started by other processes, and
        // state Z is one that has ended but has not been waited for.
        if (comm.rfind("(rx7300-play-", 0) == 0 && ppid == parent && state != "Z")
            ++count;
    }
    return count;
}

TEST(Sound, StoppedAndRepeatedSoundsLeaveNoPlayerBehind)
{
    // Looping sounds don't end by themselves. Three are started without a stop between them, so a
    // player forgotten when the next one started would still be running after the single stop.
    for (int i = 0; i < 3; ++i)
        sndPlaySoundA("Get Ready.wav", SND_ASYNC | SND_LOOP | SND_NODEFAULT);
    StopPCSound();
    testutil::PumpEvents(50);
    EXPECT_EQ(PlayerChildren(), 0);
    // A synchronous sound returns once its player has ended.
    EXPECT_EQ(sndPlaySoundA("Get Ready.wav", SND_SYNC | SND_NODEFAULT), 1);
    EXPECT_EQ(PlayerChildren(), 0);
}

}  // namespace
