// Stand-ins for the screens still to be built; each module's owner deletes a
// stand-in here when the real screen lands. Each waits for one key.
#include "screens/screens.h"

CycleStep runSpectatorMode(Game& game) {
    game.console.waitKey();
    return CycleStep::ClosingQuestion;
}
void showVictoryScreen(Game& game) { game.console.waitKey(); }
void playVictoryMusic(Console&) {}
