// Land warfare: arrivals, attacks and their trust penalties, risings, fights
// and forts.
#include "fixture.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"

#include <gtest/gtest.h>

#include <cmath>

using restest::Table;
using Rows = std::vector<std::string>;

namespace {

// Empire 1 (cur) attacks the cell (5, 7) of empire 2.
struct Attack {
    // Two empires and the table's default seed 1. The fort test later asks for the draws of seed 1
    // by itself, so the two must stay the same.
    Table t{2};
    // Incoming troops carry no owner of their own: in a foreign cell they are the current
    // empire's, here empire 1's. The default relation 1 is the one that brings no line about a
    // broken peace and no loss of trust.
    Attack(int incoming, int army, int forts = 0, int relation = 1) {
        Territory& cell = t.land(5, 7, 2);
        cell.incomingTroops = std::int16_t(incoming);
        cell.army = std::int16_t(army);
        cell.forts = std::int16_t(forts);
        t.s.relation[1][2] = t.s.relation[2][1] = std::int16_t(relation);
        t.s.emp(2).population = 0;  // no volunteers
        // Set by hand, because these tests go straight to the land warfare without a recount of
        // the map.
        t.s.emp(2).foodCapacity = 10;
        // A watched battle takes keys from this supply, and waits() counts how many are gone.
        t.keys();
    }
};

}  // namespace

TEST(LandWarfare, UndefendedCellIsTakenAndOneSoldierLeavesNoGarrison) {
    // Even a defence of 0.001 costs the winner a fraction of a soldier, and the remainder is cut
    // to a whole number: 40 leave 39, 2 leave 1, and a lone soldier leaves 0, though the cell
    // still changes hands.
    struct Case {
        int incoming, garrison;
    } cases[] = {{1, 0}, {2, 1}, {40, 39}};
    for (const Case& c : cases) {
        Attack a(c.incoming, 0);
        a.t.human(1);
        a.t.s.emp(2).foodCapacity = 0;  // starved out: the guard gives the cell's food twice
        resolveLandWarfare(a.t.game);
        const Territory& cell = a.t.s.cell(5, 7);
        EXPECT_EQ(cell.owner, 1) << c.incoming;
        EXPECT_EQ(cell.originalOwner, 2);
        EXPECT_EQ(cell.army, c.garrison) << c.incoming;
        EXPECT_EQ(cell.incomingTroops, 0);
        EXPECT_EQ(a.t.s.emp(2).foodCapacity, 2);
        // volunteers, attack factor, defence factor; a defence of 0.001 keeps the forts
        EXPECT_EQ(a.t.draws(), 3u);
        EXPECT_EQ(a.t.waits(), 1);
        const std::string n = std::to_string(c.incoming);
        EXPECT_EQ(a.t.report(), (Rows{"", "Location: 7  5", "Arda starts an attack against Brin with " + n + " soldiers.",
                                      "Brin defends the territory with 0 soldiers.",
                                      "Defence bonuses: 20 % for terrain, 0 % for forts.",
                                      "Arda wins the battle, and conqueres the territory.", "Gained population: 0"}));
        // colourAt counts rows and columns from 1, while the report's rows count from 0. Row 3
        // here is the third line, "Arda starts an attack...", and column 31 is the B of "Brin".
        EXPECT_EQ(restest::colourAt(a.t.console, 3, 1), 2);   // Arda
        EXPECT_EQ(restest::colourAt(a.t.console, 3, 6), 7);   // "starts"
        EXPECT_EQ(restest::colourAt(a.t.console, 3, 31), 4);  // Brin
    }
}

