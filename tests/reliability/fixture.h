// What several reliability tests set up the same way: the shipped data in the
// current (scratch) folder, and a duel that empire 1 has just won.
#pragma once

#include "resolution/economy.h"
#include "state/game.h"
#include "state/scenario.h"

#include <filesystem>

namespace reliability {

// Every shipped data file into the current folder.
inline void copyShippedData() {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), entry.path().filename());
}

// The shipped duel, read from the current folder, with all of empire 2's
// land given to empire 1 at turn 3: the victory screen's state.
inline void setUpDuelWonByEmpireOne(GameState& s) {
    initConstants(s);
    initNewGame(s);
    loadScenario(s, "duel.scn");
    loadTerrain(s);
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            if (s.cell(r, c).owner == 2) s.cell(r, c).owner = 1;
    s.turn = 3;
    recountAggregates(s);
}

}  // namespace reliability
