// Information screens, spectator mode and the victory screen.
#pragma once

#include "flow/flow.h"
#include "state/game.h"

void showScienceScreen(Game& game);
void showTreasuryScreen(Game& game);
void showDiplomacyScreen(Game& game);
void computeSpyCosts(Game& game);
void showStatisticsScreen(Game& game);
void showHelp(Game& game);

// Entered when no human plays: plays one computer turn (with its resolution and
// endTurn) and returns NextTurn, or ends in the victory screen or "q" and
// returns ClosingQuestion.
// `recountedFor`: as for playComputerTurn, when the caller has just recounted.
CycleStep runSpectatorMode(Game& game, int recountedFor = 0);
// The victory screen; returns when the closing question is due.
void showVictoryScreen(Game& game);
void playVictoryMusic(Console& console);