TEST(LandWarfare, AttackAtPeaceCostsTrustUnlessWarWasDeclared) {
    // The printed penalty is not the whole change: a breach also gives 0.05 back. Relation 3
    // prints -13 %, yet trust goes from 0.5 to 0.42. With attitude -1 or relation 1 neither part
    // applies and trust stays at 0.5.
    struct Case {
        int relation, attitude;
        const char* line;  // "" when no line about the peace
        float trust;       // after, from 0.5
    } cases[] = {
        {2, 0, "...WITHOUT A DECLARATION OF WAR!    (Diplomatic trust: -7 %)", float(0.5 - 0.07 + double(0.05f))},
        {3, 0, "...WITHOUT A DECLARATION OF WAR!    (Diplomatic trust: -13 %)", float(0.5 - 0.13 + double(0.05f))},
        {4, 1, "...WITHOUT A DECLARATION OF WAR!    (Diplomatic trust: -23 %)", float(0.5 - 0.23 + double(0.05f))},
        {5, 0, "...WITHOUT A DECLARATION OF WAR!    (Diplomatic trust: -37 %)", float(0.5 - 0.37 + double(0.05f))},
        {2, -1, "...shortly after a declaration of war.", 0.5f},
        {1, 0, "", 0.5f},
    };
    for (const Case& c : cases) {
        Attack a(10, 5, 0, c.relation);
        a.t.human(2);
        a.t.s.attitude[1][2] = std::int16_t(c.attitude);
        resolveLandWarfare(a.t.game);
        const Rows rows = a.t.report();
        ASSERT_GE(rows.size(), 4u);
        // Rows 0 to 2 are the blank line, the location and the start of the attack. The line about
        // the peace comes next, and without one the defender's line moves up into its place.
        EXPECT_EQ(rows[3], c.line[0] ? std::string(c.line) : "Brin defends the territory with 5 soldiers.")
            << c.relation;
        EXPECT_FLOAT_EQ(a.t.s.emp(1).trust, c.trust) << c.relation;
        // Any peace, from 2 up to 5, falls to 2 in both directions, and the attacker's attitude
        // becomes -1. Relation 1 has nothing to break, so both values stay as they were.
        const int relationAfter = c.relation == 1 ? 1 : 2;
        EXPECT_EQ(a.t.s.relation[1][2], relationAfter);
        EXPECT_EQ(a.t.s.relation[2][1], relationAfter);
        EXPECT_EQ(a.t.s.attitude[1][2], c.relation == 1 ? 0 : -1);
    }
}

// The first battle leaves relation 2 and attitude -1 behind, the very state that counts as a
// declared war. The second battle in the same sweep therefore costs nothing, and trust pays the 13
// % only once.
TEST(LandWarfare, SecondAttackOnTheSameEmpireFollowsTheFirstDeclaration) {
    Table t(2);
    t.human(1);
    t.keys();
    t.s.relation[1][2] = t.s.relation[2][1] = 3;
    for (int c : {3, 9}) {
        Territory& cell = t.land(2, c, 2);
        cell.incomingTroops = 5;
        cell.army = 0;
    }
    t.s.emp(2).population = 0;
    t.s.emp(2).foodCapacity = 10;
    resolveLandWarfare(t.game);
    EXPECT_FLOAT_EQ(t.s.emp(1).trust, float(0.5 - 0.13 + double(0.05f)));
    const Rows rows = t.report();
    // Two battles of eight rows each, the blank line and the line about the peace included. The
    // second one starts at row 8, so its peace line is row 8 + 3 = 11.
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[3], "...WITHOUT A DECLARATION OF WAR!    (Diplomatic trust: -13 %)");
    EXPECT_EQ(rows[11], "...shortly after a declaration of war.");
    EXPECT_EQ(t.s.cell(2, 3).owner, 1);
    EXPECT_EQ(t.s.cell(2, 9).owner, 1);
}

// Troops coming into a cell of their own empire are simply added, 3 + 5 = 8. The single draw shows
// that no battle was worked out, and the report stays empty although the owner is human.
TEST(LandWarfare, ArrivalsJoinTheGarrisonSilently) {
    Table t(2);
    t.human(1);
    Territory& own = t.land(1, 1, 1);
    own.army = 3;
    own.incomingTroops = 5;
    resolveLandWarfare(t.game);
    EXPECT_EQ(own.army, 8);
    EXPECT_EQ(own.incomingTroops, 0);
    EXPECT_EQ(t.draws(), 1u);  // the volunteers of the cell
    EXPECT_TRUE(t.report().empty());
}

