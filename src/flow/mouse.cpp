// The mouse on the map screen: a click on a cell stands for the cursor keys
// that take the cursor there, carried out one by one as if they were typed.
// The rules see only keys, so a game played with the mouse replays from the
// same keys.
#include "flow/flow.h"

bool mapCellAt(int x, int y, int& row, int& column) {
    // Cell [r][c] spans x 20c+130..20c+150 and y 20r+80..20r+100; the frame
    // line it shares with its right or lower neighbour belongs to that one.
    if (x < 150 || x >= 450 || y < 100 || y >= 400) return false;
    column = (x - 130) / 20;
    row = (y - 80) / 20;
    return true;
}

std::string cursorKeysTo(int row, int column, int targetRow, int targetColumn) {
    std::string keys;
    while (row != targetRow || column != targetColumn) {
        const int down = targetRow > row ? 1 : targetRow < row ? -1 : 0;
        const int right = targetColumn > column ? 1 : targetColumn < column ? -1 : 0;
        // The keypad layout: 7 8 9 above, 4 6 beside, 1 2 3 below.
        static const char kKey[3][3] = {{'7', '8', '9'}, {'4', '5', '6'}, {'1', '2', '3'}};
        keys += kKey[down + 1][right + 1];
        row += down;
        column += right;
    }
    return keys;
}

std::string cursorKeysForClick(const GameState& s, int x, int y) {
    int row = 0, column = 0;
    if (!mapCellAt(x, y, row, column)) return {};
    return cursorKeysTo(s.cursorRow, s.cursorColumn, row, column);
}
