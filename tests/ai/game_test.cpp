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
#include <functional>
#include <stdexcept>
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

namespace {

// recallAggregates on a copy of `s`, with what it remembers, a recount of
// another (which remembers the owners' counts) and a recount of one that
// remembers nothing: the same counts. Says whether the memory of the recall
// was used (a copy whose memory is marked gets the mark back).
bool expectRecalledCountsAreFresh(const GameState& s) {
    GameState recalled = s;
    GameState recounted = s;
    GameState fresh = s;
    fresh.aggregateMemory = AggregateMemory{};
    fresh.recountMemory = RecountMemory{};
    recallAggregates(recalled);
    recountAggregates(recounted);
    recountAggregates(fresh);
    expectSameCounts(recalled, fresh);
    expectSameCounts(recounted, fresh);
    GameState marked = s;
    marked.aggregateMemory.counts[0].landCount = -7;
    recallAggregates(marked);
    return marked.emp(0).landCount == -7;
}

bool sameEveryCount(const GameState& a, const GameState& b) {
    for (int i = 0; i <= kMaxEmpires; ++i) {
        const Empire& x = a.emp(i);
        const Empire& y = b.emp(i);
        if (x.fortCount != y.fortCount || x.churchCount != y.churchCount || x.universityCount != y.universityCount ||
            x.millCount != y.millCount || x.foodCapacity != y.foodCapacity)
            return false;
    }
    return sameCounts(a, b);
}

}  // namespace

// The turn starts with the counts the resolution remembered where nothing
// they come from changed since, and a recount takes land, food and borders
// from the last where no owner changed: at every step of whole games (the
// cycle's own counts among them) they are the counts worked out afresh.
TEST_F(ComputerGames, RecalledCountsAreTheCountsWorkedOutAfresh) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena arena;
        arena.start(scenario, 1357);
        Game& game = arena.game;
        GameState& s = game.state;
        int used = 0;
        for (int turn = 0; turn < 1500; ++turn) {
            used += expectRecalledCountsAreFresh(s);
            if (!beginComputerTurn(game)) break;
            playComputerTurn(game);
            used += expectRecalledCountsAreFresh(s);
            resolveTurn(game);
            used += expectRecalledCountsAreFresh(s);
            endTurn(game);
            if (HasFailure()) return;
        }
        EXPECT_GT(used, 100);
    }
}