TEST(LandWarfare, RebelSupportCountsFreeNeighboursOfTheSameNation) {
    Table t(3);
    t.land(5, 5, 2, 3);  // occupied cell, nation 3
    t.land(4, 5, 3);     // free, same nation: counts
    t.land(6, 5, 2, 3);  // occupied, same nation: no
    t.land(5, 4, 1);     // free, another nation: no
    t.land(5, 6, 3);     // free, same nation: counts
    // The cell itself counts 1 and each of the two free neighbours of nation 3 counts 1, which
    // makes 3.
    EXPECT_FLOAT_EQ(countRebelSupport(t.s, 5, 5), 3.0f);
    t.s.uprisingEmpire = 3;
    // The uprising's strength is added only when the rising empire is the cell's original owner: 3
    // + 2.5 = 5.5. An uprising of empire 2, the occupier, adds nothing.
    t.s.uprisingStrength = 2.5f;
    EXPECT_FLOAT_EQ(countRebelSupport(t.s, 5, 5), 5.5f);
    t.s.uprisingEmpire = 2;
    EXPECT_FLOAT_EQ(countRebelSupport(t.s, 5, 5), 3.0f);
    // the corner has two neighbours
    t.land(1, 1, 2, 3);
    // Both neighbours inside the map are free cells of nation 3, so the support is 1 + 2. The
    // sides beyond the edge must add nothing.
    t.land(1, 2, 3);
    t.land(2, 1, 3);
    EXPECT_FLOAT_EQ(countRebelSupport(t.s, 1, 1), 3.0f);
}

// Empire 2's cell (3, 4), originally of empire 3, with an uprising strong
// enough that the chance of a rising is certain; cur is empire 1.
struct Rising {
    // With three empires the threshold is 3 × 5 = 15. The cell has no free neighbour, so its
    // support is 1 + 14 = 15, and the chance 15 / 15 is exactly 1.
    Table t{3};
    Territory* cell;
    Rising(float occupierMorale, int garrison) {
        // The pointer leads into the state held by t, so it is good only as long as this object
        // lives.
        cell = &t.land(3, 4, 2, 3);
        cell->army = std::int16_t(garrison);
        t.s.uprisingEmpire = 3;
        t.s.uprisingStrength = 14;  // support 15 against a threshold of N × 5
        t.s.emp(2).population = 20000;
        t.s.emp(2).foodCapacity = 10;
        t.s.emp(2).morale = occupierMorale;
        t.s.emp(3).morale = 1;
        t.keys();
    }
};

// The number of draws tells which path a cell took. An occupied cell uses up its chance draw even
// when it cannot rise, because the occupier's morale is 1 or because it was attacked in the same
// turn.
TEST(LandWarfare, WhichCellsMayRise) {
    struct Case {
        const char* what;
        bool occupied;
        float occupierMorale;
        bool attacked;
        std::uint64_t draws;
    } cases[] = {
        {"free cell", false, 0.5f, false, 1},              // volunteers only
        {"occupier morale 1", true, 1.0f, false, 2},       // + rising chance
        {"attacked this turn", true, 0.5f, true, 4},       // + attack, chance, defence
        {"rising", true, 0.5f, false, 4},                  // + chance, rising, defence
    };
    for (const Case& c : cases) {
        Rising r(c.occupierMorale, 0);
        r.t.human(1);
        if (!c.occupied) r.cell->originalOwner = 2;
        if (c.attacked) {
            r.cell->incomingTroops = 3;
            r.t.s.relation[1][2] = r.t.s.relation[2][1] = 1;
        }
        resolveLandWarfare(r.t.game);
        EXPECT_EQ(r.t.draws(), c.draws) << c.what;
        bool rebellion = false;
        for (const auto& row : r.t.report()) rebellion |= row.find("rebellion") != std::string::npos;
        // The expected result hangs on the name of the case, so renaming "rising" would change
        // what is checked.
        EXPECT_EQ(rebellion, std::string(c.what) == "rising") << c.what;
    }
}

