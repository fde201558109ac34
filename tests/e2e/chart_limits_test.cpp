// The settings dialog's fixed chart limits as an operator types them: one
// message for one mistake, and the dialog goes once the pair is right.
#include "tests/e2e/program_fixture.h"

#include <string>

namespace e2e {
namespace {

class ChartLimits : public ProgramTest {
protected:
    AssertionResult TypeInto(const std::string& field, const std::string& text)
    {
        Rect where;
        if (AssertionResult found = Locate("MSPPANEL", field, where); !found)
            return found;
        x().MultiClick(where.Center(), 3);
        x().Key("ctrl+a");
        x().Type(text);
        x().Key("Tab");
        return ::testing::AssertionSuccess();
    }
};

// Automatic range off, then a lower limit of 80 typed above the upper one
// (50, the chart's range after the first reading) and Tab: the lower
// limit's message, once, and not the upper one's as well when the keyboard
// moves on to it.
TEST_F(ChartLimits, ALowerLimitAboveTheUpperOneGivesOneMessage)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_SETTINGS"));
    ASSERT_TRUE(WaitShown("MSPPANEL"));
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_AUTOSCALE"));
    ASSERT_TRUE(TypeInto("SETUP_LOWER", "80"));
    ASSERT_TRUE(DismissPopup("PROBLEM")) << "(80 typed as the lower limit, above the upper)";
    EXPECT_FALSE(WaitTitleShown("PROBLEM", 4.0)) << "a second message for the same mistake";
    if (HasFailure()) {
        ASSERT_TRUE(DismissPopup("PROBLEM"));
    }
    Shot("one-message");

    // Put right, the pair is taken by OK.
    ASSERT_TRUE(TypeInto("SETUP_LOWER", "10"));
    EXPECT_FALSE(WaitTitleShown("PROBLEM", 2.0)) << "a message for a valid pair";
    ASSERT_TRUE(ClickControl("MSPPANEL", "SETUP_OK"));
    ASSERT_TRUE(WaitGone("MSPPANEL"));
    ASSERT_TRUE(QuitByClick());
    EXPECT_NE(HistDat().find("AutoScale is OFF!"), std::string::npos) << HistDat();
}

}  // namespace
}  // namespace e2e
