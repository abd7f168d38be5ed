// Stand-ins for the operations still to be built; each module's owner deletes
// a stand-in here when the real operation lands. A stand-in for a screen waits
// for one key, so that no loop ever runs without reading keys.
#include "flow/flow.h"

void drawMapScreen(Game&) {}
void drawMap(Game&) {}
void updateDetailsVisible(GameState&) {}
void computeFrontDistance(GameState&) {}
MapExit runMapScreen(Game& game) {
    game.console.waitKey();
    return MapExit::EndTurn;
}