// Without an uprising a support is at most 5 (the cell and four free
// neighbours), so a nation not rising rises on a chance draw below
// support / (N × 5) and never above 5 / (N × 5): draws on both sides of
// the support's share, for the full support and a smaller one.
TEST(LandWarfare, ARisingComesOnlyOnADrawBelowTheSupportsShare) {
    // The windows take in their lower end and leave out the upper one, so a draw of exactly the
    // support's share belongs to the side without a rising.
    struct Case {
        const char* what;
        int freeNeighbours;
        double low, high;  // where the chance draw lies
        bool rises;
    } cases[] = {
        {"support 5, just below 5/15", 4, 0.31, 1.0 / 3, true},
        {"support 5, just above 5/15", 4, 1.0 / 3, 0.36, false},
        {"support 3, below 3/15", 2, 0.15, 0.2, true},
        {"support 3, between 3/15 and 5/15", 2, 0.2, 1.0 / 3, false},
    };
    for (const Case& c : cases) {
        // Two cells come before (5, 5) in the sweep: their volunteers' draws,
        // then the cell's, then its chance.
        const std::uint32_t seed = restest::seedWhere([&](Random& r) {
            // The sweep goes row by row, so (4, 5) and (5, 4) come first. The other two neighbours
            // follow later and cannot shift the fourth draw. A change in the draws taken per cell
            // would need a change here too.
            for (int k = 0; k < 3; ++k) r.randomUnit();
            const double u = r.randomUnit();
            return u >= c.low && u < c.high;
        });
        Table t(3, seed);
        Territory& cell = t.land(5, 5, 2, 3);
        const int around[4][2] = {{4, 5}, {6, 5}, {5, 4}, {5, 6}};
        // All four neighbours are land in every case and only their owner varies. That keeps the
        // number of volunteers' draws at five, while the support is 1 plus freeNeighbours.
        for (int k = 0; k < 4; ++k) t.land(around[k][0], around[k][1], k < c.freeNeighbours ? 3 : 1);
        // No nation is rising, so no strength is added and the neighbours alone decide. The
        // occupier's morale must stay below 1, or the cell could not rise on any draw.
        t.s.uprisingEmpire = 0;
        t.s.emp(2).population = 20000;
        t.s.emp(2).foodCapacity = 10;
        t.s.emp(2).morale = 0.5f;
        t.s.emp(3).morale = 1;
        t.keys();
        t.human(1);
        resolveLandWarfare(t.game);
        bool rebellion = false;
        for (const auto& row : t.report()) rebellion |= row.find("rebellion") != std::string::npos;
        EXPECT_EQ(rebellion, c.rises) << c.what;
        // five cells' volunteers, the chance, and a rising's strength and defence
        EXPECT_EQ(t.draws(), c.rises ? 8u : 6u) << c.what;
        EXPECT_EQ(cell.owner, c.rises ? 3 : 2) << c.what;  // no garrison holds it
    }
}

TEST(LandWarfare, RisingBringsADeadEmpireBack) {
    Rising r(0.5f, 0);
    r.t.human(1);
    r.t.s.emp(3).population = 0;  // empire 3 has no land left
    resolveLandWarfare(r.t.game);
    EXPECT_EQ(r.cell->owner, 3);
    EXPECT_EQ(r.cell->originalOwner, 3);
    // INT(20000 × 1 / 10.001) people go with the cell
    EXPECT_EQ(r.t.s.emp(2).population, 20000 - 1999);
    EXPECT_EQ(r.t.s.emp(3).population, 1999);
    EXPECT_GE(r.cell->army, 1);
    const Rows rows = r.t.report();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1], "Location: 4  3   Brin  (Original owner: Cael)");
    // The number of rebels depends on a draw, so only the start of the line and its last eight
    // characters are compared.
    EXPECT_EQ(rows[2].rfind("A rebellion breakes out in the occupied territory: ", 0), 0u) << rows[2];
    EXPECT_EQ(rows[2].substr(rows[2].size() - 8), " rebels!");
    EXPECT_EQ(rows[3], "Brin defends with 0 soldiers.");
    EXPECT_EQ(rows[4], "Defence bonuses: 20 % for terrain, 0 % for forts.");
    EXPECT_EQ(rows[5], "Brin loses the fight against the rebels. The territory is liberated.");
    EXPECT_EQ(rows[6], "Lost population: 1999");
    EXPECT_EQ(restest::colourAt(r.t.console, 6, 42), 1);  // "The territory..." in Cael's blue
    EXPECT_EQ(restest::colourAt(r.t.console, 7, 1), 7);
    EXPECT_EQ(r.t.waits(), 1);
    // landCount is counted from the map, so it takes a recount to show the regained cell.
    recountAggregates(r.t.s);
    EXPECT_EQ(r.t.s.emp(3).landCount, 1);  // in the game again
}

TEST(LandWarfare, GarrisonSuppressesARising) {
    Rising r(0.5f, 10000);
    r.t.human(2);
    resolveLandWarfare(r.t.game);
    EXPECT_EQ(r.cell->owner, 2);
    // The rebels' strength is drawn, so the losses are only bounded: at least one soldier falls,
    // but fewer than 1000.
    EXPECT_LT(r.cell->army, 10000);
    EXPECT_GT(r.cell->army, 9000);
    EXPECT_EQ(r.t.report().back(), "The guarding forces manage to supress the rebellion.");
    EXPECT_EQ(r.t.draws(), 4u);  // the rebels were too few to touch the forts
    EXPECT_EQ(r.t.waits(), 1);
}

