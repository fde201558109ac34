/*
 * Checks the values that ResetProgramState gives three of the program's globals.
 */
#include "app/state.h"

#include <gtest/gtest.h>

TEST(ProgramState, StartsAtProgramLoadValues)
{
    ResetProgramState();
    EXPECT_EQ(programState.monitorState.load(), 0);
    EXPECT_EQ(introCountdown, 10);
    EXPECT_EQ(plotDivider, 2);
}
