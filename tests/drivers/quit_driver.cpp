// Runs the whole program and presses its Quit button after a delay given in
// milliseconds by RX7300_QUIT_AFTER_MS; the tests check the exit code and
// what start-up and quit left behind. Popups are answered at once; popups
// and sound requests are written to stderr.
#include "app/launchexe.h"
#include "app/state.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Popups are answered at once and written to stderr for the test to read.
int AnswerPopup(std::string_view title, std::string_view message, std::string* /*response*/)
{
    std::fprintf(stderr, "POPUP %.*s | %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(message.size()), message.data());
    return VAL_GENERIC_POPUP_BTN1;
}

void ReportSound(std::string_view file, unsigned flags)
{
    std::fprintf(stderr, "SOUND %.*s | %u\n", static_cast<int>(file.size()), file.data(), flags);
}

}  // namespace

int main(int argc, char** argv)
{
    if (InitRunTime(argc, argv) == 0)
        return 2;
    SetPopupHook(AnswerPopup);
    SetSoundPlayHookForTest(ReportSound);
    const char* after = std::getenv("RX7300_QUIT_AFTER_MS");
    const int ms = after != nullptr ? std::atoi(after) : 7000;
    QTimer::singleShot(ms, [] {
        if (mainPanel > 0)
            FakeCtrlEvent(mainPanel, MAIN_QUIT, EVENT_COMMIT, 0, 0);
    });
    return LaunchMain(argc, argv);
}
