// The whole resolution of a turn: the same results whether anybody watches,
// the same results from the same seed, and the report as the player reads it.
#include "fixture.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"

#include <gtest/gtest.h>

using restest::Table;
using Rows = std::vector<std::string>;

namespace {

// Three empires on a small island world: 1 (cur) at war with 2 and attacking
// it, 2 holding an occupied cell of 3, 1 allied with 3 and holding one of its
// cells, fleets on both sides of the war, spending on science, a declared
// attitude, and a tax high enough to stir discontent.
void buildWorld(Table& t) {
    GameState& s = t.s;
    for (int c = 1; c <= 4; ++c) t.land(2, c, 1, -1, c % 2 + 1).army = 20;
    for (int c = 6; c <= 9; ++c) t.land(2, c, 2, -1, 1).army = 8;
    for (int c = 1; c <= 3; ++c) t.land(5, c, 3, -1, 2).army = 6;
    t.land(5, 4, 2, 3).army = 1;  // occupied by 2
    t.land(3, 4, 1, 3).army = 4;  // held by 1, originally 3's: handed back
    t.s.cell(2, 6).incomingTroops = 25;
    t.s.cell(2, 4).incomingTroops = 7;
    t.s.cell(2, 4).forts = 2;
    t.s.cell(2, 6).forts = 1;
    t.s.cell(2, 2).universities = 2;
    t.s.cell(2, 3).churches = 4;
    t.s.cell(2, 1).mills = 1;
    auto set = [&](int a, int b, int level) { s.relation[a][b] = s.relation[b][a] = std::int16_t(level); };
    set(1, 2, 1);
    set(1, 3, 5);
    set(2, 3, 3);
    s.attitude[1][2] = -1;
    s.attitude[3][2] = 1;
    s.emp(1).ships = 12;
    s.emp(1).troopsEmbarked = 5;
    s.emp(2).ships = 9;
    s.emp(2).troopsAtSea = 9;
    s.emp(1).gold = 3000;
    s.emp(2).gold = -800;
    s.emp(1).population = 30000;
    s.emp(2).population = 12000;
    s.emp(3).population = 9000;
    s.emp(1).taxRate = 0.3f;
    s.emp(1).science[trade] = 2.5f;
    s.emp(3).science[military] = 1.8f;
    s.emp(3).science[medicine] = 1.4f;
    s.investment[agriculture] = 700;
    s.investment[military] = 2500;
    s.uprisingEmpire = 3;
    s.uprisingStrength = 6.5f;
}

}  // namespace

TEST(ResolveTurn, NobodyWatchingGivesTheSameResultSilently) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        Table watched(3, seed), silent(3, seed);
        buildWorld(watched);
        buildWorld(silent);
        watched.human(1);
        watched.human(2);
        watched.keys(200);
        resolveTurn(watched.game);
        resolveTurn(silent.game);
        EXPECT_GT(watched.waits(), 0) << seed;
        EXPECT_TRUE(silent.report().empty()) << seed;
        EXPECT_TRUE(silent.platform.tones().empty()) << seed;
        EXPECT_EQ(silent.draws(), watched.draws()) << seed;
        for (int e = 1; e <= 3; ++e) watched.s.emp(e).controller = silent.s.emp(e).controller;
        EXPECT_EQ(restest::dump(silent.s), restest::dump(watched.s)) << seed;
    }
}

TEST(ResolveTurn, SameSeedSameResult) {
    Table first(3, 99), second(3, 99);
    for (Table* t : {&first, &second}) {
        buildWorld(*t);
        t->human(1);
        t->keys(200);
        resolveTurn(t->game);
    }
    EXPECT_EQ(restest::dump(first.s), restest::dump(second.s));
    EXPECT_EQ(first.screen(), second.screen());
    EXPECT_EQ(first.draws(), second.draws());
    EXPECT_EQ(first.waits(), second.waits());
}

TEST(ResolveTurn, LeavesEveryEmpireReadyForTheNextTurn) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        Table t(3, seed);
        buildWorld(t);
        resolveTurn(t.game);
        for (int e = 1; e <= 3; ++e) {
            const Empire& x = t.s.emp(e);
            EXPECT_EQ(x.troopsEmbarked, 0);
            EXPECT_LE(x.troopsAtSea, x.ships);
            if (x.landCount > 0) {
                EXPECT_GE(x.population, 1) << seed << " " << e;
                EXPECT_LE(x.soldiers, x.population) << seed << " " << e;
            } else {
                EXPECT_EQ(x.population, 0);
                EXPECT_EQ(x.gold, 0);
                EXPECT_EQ(x.ships, 0);
            }
        }
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (t.s.cell(r, c).owner != 0) {
                    EXPECT_EQ(t.s.cell(r, c).incomingTroops, 0);
                }
        // the cell held for the ally went back to it
        EXPECT_EQ(t.s.cell(3, 4).owner, 3);
    }
}

TEST(ResolveTurn, TheReportRunsDownTheScreenAndScrolls) {
    // Six undefended cells of empire 2 taken one after another: seven rows
    // of report each, more than the screen holds.
    Table t(2);
    t.human(1);
    for (int c = 1; c <= 6; ++c) t.land(1, c, 1).army = 5;
    for (int c = 1; c <= 6; ++c) t.land(2, c, 2).incomingTroops = 2;
    t.land(3, 1, 2).army = 3;  // empire 2 stays in the game
    t.s.relation[1][2] = t.s.relation[2][1] = 1;
    t.s.emp(2).population = 0;  // no volunteers
    t.console.printText("left over from the map screen");
    std::vector<Rows> seen;
    t.platform.onBeforeKey([&](std::size_t) { seen.push_back(t.screen()); });
    t.keys(20);
    resolveTurn(t.game);
    // six battles, the treasury and the harvest
    ASSERT_EQ(seen.size(), 8u);
    const Rows& first = seen[0];
    EXPECT_EQ(first[0], "");  // the screen was cleared first
    EXPECT_EQ(first[1], "Location: 1  2");
    EXPECT_EQ(first[2], "Arda starts an attack against Brin with 2 soldiers.");
    EXPECT_EQ(first[6], "Gained population: 0");
    EXPECT_EQ(first[7], "");
    for (int k = 1; k <= 6; ++k) {
        const Rows& rows = seen[std::size_t(k - 1)];
        // the last report ends above the cursor's row
        const int last = std::min(7 * k, 29);
        EXPECT_EQ(rows[std::size_t(last - 1)], "Gained population: 0") << k;
        EXPECT_EQ(rows[std::size_t(last - 6)], "Location: " + std::to_string(k) + "  2") << k;
        EXPECT_EQ(rows[std::size_t(last)], "") << k;
    }
    // after five reports the first has scrolled away
    EXPECT_EQ(seen[4][0], "Gained population: 0");
    EXPECT_EQ(seen[4][2], "Location: 2  2");
    const Rows& treasury = seen[6];
    EXPECT_EQ(treasury[26], "");
    EXPECT_EQ(treasury[27].rfind("Change in your treasury:", 0), 0u) << treasury[27];
    EXPECT_EQ(treasury[27].substr(treasury[27].size() - 5), " gold");
    EXPECT_EQ(treasury[28], "");
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(t.s.cell(2, c).owner, 1);
    EXPECT_EQ(t.s.cell(2, 1).army, 1);
}
