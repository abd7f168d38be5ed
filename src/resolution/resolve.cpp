// The order of the end-of-turn resolution.
#include "resolution/economy.h"
#include "resolution/resolution.h"

void resolveTurn(Game& g) {
    GameState& s = g.state;
    recountAggregates(s);
    computeMoraleAfterRecount(s);
    // all reports then run down from the top of the screen, scrolling when full
    if (s.humanPlayers > 0) g.console.clearScreen();
    advanceScience(g);
    // The sea war and the diplomacy change no owner: the cells the land
    // sweep leaves occupied are the ones the liberations look at.
    OccupiedCells occupied;
    resolveLandWarfare(g, &occupied);
    resolveNavalBattles(g);
    resolveDiplomacy(g);
    liberateAlliedTerritories(g, &occupied);
    recoverTrust(s);
    // Remembered: the next turn starts with a recount of the same, unless
    // the food step, the fate of the regime or the tidying changed the map.
    // Nothing from here to the treasury's morale count changes the map.
    rememberAggregates(s);
    reportTradeArea(g);
    copyInventions(g);
    settleTreasury(g);
    feedPopulation(g);
    decideRegimeFate(g);
    tidyEmpires(s);
    // endTurn() is the caller's
}
