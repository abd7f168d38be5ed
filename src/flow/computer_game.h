// Games of computer players only, played silently and without the spectator
// screens, with the same operations in the same order as the turn cycle: for
// the tools, benchmarks and tests that play many games.
#pragma once

#include "state/game.h"

#include <string>

// Loads `scenario` and the terrain table into a new game in which every empire
// the scenario gives a human is played by "default.ai"; seeds the generator
// from `clock` as every new game does; information levels and front
// distances as before a first turn.
void startComputerGame(Game& game, const std::string& scenario, double clock);
int countLivingEmpires(const GameState& state);
// The start of the next turn: the recount and the living empires counted;
// then, unless at most one empire holds land (false), the dead passed over and
// the information levels set for the empire about to move.
bool beginComputerTurn(Game& game);
// beginComputerTurn, then the computer's turn, its resolution and endTurn;
// false (nothing played) when the game is over.
bool playNextComputerTurn(Game& game);
