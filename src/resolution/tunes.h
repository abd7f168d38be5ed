// The game's short tunes (the victory music lives with the victory screen).
#pragma once

#include "console/console.h"

void playRevolutionTune(Console& console);
void playDefeatTune(Console& console);
void playFarewellTune(Console& console);
