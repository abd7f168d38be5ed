// Stand-ins for the operations still to be built; each module's owner deletes
// a stand-in here when the real operation lands.
#include "resolution/economy.h"

void recountAggregates(GameState&) {}
void assignProfessions(GameState&) {}
void computeMorale(GameState&) {}
const TreasuryFlow& computeTreasuryFlow(GameState& state, int) { return state.treasuryFlow; }
