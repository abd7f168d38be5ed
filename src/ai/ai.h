// Computer players.
#pragma once

#include "state/game.h"

// The computer player's turn for the current empire (the caller runs
// resolveTurn() and endTurn() after it).
void playComputerTurn(Game& game);
