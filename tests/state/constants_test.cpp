/*
 * Checks that initConstants followed by initNewGame gives a default-built GameState its colours,
 * unit steps, prices and sea entry, along with the starting cursor, message and save counter.
 */
#include "state/state.h"

#include <gtest/gtest.h>

TEST(Constants, SetAtProgramStart) {
    GameState s;
    initConstants(s);
    initNewGame(s);
    EXPECT_EQ(s.empireColour[4], 14);
    EXPECT_EQ(s.unitSizeSteps[7], 100);
    EXPECT_EQ(s.price.millUpkeep, -20.0f);
    EXPECT_EQ(s.price.armyResale, 75.0f);
    EXPECT_EQ(s.terrain[0].name, "sea");
    EXPECT_EQ(s.terrain[0].colour, 1.0f);
    EXPECT_EQ(s.cursorRow, 8);
    EXPECT_EQ(s.cursorColumn, 8);
    EXPECT_EQ(s.message, "Welcome, Majesty.");
    EXPECT_EQ(s.saveCounter, 1);
    EXPECT_EQ(s.unitSizeIndex, 1);
}
