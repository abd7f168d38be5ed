// Whole games of computer players on the shipped scenarios.
#include "ai/ai.h"
#include "console/console.h"
#include "flow/computer_game.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> shippedScenarios() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.path().extension() == ".scn" && entry.path().filename().string().rfind("save", 0) != 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A game of computer players the way the turn cycle runs it, without the
// spectator screen. `reports` plays every computer turn as if a human were
// watching: the messages are printed and every wait gets a key.
class Arena {
public:
    explicit Arena(bool reports = false) : reports_(reports) {}
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};

    void start(const std::string& scenario, double clock) { startComputerGame(game, scenario, clock); }
    int living() { return countLivingEmpires(game.state); }
    // One empire's turn; false when the game is over.
    bool turn() {
        if (!beginComputerTurn(game)) return false;
        if (reports_) {
            game.state.humanPlayers = 1;
            platform.pushKeys(std::vector<std::string>(64, " "));
        }
        playComputerTurn(game);
        resolveTurn(game);
        endTurn(game);
        return true;
    }
    void play(int rounds) {
        while (game.state.turn <= rounds && turn()) {
        }
    }
    std::string save(const fs::path& file) {
        writeScenario(game.state, file.string(), true);
        return slurp(file);
    }

private:
    bool reports_;
};

class ComputerGames : public ::testing::Test {
protected:
    fs::path previous;
    fs::path out;
    void SetUp() override {
        previous = fs::current_path();
        out = fs::temp_directory_path() /
              ("vardan_games_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(out);
        fs::current_path(VARDAN_DATA_DIR);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(out);
    }
};

TEST_F(ComputerGames, EveryShippedScenarioPlaysToItsEndSilently) {
    const auto scenarios = shippedScenarios();
    ASSERT_FALSE(scenarios.empty());
    for (const std::string& scenario : scenarios) {
        SCOPED_TRACE(scenario);
        Arena arena;
        arena.start(scenario, 43210.5);
        arena.play(2000);
        const GameState& s = arena.game.state;
        EXPECT_TRUE(arena.living() == 1 || s.turn > 2000) << "stopped at round " << s.turn;
        // Nothing was printed, nothing waited.
        const std::uint8_t* px = arena.console.surface();
        EXPECT_TRUE(std::all_of(px, px + Console::kWidth * Console::kHeight, [](std::uint8_t c) { return c == 0; }));
        for (int e = 1; e <= s.empireCount; ++e) {
            const Empire& m = s.emp(e);
            if (m.landCount == 0) continue;
            EXPECT_GE(m.population, 1) << m.name;
            EXPECT_LE(m.soldiers, m.population) << m.name;
        }
    }
}

TEST_F(ComputerGames, SameClockSameGame) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena first, second;
        first.start(scenario, 1234.567);
        second.start(scenario, 1234.567);
        first.play(60);
        second.play(60);
        EXPECT_EQ(first.save(out / "first.scn"), second.save(out / "second.scn"));
        EXPECT_EQ(first.game.random.drawCount(), second.game.random.drawCount());
    }
}

TEST_F(ComputerGames, ReportsChangeNothing) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena silent, watched(true);
        silent.start(scenario, 777);
        watched.start(scenario, 777);
        silent.play(40);
        watched.play(40);
        EXPECT_EQ(silent.save(out / "silent.scn"), watched.save(out / "watched.scn"));
        EXPECT_EQ(silent.game.random.drawCount(), watched.game.random.drawCount());
    }
}

}  // namespace

namespace {

// Everything recountAggregates writes.
void expectSameCounts(const GameState& a, const GameState& b) {
    for (int i = 0; i <= kMaxEmpires; ++i) {
        const Empire& x = a.emp(i);
        const Empire& y = b.emp(i);
        EXPECT_EQ(x.landCount, y.landCount) << i;
        EXPECT_EQ(x.fortCount, y.fortCount) << i;
        EXPECT_EQ(x.churchCount, y.churchCount) << i;
        EXPECT_EQ(x.universityCount, y.universityCount) << i;
        EXPECT_EQ(x.millCount, y.millCount) << i;
        EXPECT_EQ(x.foodCapacity, y.foodCapacity) << i;
        EXPECT_EQ(x.soldiers, y.soldiers) << i;
        EXPECT_EQ(x.ships, y.ships) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(x.navalShare), std::bit_cast<std::uint32_t>(y.navalShare)) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(x.tradeArea), std::bit_cast<std::uint32_t>(y.tradeArea)) << i;
    }
    EXPECT_EQ(a.border, b.border);
}

