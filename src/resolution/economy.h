// The economic model: the derived figures of every empire, recomputed from the
// map and the stored fields whenever a screen, a computer player or the turn
// resolution needs them. Pure: nothing printed, nothing drawn.
#pragma once

#include "state/state.h"

void recountAggregates(GameState& state);
void assignProfessions(GameState& state);
void computeMorale(GameState& state);
// The same for the cells of empire e (1..N) and its average only; every other
// value is left as it was. For callers that try many settings of one empire.
void computeEmpireMorale(GameState& state, int e);
// Fills state.treasuryFlow for empire e (1..N) and returns it.
const TreasuryFlow& computeTreasuryFlow(GameState& state, int e);
