// The list of the current empire's cells that the need map makes and the
// later steps of a computer turn go over instead of the map: at every
// computer turn of whole games it is the empire's cells as a look at the map
// finds them, before and after every step, and a turn played without it (each
// step looking at the map) leaves the very same game.
#include "ai/ai.h"
#include "console/console.h"
#include "flow/computer_game.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::pair<int, int>> cellsOnTheMap(const GameState& s) {
    std::vector<std::pair<int, int>> cells;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            if (s.cell(r, c).owner == s.currentEmpire) cells.emplace_back(r, c);
    return cells;
}

std::vector<std::pair<int, int>> listed(const AiTurn& t) {
    std::vector<std::pair<int, int>> cells;
    for (const CellList::At& at : t.own) cells.emplace_back(at.row, at.column);
    return cells;
}

// The steps of playComputerTurn, one by one; `unlisted` forgets the list as
// soon as the need map has made it.
void playSteps(Game& game, AiTurn& t, bool unlisted, int& checks) {
    GameState& s = game.state;
    const AiProfile profile = loadAiProfile(game, s.emp(s.currentEmpire).controller);
    recountAggregates(s);
    assignProfessions(s);
    searchTaxRate(s, profile);
    assessEmpires(game, profile, t);
    assessSeaThreat(s, profile, t);
    buildNeedMap(game, profile, t);
    auto expectListed = [&](const char* after) {
        if (unlisted) return;
        ASSERT_TRUE(t.ownListed) << after;
        ASSERT_EQ(listed(t), cellsOnTheMap(s)) << "after " << after << ", turn " << s.turn << ", empire " << s.currentEmpire;
        ++checks;
    };
    expectListed("the need map");
    if (unlisted) t.ownListed = false;
    moveArmies(s, t);
    expectListed("the army moves");
    embarkAndLand(game, t);
    expectListed("the landing");
    spendGold(game, profile, t);
    expectListed("the spending");
}

// What a computer turn may change: the cells' stored layers, the empires'
// treasuries, fleets and troops afloat, their attitudes and the investments.
void expectSameTurn(const GameState& a, const GameState& b) {
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& x = a.cell(r, c);
            const Territory& y = b.cell(r, c);
            ASSERT_TRUE(x.owner == y.owner && x.forts == y.forts && x.churches == y.churches &&
                        x.universities == y.universities && x.mills == y.mills && x.army == y.army &&
                        x.incomingTroops == y.incomingTroops)
                << "cell " << r << ", " << c;
        }
    for (int e = 1; e <= a.empireCount; ++e) {
        const Empire& x = a.emp(e);
        const Empire& y = b.emp(e);
        ASSERT_TRUE(x.gold == y.gold && x.ships == y.ships && x.troopsAtSea == y.troopsAtSea &&
                    x.troopsEmbarked == y.troopsEmbarked && x.taxRate == y.taxRate)
            << "empire " << e;
    }
    ASSERT_EQ(a.attitude, b.attitude);
    ASSERT_EQ(a.investment, b.investment);
}

class OwnCells : public ::testing::Test {
protected:
    fs::path previous;
    void SetUp() override {
        previous = fs::current_path();
        fs::current_path(VARDAN_DATA_DIR);
    }
    void TearDown() override { fs::current_path(previous); }
};

TEST_F(OwnCells, TheListIsTheMapsAndPlaysAsTheMapAtEveryComputerTurn) {
    for (const char* scenario : {"nine.scn", "default.scn", "duel.scn"}) {
        SCOPED_TRACE(scenario);
        platform::HeadlessPlatform platform, otherPlatform;
        Console console{platform}, otherConsole{otherPlatform};
        Game game{console}, other{otherConsole};
        startComputerGame(game, scenario, 43205);
        int checks = 0;
        while (game.state.turn <= 120 && beginComputerTurn(game)) {
            // The same turn from the same state and the same draws, without
            // the list.
            other.state = game.state;
            other.random = game.random;
            AiTurn t, u;
            playSteps(game, t, false, checks);
            playSteps(other, u, true, checks);
            if (HasFatalFailure()) return;
            SCOPED_TRACE("turn " + std::to_string(game.state.turn) + ", empire " +
                         std::to_string(game.state.currentEmpire));
            expectSameTurn(game.state, other.state);
            if (HasFatalFailure()) return;
            ASSERT_EQ(game.random.drawCount(), other.random.drawCount());
            ASSERT_EQ(game.random.randomUnit(), other.random.randomUnit());
            // (the draw just taken is taken from both, so they stay alike)
            other.random.randomUnit();
            ASSERT_EQ(t.neediestValue, u.neediestValue);
            ASSERT_EQ(t.budget, u.budget);
            resolveTurn(game);
            endTurn(game);
        }
        EXPECT_GT(checks, 100);
    }
}

}  // namespace
