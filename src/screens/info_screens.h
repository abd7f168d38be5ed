// The drawing step of each information screen, on its own: the screens redraw
// themselves completely after every accepted key, and tools (benchmarks,
// screenshots) draw a screen without running its key loop.
#pragma once

#include "state/game.h"

#include <string>

void drawScienceScreen(Game& game);
void drawTreasuryScreen(Game& game);
// target: the diplomacy screen's chosen empire, 1..9.
void drawDiplomacyScreen(Game& game, int target);
void drawStatisticsScreen(Game& game);
void drawHelpMenu(Game& game);
// One page of a help file: its lines firstLine..lastLine (counted from 1).
void drawHelpPage(Game& game, const std::string& file, float firstLine, float lastLine);