// Each thing the count reads, changed after it was remembered: the recall
// counts afresh (and the change did change a count, so it was put to the test).
TEST_F(ComputerGames, RecalledCountsFollowEveryChangeOfWhatTheyComeFrom) {
    Arena arena;
    arena.start("nine.scn", 4321);
    GameState& base = arena.game.state;
    base.currentEmpire = 1;
    auto firstCellOf = [](GameState& g, int owner) -> Territory& {
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (g.cell(r, c).owner == owner) return g.cell(r, c);
        throw std::logic_error("no cell");
    };
    rememberAggregates(base);
    ASSERT_TRUE(expectRecalledCountsAreFresh(base));
    struct Case {
        const char* what;
        std::function<void(GameState&)> change;
    } cases[] = {
        {"a cell changes owner", [&](GameState& g) { firstCellOf(g, 2).owner = 3; }},
        {"a cell's terrain", [&](GameState& g) { Territory& t = firstCellOf(g, 2); t.terrain = std::int16_t(t.terrain % 9 + 1); }},
        {"forts", [&](GameState& g) { firstCellOf(g, 2).forts += 1; }},
        {"churches", [&](GameState& g) { firstCellOf(g, 2).churches += 1; }},
        {"universities", [&](GameState& g) { firstCellOf(g, 2).universities += 1; }},
        {"mills", [&](GameState& g) { firstCellOf(g, 2).mills += 1; }},
        {"an army", [&](GameState& g) { firstCellOf(g, 2).army += 5; }},
        {"troops under way", [&](GameState& g) { firstCellOf(g, 2).incomingTroops = 5; }},
        {"a terrain's food", [](GameState& g) { g.terrain[1].food += 1; g.terrain[2].food += 1; }},
        {"a relation", [](GameState& g) { g.relation[1][2] = g.relation[2][1] = g.relation[1][2] > 2 ? 1 : 5; }},
        {"ships", [](GameState& g) { g.emp(3).ships += 10; }},
        {"troops at sea", [](GameState& g) { g.emp(3).troopsAtSea += 10; }},
        {"troops embarked", [](GameState& g) { g.emp(3).troopsEmbarked += 10; }},
        {"fewer empires", [](GameState& g) { g.empireCount = 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState g = base;
        c.change(g);
        GameState recalled = g;
        recallAggregates(recalled);
        EXPECT_FALSE(sameEveryCount(recalled, base));
        EXPECT_FALSE(expectRecalledCountsAreFresh(g));
    }
    // Troops under way count for the empire whose turn it is: remembered
    // with them, another current empire counts afresh; without any, whose
    // turn it is makes no difference.
    GameState underWay = base;
    firstCellOf(underWay, 1).incomingTroops = 12;
    rememberAggregates(underWay);
    underWay.currentEmpire = 2;
    EXPECT_FALSE(expectRecalledCountsAreFresh(underWay));
    GameState none = base;
    none.currentEmpire = 4;
    EXPECT_TRUE(expectRecalledCountsAreFresh(none));
    // The figures the count writes, changed since (the food step's food
    // capacity, the tidying's soldiers), are written back.
    GameState written = base;
    written.emp(2).foodCapacity = 1;
    written.emp(2).soldiers = 0;
    EXPECT_TRUE(expectRecalledCountsAreFresh(written));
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

namespace {

// Every morale computeMorale writes, bit for bit: the cells' and the empires'.
void expectSameMorale(const GameState& a, const GameState& b) {
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.cell(r, c).morale), std::bit_cast<std::uint32_t>(b.cell(r, c).morale))
                << "cell " << r << "," << c;
    for (int i = 0; i <= kMaxEmpires; ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.emp(i).morale), std::bit_cast<std::uint32_t>(b.emp(i).morale)) << "empire " << i;
}

// computeMorale on a copy of `s` as it stands, with what it remembers, and
// on a copy that remembers nothing: the same morale. And after a recount,
// the morale count that takes the cells the recounts saw change.
void expectRememberedMoraleIsFresh(const GameState& s) {
    GameState remembered = s;
    GameState fresh = s;
    fresh.moraleMemory = MoraleMemory{};
    computeMorale(remembered);
    computeMorale(fresh);
    expectSameMorale(remembered, fresh);
    GameState afterRecount = s;
    GameState recountedFresh = s;
    recountedFresh.moraleMemory = MoraleMemory{};
    recountedFresh.recountMemory = RecountMemory{};
    recountAggregates(afterRecount);
    computeMoraleAfterRecount(afterRecount);
    recountAggregates(recountedFresh);
    computeMorale(recountedFresh);
    expectSameMorale(afterRecount, recountedFresh);
}

}  // namespace

// An empire whose cells and figures are as at the last count gets the
// remembered morale: at every step of whole games, where the game's own
// counts use that memory, it is the morale worked out afresh.
TEST_F(ComputerGames, RememberedMoraleIsTheMoraleWorkedOutAfresh) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena arena;
        arena.start(scenario, 2468);
        Game& game = arena.game;
        GameState& s = game.state;
        for (int turn = 0; turn < 1500; ++turn) {
            if (!beginComputerTurn(game)) break;
            expectRememberedMoraleIsFresh(s);
            // The computer turn's tax search, after the turn's recount: the
            // rate and every morale it leaves are those of a search over
            // counts worked out afresh.
            {
                const AiProfile profile = loadAiProfile(s.emp(s.currentEmpire).controller);
                GameState kept = s;
                GameState fresh = s;
                fresh.moraleMemory = MoraleMemory{};
                fresh.recountMemory = RecountMemory{};
                for (GameState* g : {&kept, &fresh}) {
                    recountAggregates(*g);
                    assignProfessions(*g);
                }
                searchTaxRate(kept, profile, true);
                searchTaxRate(fresh, profile);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(kept.emp(kept.currentEmpire).taxRate),
                          std::bit_cast<std::uint32_t>(fresh.emp(fresh.currentEmpire).taxRate));
                expectSameMorale(kept, fresh);
            }
            playComputerTurn(game);
            expectRememberedMoraleIsFresh(s);
            resolveTurn(game);
            expectRememberedMoraleIsFresh(s);
            endTurn(game);
            if (HasFatalFailure()) return;
        }
    }
}

