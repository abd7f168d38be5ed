// Sea war, relations and their alliance chains, liberations, trust and the
// information levels.
#include "fixture.h"
#include "resolution/resolution.h"

#include <gtest/gtest.h>

#include <cmath>

using restest::Table;
using Rows = std::vector<std::string>;

namespace {

// Two empires at war; empire 2 is the second of the naval loop, so its
// battle needs the second draw above 0.9 and the next two are the fleets'.
std::uint32_t battleSeed(const std::function<bool(float, float)>& factors) {
    // The predicate must take its draws in the same order as resolveNavalBattles does. A draw
    // added or dropped there would shift these values, and the seeds found here would no longer
    // lead to the wanted battle.
    return restest::seedWhere([&](Random& r) {
        // Empire 1's own turn in the loop: the draw is used up and its value does not matter.
        r.randomUnit();
        if (!(r.randomUnit() > 0.9f)) return false;
        const float a = r.randomUnit();
        const float b = r.randomUnit();
        return factors(a, b);
    });
}

// Two empires with one cell each and relation 1 (war) in both directions; only the fleets differ
// between tests. The seed should come from battleSeed, since with another one the battle may not
// take place.
struct SeaWar {
    Table t;
    explicit SeaWar(std::uint32_t seed, int shipsCur, int shipsOther) : t(2, seed) {
        t.land(1, 1, 1);
        t.land(9, 9, 2);
        t.s.relation[1][2] = t.s.relation[2][1] = 1;
        t.s.emp(1).ships = std::int16_t(shipsCur);
        t.s.emp(2).ships = std::int16_t(shipsOther);
        t.keys();
    }
};

}  // namespace

// The winner's loss is a third of the squared strength ratio: (1/2)² / 3 = 1/12, so 30 ships
// become 27.5 and are cut to 27. The loser keeps two thirds, rounded down.
TEST(NavalBattles, TwiceTheStrengthLosesAboutAnEighth) {
    // nearly equal random factors: cur's strength is about twice the other's
    const std::uint32_t seed = battleSeed([](float a, float b) { return std::fabs(a - b) < 0.05f; });
    SeaWar w(seed, 30, 15);
    w.t.human(1);
    resolveNavalBattles(w.t.game);
    EXPECT_EQ(w.t.s.emp(1).ships, 27);  // INT(30 × (1 − about 1/12))
    EXPECT_EQ(w.t.s.emp(2).ships, 9);   // INT(15 × 0.6666666): just below ten
    // The percentage comes from the loss share, 1/12 = 8.3 %, not from the whole ships lost, which
    // would be 3 of 30, or 10 %.
    EXPECT_EQ(w.t.report(), (Rows{"", "Arda wins a naval battle against Brin.", "Losses: 8 %"}));
    // Column 1 lies in the winner's name, column 6 is the first letter after it: only the name is
    // coloured.
    EXPECT_EQ(restest::colourAt(w.t.console, 2, 1), 2);
    EXPECT_EQ(restest::colourAt(w.t.console, 2, 6), 7);
    EXPECT_EQ(w.t.waits(), 1);
    // One draw for each of the two empires in the loop, then one factor for each fleet.
    EXPECT_EQ(w.t.draws(), 4u);
}

TEST(NavalBattles, AComputerWinnerShowsNoLossesButTheReportWaits) {
    const std::uint32_t seed = battleSeed([](float a, float b) { return std::fabs(a - b) < 0.05f; });
    SeaWar w(seed, 30, 15);
    // The same battle with the human on the losing side: the headline still appears, but the line
    // of losses needs a human winner.
    w.t.human(2);
    resolveNavalBattles(w.t.game);
    EXPECT_EQ(w.t.report(), (Rows{"", "Arda wins a naval battle against Brin."}));
    EXPECT_EQ(w.t.waits(), 1);
}

// A tie is no win for the current empire: 0 against 0 costs it a third, INT(10 × 0.6666666) = 6,
// while the other fleet loses nothing. The random factors cannot matter at strength 0, so the
// seed's predicate accepts any pair.
TEST(NavalBattles, EqualStrengthsGoToTheOtherFleet) {
    // without military science both fleets have strength 0
    SeaWar w(battleSeed([](float, float) { return true; }), 10, 10);
    w.t.human(1);
    w.t.s.emp(1).science[military] = 0;
    w.t.s.emp(2).science[military] = 0;
    resolveNavalBattles(w.t.game);
    EXPECT_EQ(w.t.s.emp(1).ships, 6);
    EXPECT_EQ(w.t.s.emp(2).ships, 10);
    EXPECT_EQ(w.t.report(), (Rows{"", "Arda loses a third of her fleet in a naval battle against Brin."}));
    EXPECT_EQ(restest::colourAt(w.t.console, 2, 60), 4);  // Brin in red
    EXPECT_EQ(w.t.console.colour(), 7);
    EXPECT_EQ(w.t.waits(), 1);
}

