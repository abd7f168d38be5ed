// Stand-in for the computer player until it lands.
#include "ai/ai.h"

void playComputerTurn(Game&) {}