// Each thing a cell's morale is worked out from, changed after a count: the
// next count is the fresh one (and the change did change some morale, so the
// memory was put to the test).
TEST_F(ComputerGames, RememberedMoraleFollowsEveryChangeOfWhatItComesFrom) {
    Arena arena;
    arena.start("nine.scn", 4321);
    GameState& base = arena.game.state;
    recountAggregates(base);
    assignProfessions(base);
    // A tax that keeps empire 2's morale below the top, where every input shows.
    base.emp(2).taxRate = 0.3f;
    computeMorale(base);
    auto firstCellOf = [](GameState& g, int owner) -> Territory& {
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (g.cell(r, c).owner == owner) return g.cell(r, c);
        throw std::logic_error("no cell");
    };
    struct Case {
        const char* what;
        std::function<void(GameState&)> change;
        bool changesMorale = true;
    } cases[] = {
        {"a cell changes owner", [&](GameState& g) { firstCellOf(g, 2).owner = 3; }},
        {"a cell's churches", [&](GameState& g) { Territory& t = firstCellOf(g, 2); t.churches = t.churches ? 0 : 1; }},
        {"a cell's terrain", [&](GameState& g) { Territory& t = firstCellOf(g, 2); t.terrain = std::int16_t(t.terrain % 9 + 1); }},
        {"a cell is occupied land", [&](GameState& g) { firstCellOf(g, 2).originalOwner = 5; }},
        {"a terrain's food", [](GameState& g) { g.terrain[1].food *= 3; g.terrain[2].food *= 3; }},
        {"the population", [](GameState& g) { g.emp(2).population *= 3; }},
        {"the food capacity", [](GameState& g) { g.emp(2).foodCapacity /= 3; }},
        {"the unemployed", [](GameState& g) { g.emp(2).unemployed = g.emp(2).population / 2; }},
        {"the tax rate", [](GameState& g) { g.emp(2).taxRate = 0.4f; }},
        {"the trust", [](GameState& g) { g.emp(2).trust = 0.1f; }},
        {"into debt", [](GameState& g) { g.emp(2).gold = -50000; }},
        // Nothing it comes from: the count gives the cell its morale back.
        {"a cell's morale overwritten", [&](GameState& g) { firstCellOf(g, 2).morale = 0.125f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState g = base;
        GameState before = base;
        c.change(g);
        expectRememberedMoraleIsFresh(g);
        computeMorale(g);
        bool differs = false;
        for (int r = 1; r <= kMapSize; ++r)
            for (int col = 1; col <= kMapSize; ++col)
                differs |= std::bit_cast<std::uint32_t>(g.cell(r, col).morale) !=
                           std::bit_cast<std::uint32_t>(before.cell(r, col).morale);
        for (int i = 1; i <= g.empireCount; ++i)
            differs |= std::bit_cast<std::uint32_t>(g.emp(i).morale) != std::bit_cast<std::uint32_t>(before.emp(i).morale);
        EXPECT_EQ(differs, c.changesMorale);
    }
    // A further debt changes the morale of an empire in debt.
    GameState g = base;
    g.emp(2).gold = -50000;
    computeMorale(g);
    g.emp(2).gold = -90000;
    expectRememberedMoraleIsFresh(g);
}
