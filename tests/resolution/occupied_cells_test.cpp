// The occupied cells the land sweep lists for the liberations that follow it
// in the resolution: at every resolution of whole games they are the cells a
// look at the map finds when the liberations come.
#include "ai/ai.h"
#include "console/console.h"
#include "flow/computer_game.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> occupiedOnTheMap(const GameState& s) {
    std::vector<std::pair<int, int>> cells;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            if (s.cell(r, c).owner != s.cell(r, c).originalOwner) cells.emplace_back(r, c);
    return cells;
}

TEST(OccupiedCells, TheSweepListsWhatTheLiberationsWouldFindOnTheMap) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(VARDAN_DATA_DIR);
    int occupied = 0, liberated = 0;
    // Liberations need allies at war beside each other, which the shipped
    // profiles bring about in some games and not others: a few clocks, until
    // both were met.
    for (int clock = 43207; clock < 43217 && (occupied == 0 || liberated == 0); ++clock) {
        for (const char* scenario : {"nine.scn", "default.scn", "duel.scn"}) {
            SCOPED_TRACE(std::string(scenario) + ", clock " + std::to_string(clock));
            platform::HeadlessPlatform platform;
            Console console{platform};
            Game game{console};
            startComputerGame(game, scenario, clock);
            while (game.state.turn <= 150 && beginComputerTurn(game)) {
                GameState& s = game.state;
                playComputerTurn(game);
                // resolveTurn's steps up to the liberations, in its order.
                recountAggregates(s);
                computeMorale(s);
                advanceScience(game);
                OccupiedCells listed;
                resolveLandWarfare(game, &listed);
                resolveNavalBattles(game);
                resolveDiplomacy(game);
                std::vector<std::pair<int, int>> cells;
                for (std::size_t i = 0; i < listed.count; ++i) cells.emplace_back(listed.rows[i], listed.columns[i]);
                ASSERT_EQ(cells, occupiedOnTheMap(s)) << "turn " << s.turn << ", empire " << s.currentEmpire;
                occupied += int(cells.size());
                // The rest of the resolution as resolveTurn plays it (it lists
                // the cells again): the game goes on as the game does.
                const auto before = occupiedOnTheMap(s).size();
                liberateAlliedTerritories(game, &listed);
                liberated += int(before - occupiedOnTheMap(s).size());
                recoverTrust(s);
                rememberAggregates(s);
                reportTradeArea(game);
                copyInventions(game);
                settleTreasury(game);
                feedPopulation(game);
                decideRegimeFate(game);
                tidyEmpires(s);
                endTurn(game);
            }
        }
    }
    std::filesystem::current_path(previous);
    // Occupied land, and allies handing some of it back, were met on the way.
    EXPECT_GT(occupied, 0);
    EXPECT_GT(liberated, 0);
}

}  // namespace
