// Faults the soak found, each kept as the smallest state that shows it.
#include "console/console.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "screens/screens.h"
#include "state/game.h"
#include "state/invariants.h"
#include "support/runner.h"
#include "support/state_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Table {
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};
    GameState& s = game.state;
    explicit Table(int empires) {
        s = fixture::makeState(empires);
        for (int e = 1; e <= empires; ++e) s.emp(e).controller = "default.ai";
        s.humanPlayers = 0;
        game.random.seed(7);
    }
};

}  // namespace

// With a military science of 0 an attack has no strength and no fight; its
// troops must still not stay on the foreign cell, where they would join the
// defender's garrison at his next turn. An attack cannot be met by a rising.
TEST(SoakFindings, AnAttackWithoutStrengthIsLostAndLeavesNoTroopsBehind) {
    for (const float level : {0.0f, -1.0f}) {
        SCOPED_TRACE(level);
        Table t(2);
        fixture::ownBlock(t.s, 1, 1, 2, 2, 1);
        fixture::ownBlock(t.s, 1, 3, 2, 4, 2);
        t.s.cell(1, 3).originalOwner = 1;  // occupied land, where the rebels could rise
        t.s.cell(1, 3).army = 3;
        t.s.cell(1, 3).incomingTroops = 40;
        t.s.emp(1).science[military] = level;
        t.s.emp(2).morale = 0;
        recountAggregates(t.s);
        resolveLandWarfare(t.game);
        const Territory& cell = t.s.cell(1, 3);
        EXPECT_EQ(cell.incomingTroops, 0);
        EXPECT_EQ(cell.owner, 2);
        EXPECT_EQ(cell.army, 3);
    }
}

// A revolution that sells the fleet to pay debts sells the troops aboard
// with it: no more troops stay at sea than there are ships.
TEST(SoakFindings, ARevolutionInDebtLeavesNoTroopsAtSeaWithoutShips) {
    Table t(2);
    fixture::ownBlock(t.s, 1, 1, 2, 2, 1);
    fixture::ownBlock(t.s, 5, 5, 6, 6, 2);
    t.s.emp(1).gold = -100000;
    t.s.emp(1).ships = 10;
    t.s.emp(1).troopsAtSea = 8;
    recountAggregates(t.s);
    overthrowRegime(t.game);
    EXPECT_EQ(t.s.emp(1).ships, 0);
    EXPECT_EQ(t.s.emp(1).troopsAtSea, 0);
}

// "N" in the spectator mode runs to the next turn; at the last turn number
// (the counter stops at 32767) that turn never comes, and the game ran on
// forever without reading a key. Now it stops at the limit and asks again.
TEST(MonkeyFindings, NextTurnAtTheLastTurnNumberStillStops) {
    testsupport::ScratchDirectory dir;
    std::filesystem::copy_file(std::string(VARDAN_DATA_DIR) + "/default.ai", "default.ai");
    Table t(2);
    fixture::ownBlock(t.s, 1, 1, 2, 2, 1);
    fixture::ownBlock(t.s, 5, 5, 6, 6, 2);
    t.s.turn = 32767;
    t.s.currentEmpire = 1;
    t.s.cursorRow = t.s.cursorColumn = 8;
    t.s.unitSizeIndex = 1;
    t.platform.setPollsBeforeStop(1);
    t.platform.pushKeys({"N"});
    recountAggregates(t.s);
    t.s.livingEmpires = 2;
    int turns = 0;
    try {
        // Each call plays one turn; once the keys are gone the next wait stops the run.
        while (runSpectatorMode(t.game) == CycleStep::NextTurn && ++turns < 10) {
            recountAggregates(t.s);
        }
    } catch (const platform::ProgramStop&) {
    }
    EXPECT_EQ(turns, 1);
}
