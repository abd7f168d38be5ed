// What must hold of the game state between two turns (after endTurn(), before
// the next startTurn()), whatever the players did: the checks the soak runs,
// the key monkey and the tests use to catch a state the game should never
// reach.
#pragma once

#include "state/state.h"

#include <string>
#include <vector>

// Every broken rule as a readable line ("empire 3: troopsAtSea 12 > ships 10",
// "cell [4][7]: sea cell owned by 2"); empty when the state is sound.
//
// Checked: the bookkeeping ranges (empire count 1..9, current empire 1..N,
// cursor 1..15, unit size 1..7); sea cells never owned; relations 1..5,
// symmetric, alliance with oneself; attitudes -1..1; no negative stored count
// (map layers, ships, troops, population, save counter); no NaN or infinity in
// any single; troops at sea never above ships; no embarked troops and no
// incoming troops on owned cells; an empire without land has no ships, gold,
// people or troops at sea; an empire with land has at least one person.
//
// Land is counted from the map here, not taken from Empire.landCount, so a
// stale derived field cannot hide a fault.
std::vector<std::string> checkInvariants(const GameState& state);

// The checks that hold at any moment of a turn too (ranges, symmetry, finite
// singles, no negative count), for states saved in the middle of a turn.
std::vector<std::string> checkStoredRanges(const GameState& state);
