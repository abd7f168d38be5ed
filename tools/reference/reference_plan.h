// One turn of the reference player on the map screen, once the tax is set:
// the keys of everything else it does that turn (the plan of
// reference_player.h, steps 2 to 9), made at once from the state as the map
// screen shows it.
#pragma once

#include "state/state.h"

#include <deque>
#include <string>

namespace reference {

constexpr double kMoraleFloor = 0.9;  // the lowest morale the tax may bring
constexpr int kTaxCap = 50;           // percent; at 50 % every cell's morale is 0

// The keys, ending with "E"; `live` is not changed.
std::deque<std::string> planTurn(const GameState& live, int me);

}  // namespace reference