TEST(LandWarfare, DefendersHoldAndTheAttackersAreLost) {
    // The 20 % for terrain makes the 100 defenders worth about 120. One attacker then costs them
    // about 1/120 of their number, and 99.17 is cut to 99.
    Attack a(1, 100);
    a.t.human(1);
    resolveLandWarfare(a.t.game);
    const Territory& cell = a.t.s.cell(5, 7);
    EXPECT_EQ(cell.owner, 2);
    EXPECT_EQ(cell.incomingTroops, 0);
    EXPECT_EQ(cell.army, 99);  // INT(100 × (1 − about 1/120))
    EXPECT_EQ(a.t.report().back(), "The attacking forces lose the battle.");
}

TEST(LandWarfare, FortsAreLostOnlyInARealDefenceThatTheAttackReached) {
    struct Case {
        const char* what;
        int incoming, army, forts;
        bool fortRule;
    } cases[] = {
        {"strong attack on a real defence", 100, 50, 4, true},
        {"undefended cell", 100, 0, 4, false},
        {"weak attack", 1, 100, 4, false},
        {"no forts to lose", 100, 20, 0, true},
    };
    for (const Case& c : cases) {
        Attack a(c.incoming, c.army, c.forts);
        a.t.human(1);
        resolveLandWarfare(a.t.game);
        // The fort draw comes fourth, after volunteers, attack and defence. It is taken even when
        // the cell has no forts, so the last case uses four draws and loses nothing.
        EXPECT_EQ(a.t.draws(), c.fortRule ? 4u : 3u) << c.what;
        const Territory& cell = a.t.s.cell(5, 7);
        int lost = 0;
        if (c.fortRule) {
            const float d = restest::drawsOf(1, 4)[3];
            // At most half of the forts fall, rounded to the nearest whole number. With 4 forts a
            // draw of 0.6 gives 1.2 + 0.5 = 1.7, cut to 1.
            lost = int(std::floor(double(c.forts) * double(d) / 2 + 0.5));
        }
        EXPECT_EQ(cell.forts, c.forts - lost) << c.what;
        const Rows rows = a.t.report();
        const std::string fortLine = " " + std::to_string(lost) + " forts are destroyed in the battle.";
        // Comparing the two truths checks both ways: the line must be there when forts fall and
        // missing when none do. Only a printed line brings the second wait.
        EXPECT_EQ(rows.back() == fortLine, lost > 0) << c.what;
        EXPECT_EQ(a.t.waits(), lost > 0 ? 2 : 1) << c.what;
    }
}

TEST(LandWarfare, NobodyWatchingGivesTheSameResultSilently) {
    // One state that leads through most of the paths: an attack at peace on a cell with forts,
    // arrivals at home, and a rising that is certain, with support 1 + 1 + 50 = 52 against 15.
    auto build = [](Table& t) {
        t.s.relation[1][2] = t.s.relation[2][1] = 3;
        Territory& a = t.land(2, 2, 2);
        a.incomingTroops = 30;
        a.army = 10;
        a.forts = 2;
        t.land(2, 3, 2).incomingTroops = 0;
        Territory& occupied = t.land(4, 4, 2, 3);
        occupied.army = 2;
        t.land(4, 5, 3);
        t.land(8, 8, 1).incomingTroops = 4;
        t.s.emp(2).population = 5000;
        t.s.emp(2).foodCapacity = 3;
        t.s.emp(2).morale = 0.4f;
        t.s.emp(3).morale = 0.8f;
        t.s.uprisingEmpire = 3;
        t.s.uprisingStrength = 50;
    };
    Table watched(3), silent(3);
    build(watched);
    build(silent);
    watched.human(1);
    watched.keys();
    resolveLandWarfare(watched.game);
    resolveLandWarfare(silent.game);
    EXPECT_GT(watched.waits(), 0);
    EXPECT_TRUE(silent.report().empty());
    // The generator is not part of the dumped state, so its position is compared by itself. A draw
    // taken only for a watched report would shift every later result.
    EXPECT_EQ(silent.draws(), watched.draws());
    // Making empire 1 human set its controller, which is a difference of the setup and not of the
    // play. It is evened out so that the dumps differ only where the results do.
    watched.s.emp(1).controller = silent.s.emp(1).controller;
    EXPECT_EQ(restest::dump(silent.s), restest::dump(watched.s));
}
