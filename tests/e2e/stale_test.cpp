// What the displays and gauges say when no reading comes: nothing at all
// before the first one, the last good values marked stale after a failed
// one.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"

#include <string>

namespace e2e {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

// Whether the area shows a gauge's needle in its live red (0xE8452C); a
// dimmed gauge draws it grey, and nothing else on a gauge is that red.
bool HasLiveNeedle(const Pixels& pixels)
{
    for (const uint32_t p : pixels.rgb) {
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int g = static_cast<int>((p >> 8) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        if (r > 200 && g > 50 && g < 90 && b > 25 && b < 65)
            return true;
    }
    return false;
}

class StaleValues : public ProgramTest {
protected:
    AssertionResult Shows(const std::string& control, const std::string& text)
    {
        std::string shown;
        if (Eventually([&] { return ReadDisplay("MAIN", control, shown) && shown == text; }, 10.0))
            return AssertionSuccess();
        return AssertionFailure() << control << " shows " << detail::Quoted(shown) << ", not "
                                  << detail::Quoted(text);
    }

    // A display without a number has no text for a triple click to select.
    AssertionResult ShowsNoNumber(const std::string& control)
    {
        std::string shown;
        if (ReadDisplay("MAIN", control, shown) && !shown.empty())
            return AssertionFailure() << control << " shows " << detail::Quoted(shown);
        return AssertionSuccess();
    }

    AssertionResult NeedleLive(const std::string& gauge, bool live)
    {
        Rect where;
        if (AssertionResult found = Locate("MAIN", gauge, where); !found)
            return found;
        if (Eventually([&] { return HasLiveNeedle(x().Grab(where)) == live; }, 10.0))
            return AssertionSuccess();
        return AssertionFailure() << gauge
                                  << (live ? " shows no live needle" : " shows a live needle");
    }

    // Every ERROR popup that comes, until none has come for a while.
    AssertionResult DismissErrors(int atLeast)
    {
        int dismissed = 0;
        while (dismissed < 6 && DismissPopup("ERROR", dismissed < atLeast ? 20.0 : 5.0))
            ++dismissed;
        if (dismissed >= atLeast)
            return AssertionSuccess();
        return AssertionFailure() << "only " << dismissed << " ERROR popups, expected " << atLeast;
    }
};

// The controller falls silent in the middle of a run: the run ends with its
// popups, and then the displays still read the last good values, dimmed, as
// do the gauges, and the link line says since when no reading came.
TEST_F(StaleValues, TheLastGoodValuesStayDimmedWhenTheControllerFallsSilent)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C"));
    for (int cycle = 0; cycle < 2; ++cycle)
        ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls"));
    EXPECT_TRUE(NeedleLive("MAIN_SV_GAUGE", true)) << "(during the run)";

    ASSERT_TRUE(SimCommand("fault silence 1000"));
    // The set value's and the process value's time-outs, then the run's end.
    ASSERT_TRUE(DismissErrors(3));
    // Before the displays are read back: a selection would cover their text.
    detail::Pause(500);
    Shot("stale");
    EXPECT_TRUE(Shows("MAIN_SV_DISPLAY", "40.0"));
    EXPECT_TRUE(Shows("MAIN_PV_DISPLAY", "23.4"));
    EXPECT_TRUE(NeedleLive("MAIN_SV_GAUGE", false));
    EXPECT_TRUE(NeedleLive("MAIN_PV_GAUGE", false));
    Rect status;
    ASSERT_TRUE(Locate("MAIN", "MAIN_LINK_STATUS", status));
    EXPECT_TRUE(x().Grab(status).HasNear(0xE3B341)) << "the link line is not the amber of no reply";

    // The controller answers again: the next run shows live values.
    ASSERT_TRUE(SimCommand("fault clear"));
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C", " once the controller answered again"));
    ASSERT_TRUE(WaitFrame(Frames().size(), "#01R00", "the run polls again"));
    EXPECT_TRUE(NeedleLive("MAIN_SV_GAUGE", true)) << "(once readings came again)";
    Shot("live-again");
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP)";
    ASSERT_TRUE(QuitByClick());
}

// A controller that never answers: no reading ever came, so the displays
// show no number and the gauges no needle (a needle at 0 would say the
// block is at 0).
TEST_F(StaleValues, BeforeTheFirstReadingNoNumberAndNoNeedle)
{
    ASSERT_TRUE(StartUnanswered(1000));
    Shot("never-read");
    EXPECT_TRUE(NeedleLive("MAIN_SV_GAUGE", false));
    EXPECT_TRUE(NeedleLive("MAIN_PV_GAUGE", false));
    EXPECT_TRUE(ShowsNoNumber("MAIN_SV_DISPLAY"));
    EXPECT_TRUE(ShowsNoNumber("MAIN_PV_DISPLAY"));
    ASSERT_TRUE(QuitByClick());
}

}  // namespace
}  // namespace e2e
