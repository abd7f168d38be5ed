// The mouse on the map: which cell a pixel is on, and the cursor keys a
// click stands for.
#include "flow/flow.h"

#include <gtest/gtest.h>

#include <string>

TEST(Mouse, PixelsOnTheMapNameTheirCell) {
    struct Case {
        int x, y;
        bool onMap;
        int row, column;
    };
    const Case cases[] = {
        {150, 100, true, 1, 1},    // the top left cell's frame
        {169, 119, true, 1, 1},
        {170, 100, true, 1, 2},    // the frame shared with the next cell is that cell's
        {449, 399, true, 15, 15},
        {215, 250, true, 8, 4},
        {149, 200, false, 0, 0},   // left of the map
        {450, 200, false, 0, 0},   // the panel
        {300, 99, false, 0, 0},    // the header
        {300, 400, false, 0, 0},
        {-5, -5, false, 0, 0},
    };
    for (const Case& c : cases) {
        int row = 0, column = 0;
        ASSERT_EQ(mapCellAt(c.x, c.y, row, column), c.onMap) << c.x << "," << c.y;
        if (c.onMap) {
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
            EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        }
    }
}

TEST(Mouse, TheCursorKeysGoDiagonallyFirstThenStraight) {
    struct Case {
        int row, column, toRow, toColumn;
        const char* keys;
    };
    const Case cases[] = {
        {8, 8, 8, 8, ""},
        {8, 8, 8, 4, "4444"},
        {8, 4, 5, 11, "9996666"},
        {1, 1, 15, 15, "33333333333333"},
        {15, 15, 14, 1, "74444444444444"},  // one up-left, then left
        {3, 3, 6, 2, "122"},
        {6, 2, 3, 3, "988"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursorKeysTo(c.row, c.column, c.toRow, c.toColumn), c.keys)
            << c.row << "," << c.column << " -> " << c.toRow << "," << c.toColumn;
}