bool sameCounts(const GameState& a, const GameState& b) {
    for (int i = 0; i <= kMaxEmpires; ++i) {
        const Empire& x = a.emp(i);
        const Empire& y = b.emp(i);
        if (x.landCount != y.landCount || x.soldiers != y.soldiers || x.ships != y.ships ||
            std::bit_cast<std::uint32_t>(x.navalShare) != std::bit_cast<std::uint32_t>(y.navalShare) ||
            std::bit_cast<std::uint32_t>(x.tradeArea) != std::bit_cast<std::uint32_t>(y.tradeArea))
            return false;
    }
    return a.border == b.border;
}

}  // namespace

// The computer player's turn leaves out its recount where the turn cycle has
// just recounted and recountStillHolds says a recount would change nothing:
// at every such point of whole games, a recount indeed changes nothing.
TEST_F(ComputerGames, WhereARecountStillHoldsAnotherChangesNothing) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena arena;
        arena.start(scenario, 4321);
        Game& game = arena.game;
        GameState& s = game.state;
        int held = 0;
        for (int turn = 0; turn < 3000; ++turn) {
            // The turn cycle's order: recount, pass over empires without land.
            recountAggregates(s);
            const int recountedFor = s.currentEmpire;
            if (countLivingEmpires(s) <= 1) break;
            while (s.emp(s.currentEmpire).landCount == 0) advanceEmpire(game);
            setInfoLevels(s);
            if (recountStillHolds(s, recountedFor)) {
                ++held;
                GameState again = s;
                recountAggregates(again);
                expectSameCounts(s, again);
                if (HasFailure()) return;
            }
            playComputerTurn(game);
            resolveTurn(game);
            endTurn(game);
        }
        EXPECT_GT(held, 100);
    }
}

// Where it says no, a recount would change something.
TEST_F(ComputerGames, RecountStillHoldsSaysNoWhereARecountChangesCounts) {
    Arena arena;
    arena.start("nine.scn", 4321);
    GameState& s = arena.game.state;
    recountAggregates(s);
    ASSERT_TRUE(recountStillHolds(s, s.currentEmpire));
    struct Case {
        const char* what;
        void (*change)(GameState&);
        int currentAfter;  // the empire current at the second recount; the first is 1's
    } cases[] = {
        {"an empire without land had ships",
         [](GameState& g) {
             for (int r = 1; r <= kMapSize; ++r)
                 for (int c = 1; c <= kMapSize; ++c)
                     if (g.cell(r, c).owner == 2) g.cell(r, c).owner = 1;
             g.emp(2).ships = 40;
         },
         1},
        {"troops under way, another empire current",
         [](GameState& g) { g.cell(7, 7).incomingTroops = 25; },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState g = s;
        g.currentEmpire = 1;
        c.change(g);
        recountAggregates(g);
        g.currentEmpire = static_cast<std::int16_t>(c.currentAfter);
        EXPECT_FALSE(recountStillHolds(g, 1));
        GameState again = g;
        recountAggregates(again);
        EXPECT_FALSE(sameCounts(g, again));
    }
}

// The end of a turn leaves the front distances as they are when no owner or
// relation changed: after every turn of whole games (and of a second game on
// the same map in the same context) they are those worked out afresh.
TEST_F(ComputerGames, FrontDistancesKeptAreThoseWorkedOutAfresh) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena arena;
        int kept = 0;
        for (int game = 0; game < 2; ++game) {
            arena.start(scenario, 900 + game);
            for (int turn = 0; turn < 1500 && arena.turn(); ++turn) {
                GameState fresh = arena.game.state;
                computeFrontDistance(fresh);
                for (int r = 1; r <= kMapSize; ++r)
                    for (int c = 1; c <= kMapSize; ++c)
                        ASSERT_EQ(arena.game.state.cell(r, c).frontDistance, fresh.cell(r, c).frontDistance)
                            << "turn " << turn << " cell " << r << "," << c;
                kept += arena.game.frontDistances.known;
            }
        }
        EXPECT_GT(kept, 0);
    }
}
