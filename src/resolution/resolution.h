// The end-of-turn resolution of the current empire's turn. The caller (the turn
// cycle) runs endTurn() right after it.
#pragma once

#include "state/game.h"

void resolveTurn(Game& game);
// Information levels of the current empire about every empire, from the
// relations (1-2: 0, 3-4: 1, 5: 2).
void setInfoLevels(GameState& state);
