// Stand-ins for the operations still to be built; each module's owner deletes
// a stand-in here when the real operation lands.
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "resolution/tunes.h"

void recountAggregates(GameState&) {}
void assignProfessions(GameState&) {}
void computeMorale(GameState&) {}
const TreasuryFlow& computeTreasuryFlow(GameState& state, int) { return state.treasuryFlow; }
void resolveTurn(Game&) {}
void setInfoLevels(GameState&) {}
void playRevolutionTune(Console&) {}
void playDefeatTune(Console&) {}
void playFarewellTune(Console&) {}