// INT(1 × 0.6666666) is 0, so a single ship never survives a defeat, and without ships both troop
// counts must go to 0 as well.
TEST(NavalBattles, AFleetOfOneIsSunkWithTheTroopsAboard) {
    SeaWar w(battleSeed([](float, float) { return true; }), 1, 10);
    w.t.s.emp(1).troopsAtSea = 1;
    w.t.s.emp(1).troopsEmbarked = 1;
    w.t.s.emp(2).troopsAtSea = 5;
    w.t.s.emp(2).troopsEmbarked = 5;
    resolveNavalBattles(w.t.game);
    EXPECT_EQ(w.t.s.emp(1).ships, 0);
    EXPECT_EQ(w.t.s.emp(1).troopsAtSea, 0);
    EXPECT_EQ(w.t.s.emp(1).troopsEmbarked, 0);
    // the winner keeps INT(10 × (1 − (1/10)² / 3)) = 9 ships: 10 troops cut to 9
    EXPECT_EQ(w.t.s.emp(2).ships, 9);
    // Embarked troops join those at sea before the limit of one troop per ship is applied: 5 + 5 =
    // 10, cut to 9.
    EXPECT_EQ(w.t.s.emp(2).troopsAtSea, 9);
    EXPECT_EQ(w.t.s.emp(2).troopsEmbarked, 0);
    EXPECT_TRUE(w.t.report().empty());  // nobody plays
}

TEST(NavalBattles, EveryEmpireDrawsAndEmbarkedTroopsGoToSea) {
    Table t(3);
    t.human(1);
    t.s.relation[1][2] = t.s.relation[2][1] = 1;
    t.s.emp(1).ships = 5;
    t.s.emp(2).ships = 0;  // never attacked at sea
    t.s.emp(3).ships = 4;
    t.s.emp(3).troopsAtSea = 2;
    t.s.emp(3).troopsEmbarked = 3;
    t.s.emp(1).troopsEmbarked = 2;
    resolveNavalBattles(t.game);
    // Each empire costs one draw, even the one without ships. A battle would have added two more
    // for the fleets' factors.
    EXPECT_EQ(t.draws(), 3u);
    // 2 at sea + 3 embarked = 5, but only 4 ships to carry them.
    EXPECT_EQ(t.s.emp(3).troopsAtSea, 4);
    EXPECT_EQ(t.s.emp(3).troopsEmbarked, 0);
    EXPECT_EQ(t.s.emp(1).troopsAtSea, 2);
    EXPECT_EQ(t.s.emp(1).troopsEmbarked, 0);
    EXPECT_EQ(t.s.emp(1).ships, 5);
    EXPECT_TRUE(t.report().empty());
}

// One negative attitude is enough, even against the other side's goodwill. The relation drops one
// level in both directions, and both attitudes are used up.
TEST(Diplomacy, NegativeAttitudeTowardAnAllyLowersToFriendship) {
    Table t(3);
    t.human(1);
    t.keys();
    t.s.relation[1][2] = t.s.relation[2][1] = 5;
    t.s.attitude[1][2] = -1;
    t.s.attitude[2][1] = 1;
    t.land(1, 1, 1);
    t.land(2, 2, 2);
    t.land(3, 3, 3);
    // resolveDiplomacy goes by landCount, which nothing recounts here. Left at 0, an empire would
    // be treated as landless and put at peace with all.
    for (int e = 1; e <= 3; ++e) t.s.emp(e).landCount = 1;
    resolveDiplomacy(t.game);
    EXPECT_EQ(t.s.relation[1][2], 4);
    EXPECT_EQ(t.s.relation[2][1], 4);
    EXPECT_EQ(t.s.attitude[1][2], 0);
    EXPECT_EQ(t.s.attitude[2][1], 0);
    EXPECT_FLOAT_EQ(t.s.emp(1).trust, 0.45f);
    EXPECT_EQ(t.report(), (Rows{"", "Arda spoils her relationship with Brin to: friendship."}));
    EXPECT_EQ(t.waits(), 1);
    EXPECT_EQ(t.draws(), 0u);
}

