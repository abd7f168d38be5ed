// Start-up, the turn cycle, the map screen and the player's commands, the
// title screens and control selection.
//
// The turn cycle is built as loops, not as calls that never return: a game of
// ten thousand turns must not grow the stack. startTurn() plays one empire's
// turn (including its resolution and endTurn()) and says whether the cycle goes
// on; the program leaves the cycle only for the closing question.
#pragma once

#include "state/game.h"

#include <string>

enum class CycleStep {
    NextTurn,         // a turn was played and endTurn() done: start the next one
    ClosingQuestion,  // "Q", spectator "q", or after the victory screen
};

enum class MapExit { EndTurn, Quit };  // "E" or "Q"

// The whole program: constants, then games until the closing question says "n".
void runProgram(Game& game);
// Opening screens, scenario prompt, loading, control selection, front distances.
void startNewGame(Game& game);
CycleStep startTurn(Game& game);
void advanceEmpire(Game& game);
// The bookkeeping after every resolution (the next turn is started by the caller).
void endTurn(Game& game);
// true: "y", a new game is wanted; false: "n", BYE and the farewell tune played.
bool askNewGame(Game& game);

// Map screen.
void drawMapScreen(Game& game);
void drawMap(Game& game);
// Draws one cell of drawMap's map (inside its frame, with its flag) exactly
// as drawMap would leave it; the frames themselves never change.
void drawMapCell(Game& game, int row, int column);
// One box of the header's small map, drawn as drawScreenHeader draws it.
void drawSmallMapCell(Game& game, int row, int column);
void updateDetailsVisible(GameState& state);
void computeFrontDistance(GameState& state);
// The same, left out when the owners and relations are those the distances
// on the map were last worked out from (and the map still holds them).
void updateFrontDistance(Game& game);
MapExit runMapScreen(Game& game);
// The mouse on the map: the cell [row][column] under the surface pixel x, y
// (false: not on the map); the cursor keys ("1".."9") that move the cursor
// from one cell to another, diagonally first; those for a click at x, y
// ("" off the map or on the cursor's own cell).
bool mapCellAt(int x, int y, int& row, int& column);
std::string cursorKeysTo(int row, int column, int targetRow, int targetColumn);
std::string cursorKeysForClick(const GameState& state, int x, int y);

// At the start of a human turn, when game.autosave is set: the game in the
// save format in "autosave.scn", replacing the previous one atomically. No
// screen change, no draw; a failure is said once on stderr and play goes on.
void writeAutosave(Game& game);
// The scenario file a name typed at the prompt opens: the name itself, or,
// when no such file exists but the name with ".scn" does, that one.
std::string scenarioFileFor(const std::string& typed);

// Title picture, motto, header; control selection.
void showMotto(Game& game);
void showTitlePicture(Game& game);
void drawScreenHeader(Game& game);
// The screen colour of a title-picture colour index 0..15 (bits 0 and 2 swapped).
int bitmapColour(int n);
void chooseControl(Game& game);