// The principals' war comes first, then each side's ally against the opposing principal, and last
// the two allies against each other. Four declarations give four waits.
TEST(Diplomacy, DeclaringWarDragsTheAlliesOfBothSidesIn) {
    Table t(4);
    t.human(1);
    t.keys();
    for (int e = 1; e <= 4; ++e) t.s.emp(e).landCount = 1;
    auto set = [&](int a, int b, int level) { t.s.relation[a][b] = t.s.relation[b][a] = std::int16_t(level); };
    set(2, 3, 5);
    set(1, 4, 5);
    t.s.attitude[1][2] = -1;  // a negative attitude at neutrality declares war
    // Less than the declaration costs, so the result shows the lower limit of 0.
    t.s.emp(1).trust = 0.02f;
    resolveDiplomacy(t.game);
    EXPECT_EQ(t.report(), (Rows{"", "Arda spoils her relationship with Brin to: war!",
                                "Cael, as an ally of Brin, declares war to Arda.",
                                "Dorn, as an ally of Arda, declares war to Brin.", "",
                                "Dorn, as an ally of Arda, declares war to Cael."}));
    EXPECT_EQ(t.waits(), 4);
    // Two blocs, 1 with 4 and 2 with 3: alliance (5) inside each and on the diagonal, war (1)
    // across. Row and column 0 are unused.
    const int expected[5][5] = {{0, 0, 0, 0, 0}, {0, 5, 1, 1, 5}, {0, 1, 5, 5, 1}, {0, 1, 5, 5, 1}, {0, 5, 1, 1, 5}};
    for (int a = 1; a <= 4; ++a)
        for (int b = 1; b <= 4; ++b) EXPECT_EQ(t.s.relation[a][b], expected[a][b]) << a << "-" << b;
    EXPECT_EQ(t.s.emp(1).trust, 0.0f);  // clamped
}

TEST(Diplomacy, NewAlliesTakeOverEachOthersWars) {
    Table t(4);
    t.human(2);
    t.keys();
    for (int e = 1; e <= 4; ++e) t.s.emp(e).landCount = 1;
    auto set = [&](int a, int b, int level) { t.s.relation[a][b] = t.s.relation[b][a] = std::int16_t(level); };
    set(1, 2, 4);
    set(2, 3, 1);
    set(1, 4, 1);
    t.s.attitude[1][2] = t.s.attitude[2][1] = 1;
    resolveDiplomacy(t.game);
    EXPECT_EQ(t.report(), (Rows{"", "Arda and Brin improve their relationship to: alliance!",
                                "Arda, as an ally of Brin, declares war to Cael.",
                                "Brin, as an ally of Arda, declares war to Dorn."}));
    EXPECT_EQ(t.waits(), 3);
    EXPECT_EQ(t.s.relation[1][2], 5);
    // Read from the enemy's side, to show that the war is entered in both directions.
    EXPECT_EQ(t.s.relation[3][1], 1);
    EXPECT_EQ(t.s.relation[4][2], 1);
    // The chain stops at the new allies: their enemies, 3 and 4, stay neutral to each other.
    EXPECT_EQ(t.s.relation[3][4], 2);
    EXPECT_EQ(t.s.attitude[1][2], 0);
    EXPECT_EQ(t.s.attitude[2][1], 0);
}

// In the second case the war with empire 2 is itself the conflict, because relation[2][2] is 5;
// goodwill alone does not end it. A blocked improvement leaves both attitudes at 1, whereas a
// successful one resets them to 0.
TEST(Diplomacy, MutualGoodwillIsBlockedByAnAllianceConflict) {
    struct Case {
        const char* what;
        int relation12, relation13, relation23;
    } cases[] = {
        {"cur allied with an enemy of e", 3, 5, 1},
        {"cur at war with an ally of e (e counts as its own ally)", 1, 2, 2},
    };
    for (const Case& c : cases) {
        Table t(3);
        t.human(1);
        t.keys();
        for (int e = 1; e <= 3; ++e) t.s.emp(e).landCount = 1;
        auto set = [&](int a, int b, int level) { t.s.relation[a][b] = t.s.relation[b][a] = std::int16_t(level); };
        set(1, 2, c.relation12);
        set(1, 3, c.relation13);
        set(2, 3, c.relation23);
        t.s.attitude[1][2] = t.s.attitude[2][1] = 1;
        resolveDiplomacy(t.game);
        EXPECT_EQ(t.s.relation[1][2], c.relation12) << c.what;
        EXPECT_EQ(t.s.attitude[1][2], 1) << c.what;
        EXPECT_EQ(t.s.attitude[2][1], 1) << c.what;
        EXPECT_TRUE(t.report().empty()) << c.what;
    }
}

TEST(Diplomacy, AnEmpireWithoutLandIsAtPeaceWithAll) {
    Table t(3);
    for (int e = 1; e <= 2; ++e) t.s.emp(e).landCount = 1;
    t.s.relation[1][3] = t.s.relation[3][1] = 1;
    t.s.relation[2][3] = t.s.relation[3][2] = 5;
    // A wrong entry on purpose: an empire's relation to itself has to come back as 5, not as the 2
    // given to all others.
    t.s.relation[3][3] = 2;
    resolveDiplomacy(t.game);
    EXPECT_EQ(t.s.relation[1][3], 2);
    EXPECT_EQ(t.s.relation[3][1], 2);
    EXPECT_EQ(t.s.relation[2][3], 2);
    EXPECT_EQ(t.s.relation[3][3], 5);
}

TEST(Liberation, AnAllysCellIsHandedBackWithItsGarrisonAndAGift) {
    Table t(2);
    t.human(1);
    t.keys();
    t.s.relation[1][2] = t.s.relation[2][1] = 5;
    // Held by empire 1, but originally empire 2's.
    Territory& cell = t.land(3, 6, 1, 2);
    cell.army = 12;
    // A second cell for empire 1, so that the liberated one takes half of its 1000 people along.
    t.land(1, 1, 1);
    t.s.emp(1).foodCapacity = 0;  // the guard gives the cell's food twice: 2
    t.s.emp(1).gold = 100;
    liberateAlliedTerritories(t.game);
    EXPECT_EQ(cell.owner, 2);
    EXPECT_EQ(cell.army, 12);
    EXPECT_EQ(t.s.emp(1).foodCapacity, 2);
    EXPECT_EQ(t.s.emp(1).population, 500);  // INT(1000 × 1 / 2) went along
    EXPECT_EQ(t.s.emp(2).population, 1500);
    // The gift is the 500 people who moved × the draw × 3, rounded down; the expected draw is
    // taken from the same seed.
    const std::int32_t gift = std::int32_t(std::floor(500.0 * double(restest::drawsOf(1, 1)[0]) * 3));
    EXPECT_EQ(t.s.emp(1).gold, 100 + gift);
    EXPECT_EQ(t.report(), (Rows{"", "Location: 6  3", "Arda liberates a territory of her ally, Brin!",
                                "The grateful population sends  " + std::to_string(gift) + " golds to Arda."}));
    EXPECT_EQ(t.draws(), 1u);
    EXPECT_EQ(t.waits(), 1);
}

// A step that would pass 1 is left out, not cut to fit: 0.99 reaches 1, but 0.995 stays as it is.
TEST(Trust, RecoversByAHundredthUpToOne) {
    struct Case {
        float before, after;
    } cases[] = {{0.5f, 0.51f}, {0.99f, 0.99f + 0.01f}, {0.995f, 0.995f}, {0.0f, 0.01f}};
    for (const Case& c : cases) {
        Table t(2);
        t.s.emp(1).trust = c.before;
        recoverTrust(t.s);
        EXPECT_FLOAT_EQ(t.s.emp(1).trust, c.after) << c.before;
    }
}

TEST(InfoLevels, FollowTheRelationsOfTheCurrentEmpire) {
    Table t(6);
    // Not empire 1, so that reading the wrong row of the relations would show.
    t.s.currentEmpire = 2;
    const int relations[7] = {0, 1, 5, 2, 3, 4, 0};
    const int expected[7] = {0, 0, 2, 0, 1, 1, 7};  // an odd level leaves the old value
    for (int e = 1; e <= 6; ++e) {
        t.s.relation[2][e] = std::int16_t(relations[e]);
        // 7 is a value the function does not assign, so an untouched entry can be recognised.
        t.s.infoLevel[e] = 7;
    }
    setInfoLevels(t.s);
    for (int e = 1; e <= 6; ++e) EXPECT_EQ(t.s.infoLevel[e], expected[e]) << e;
}
