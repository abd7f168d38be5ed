// The economic model on small hand-made maps. Expected values are worked out
// by hand from the formulas, with the game's single-precision constants.
#include "resolution/economy.h"
#include "support/state_builder.h"

#include "console/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

using fixture::makeState;
using fixture::own;
using fixture::ownBlock;

namespace {

TEST(Treasury, InterestFloorsWithSinglePrecisionRates) {
    struct Case {
        std::int32_t gold;
        std::int32_t interest;
    };
    // 0.04 is 0.0399999991: 25 and 100 gold fall just short of 1 and 4.
    const Case cases[] = {{25, 0}, {26, 1}, {100, 3}, {1000, 39}, {0, 0}, {-1, -1}, {-100, -12}, {-9, -2}};
    for (const Case& c : cases) {
        GameState s = makeState(1);
        s.emp(1).gold = c.gold;
        EXPECT_EQ(computeTreasuryFlow(s, 1).interest, c.interest) << "gold " << c.gold;
    }
}

TEST(Treasury, YieldsAreFlooredAndUpkeepsNegatedFloors) {
    GameState s = makeState(1);
    Empire& e = s.emp(1);
    e.gold = 0;
    e.taxRate = 0.1f;
    e.morale = 1;
    e.peasants = 1000;   // 1000 * .1 * 4 = 400.0000006 -> 400
    e.fishers = 7;       // 7 * .1 * 1.5 * 4 = 4.2 -> 4
    e.workers = 99;      // 99 * .1 * 8 = 79.2 -> 79
    e.merchants = 10;    // 10 * .1 * 16 = 16.0000002 -> 16
    e.science[sailing] = 1.5f;
    e.science[industry] = 1.01f;
    e.millCount = 3;     // -INT(3 * 1.01 * -20) = -INT(-60.6...) = 61
    e.fortCount = 2;
    e.churchCount = 3;
    e.universityCount = 1;
    e.ships = 4;
    e.soldiers = 10;
    const TreasuryFlow f = computeTreasuryFlow(s, 1);
    EXPECT_EQ(f.peasants, 400);
    EXPECT_EQ(f.fishers, 4);
    EXPECT_EQ(f.workers, 79);
    EXPECT_EQ(f.merchants, 16);
    EXPECT_EQ(f.mills, 61);
    EXPECT_EQ(f.interest, 0);
    EXPECT_EQ(f.forts, -60);
    EXPECT_EQ(f.churches, -9);
    EXPECT_EQ(f.universities, -25);
    EXPECT_EQ(f.navy, -80);
    EXPECT_EQ(f.army, -300);
    EXPECT_EQ(f.total, 400 + 4 + 79 + 16 + 61 - 60 - 9 - 25 - 80 - 300);
    // The one flow of the game state is the one returned.
    EXPECT_EQ(s.treasuryFlow.total, f.total);
}

// Upkeep prices a file may give: fractions, negatives, products at and past
// the 32-bit limits and past the range where a double holds every whole
// number. Each upkeep is the negated floor of its product, saturated.
TEST(Treasury, UpkeepsOfAnyPriceAreNegatedFloors) {
    const float prices[] = {30, 2.5f, 0.1f, -0.1f, -7.25f, 0, 1e-30f, 65537.5f, 1e9f, -1e9f, 3e15f, 1e20f, -1e20f};
    const std::int16_t counts[] = {0, 1, 3, 32767, -32768, -1};
    for (const float price : prices) {
        for (const std::int16_t count : counts) {
            GameState s = makeState(1);
            Empire& e = s.emp(1);
            e.fortCount = e.churchCount = e.universityCount = e.ships = count;
            e.soldiers = count;
            s.price.fortUpkeep = s.price.churchUpkeep = s.price.universityUpkeep = s.price.shipUpkeep =
                s.price.armyUpkeep = price;
            const std::int32_t expected = toInt32(-std::floor(double(count) * double(price)));
            const TreasuryFlow f = computeTreasuryFlow(s, 1);
            EXPECT_EQ(f.forts, expected) << count << " at " << price;
            EXPECT_EQ(f.churches, expected) << count << " at " << price;
            EXPECT_EQ(f.universities, expected) << count << " at " << price;
            EXPECT_EQ(f.navy, expected) << count << " at " << price;
            EXPECT_EQ(f.army, expected) << count << " at " << price;
        }
    }
}

TEST(Treasury, TotalSaturatesInsteadOfOverflowing) {
    GameState s = makeState(1);
    Empire& e = s.emp(1);
    e.gold = 2000000000;
    e.taxRate = 1;
    e.morale = 1;
    e.merchants = 2000000000;
    e.science[trade] = 100;
    const TreasuryFlow f = computeTreasuryFlow(s, 1);
    EXPECT_EQ(f.merchants, INT32_MAX);
    EXPECT_EQ(f.total, INT32_MAX);
}

TEST(Recount, CountsLandBuildingsBordersAndSoldiers) {
    GameState s = makeState(2);
    ownBlock(s, 1, 1, 2, 2, 1);  // a 2 x 2 corner block
    own(s, 1, 3, 2).forts = 2;
    s.cell(1, 1).forts = 1;
    s.cell(1, 2).churches = 3;
    s.cell(2, 1).universities = 1;
    s.cell(2, 2).mills = 2;
    s.cell(1, 1).army = 10;
    s.cell(1, 3).army = 7;
    s.cell(1, 3).incomingTroops = 5;  // the current empire's attackers
    s.cell(2, 2).incomingTroops = 1;
    s.emp(1).troopsAtSea = 3;
    s.emp(1).troopsEmbarked = 2;
    s.emp(2).troopsAtSea = 4;
    recountAggregates(s);

    const Empire& a = s.emp(1);
    EXPECT_EQ(a.landCount, 4);
    EXPECT_EQ(s.emp(2).landCount, 1);
    EXPECT_EQ(s.emp(0).landCount, 225 - 5);
    EXPECT_EQ(a.fortCount, 1);
    EXPECT_EQ(a.churchCount, 3);
    EXPECT_EQ(a.universityCount, 1);
    EXPECT_EQ(a.millCount, 2);
    EXPECT_EQ(s.emp(2).fortCount, 2);
    EXPECT_EQ(a.foodCapacity, 40);
    EXPECT_EQ(a.soldiers, 10 + 5 + 1 + 3 + 2);
    EXPECT_EQ(s.emp(2).soldiers, 7 + 4);
    EXPECT_EQ(s.border[1][1], 8);
    EXPECT_EQ(s.border[1][2], 1);
    EXPECT_EQ(s.border[2][1], 1);
    EXPECT_EQ(s.border[1][0], 3);  // (2,1) down, (2,2) down and right
    EXPECT_EQ(s.border[2][0], 2);  // (1,3) down and right; the edge is no border
}

TEST(Recount, FoodCapacityIsRoundedAfterEveryCell) {
    struct Case {
        float food;
        int cells;
        std::int32_t capacity;
    };
    // Halves round to even at each addition: 1.5 gives 2, 4, 6 (not 4.5);
    // 0.5 never leaves 0.
    const Case cases[] = {{1.5f, 3, 6}, {0.5f, 4, 0}, {2.5f, 2, 4}, {10, 3, 30}};
    for (const Case& c : cases) {
        GameState s = makeState(1);
        s.terrain[3] = {"marsh", c.food, 0, 0, 3};
        for (int i = 1; i <= c.cells; ++i) own(s, 5, 2 * i, 1, 3);
        recountAggregates(s);
        EXPECT_EQ(s.emp(1).foodCapacity, c.capacity) << "food " << c.food;
    }
}

TEST(Recount, NavalShareNeedsSeaAndShips) {
    {  // ordinary case: a quarter of all ships
        GameState s = makeState(2);
        own(s, 1, 1, 1);
        own(s, 9, 9, 2);
        s.emp(1).ships = 1;
        s.emp(2).ships = 3;
        recountAggregates(s);
        EXPECT_FLOAT_EQ(s.emp(1).navalShare, 0.25f);
        EXPECT_FLOAT_EQ(s.emp(2).navalShare, 0.75f);
    }
    {  // nobody has ships
        GameState s = makeState(2);
        own(s, 1, 1, 1);
        own(s, 9, 9, 2);
        recountAggregates(s);
        EXPECT_EQ(s.emp(1).navalShare, 0);
    }
    {  // no cell without owner: ships are useless
        GameState s = makeState(2);
        ownBlock(s, 1, 1, 15, 15, 2);
        own(s, 1, 1, 1);
        s.emp(1).ships = 5;
        s.emp(2).ships = 5;
        recountAggregates(s);
        EXPECT_EQ(s.emp(1).navalShare, 0);
        EXPECT_EQ(s.emp(2).navalShare, 0);
        EXPECT_EQ(s.border[1][0], 0);
    }
}

TEST(Recount, LandlessEmpireLosesItsShipsAfterTheyCountedOnce) {
    GameState s = makeState(2);
    own(s, 1, 1, 1);
    s.emp(1).ships = 5;
    s.emp(2).ships = 5;  // empire 2 has just lost its last cell
    recountAggregates(s);
    EXPECT_FLOAT_EQ(s.emp(1).navalShare, 0.5f);
    EXPECT_FLOAT_EQ(s.emp(2).navalShare, 0.5f);
    EXPECT_EQ(s.emp(2).ships, 0);
    recountAggregates(s);
    EXPECT_FLOAT_EQ(s.emp(1).navalShare, 1.0f);
    EXPECT_EQ(s.emp(2).navalShare, 0);
}

TEST(Recount, TradeAreaOfAScatteredEmpire) {
    GameState s = makeState(3);
    // Empire 1: three cells, none touching another.
    own(s, 3, 3, 1);
    own(s, 3, 5, 1);
    own(s, 5, 3, 1);
    // Empire 3, a friend, sits between two of them; empire 2 is a trade
    // partner across the sea.
    own(s, 3, 4, 3);
    ownBlock(s, 10, 10, 11, 11, 2);
    fixture::setRelation(s, 1, 2, tradeRelation);
    fixture::setRelation(s, 1, 3, friendship);
    s.emp(1).ships = 1;
    s.emp(2).ships = 3;
    recountAggregates(s);
    EXPECT_EQ(s.border[1][1], 0);
    // own land 3 * .25, empire 2 by sea 4 * .25, empire 3 over land 1.
    EXPECT_FLOAT_EQ(s.emp(1).tradeArea, 0.75f + 1.0f + 1.0f);
    // Empire 2: its own block in full, empire 1 by sea 3 * .75; empire 3 is
    // only neutral.
    EXPECT_FLOAT_EQ(s.emp(2).tradeArea, 4.0f + 2.25f);
    // Empire 3 has a single cell and no ships: only its friend counts.
    EXPECT_FLOAT_EQ(s.emp(3).tradeArea, 3.0f);
}

TEST(Professions, SplitByFarmingAndFishingCapacity) {
    struct Case {
        const char* name;
        bool coast;
        std::int32_t population;
        std::int32_t merchants, workers, peasants, fishers, unemployed;
    };
    // A 2 x 2 block of plains: trade area 4, food 40, coast 4 in the corner
    // of a sea map, none when surrounded by another empire.
    const Case cases[] = {
        // rest 880: 880 * 40 / 44.0001 = 799.998 peasants, the rest fish.
        {"coast, no caps", true, 1000, 20, 100, 799, 81, 0},
        // rest 8800: peasants capped at 40 * 80, fishers at 4 * 25.
        {"coast, both caps", true, 10000, 200, 1000, 3200, 100, 5500},
        // no coast: nobody fishes, what the farms cannot take is unemployed.
        {"inland", false, 10000, 200, 1000, 3200, 0, 5600},
        // inland without caps: the 0.0001 of the divisor costs a peasant.
        {"inland, no caps", false, 1000, 20, 100, 879, 0, 1},
    };
    for (const Case& c : cases) {
        GameState s = makeState(2);
        if (c.coast) {
            ownBlock(s, 1, 1, 2, 2, 1);
        } else {
            ownBlock(s, 1, 1, 15, 15, 2);
            ownBlock(s, 7, 7, 8, 8, 1);
        }
        s.emp(1).population = c.population;
        recountAggregates(s);
        assignProfessions(s);
        const Empire& e = s.emp(1);
        EXPECT_EQ(s.border[1][0], c.coast ? 4 : 0) << c.name;
        EXPECT_EQ(e.merchants, c.merchants) << c.name;
        EXPECT_EQ(e.workers, c.workers) << c.name;
        EXPECT_EQ(e.peasants, c.peasants) << c.name;
        EXPECT_EQ(e.fishers, c.fishers) << c.name;
        EXPECT_EQ(e.unemployed, c.unemployed) << c.name;
    }
}

TEST(Professions, CapsOnMerchantsAndWorkersAndSoldiersTakenFirst) {
    GameState s = makeState(1);
    ownBlock(s, 1, 1, 2, 2, 1);
    Empire& e = s.emp(1);
    e.population = 1000;
    e.science[trade] = 100;   // merchants would be 2000: capped at P / 5
    e.science[industry] = 9;  // workers would be 900: capped at P / 2
    s.cell(1, 1).army = 100;
    recountAggregates(s);
    assignProfessions(s);
    EXPECT_EQ(e.merchants, 200);
    EXPECT_EQ(e.workers, 500);
    // rest 1000 - 100 - 200 - 500 = 200: 200 * 40 / 44.0001 = 181.8
    EXPECT_EQ(e.peasants, 181);
    EXPECT_EQ(e.fishers, 19);
    EXPECT_EQ(e.unemployed, 0);
}

TEST(Professions, FishingWithoutShipsCountsTheCoastOnce) {
    GameState s = makeState(1);
    own(s, 1, 1, 1);  // coast 2, no ships anywhere
    Empire& e = s.emp(1);
    e.population = 10000;
    e.science[sailing] = 2;
    recountAggregates(s);
    assignProfessions(s);
    EXPECT_EQ(e.navalShare, 0);
    EXPECT_EQ(e.fishers, 2 * 1 * 2 * 25);  // coast * (0 + 1) * sailing * 25
}

TEST(Professions, LandlessEmpireKeepsItsCounts) {
    GameState s = makeState(2);
    own(s, 1, 1, 1);
    s.emp(2).peasants = 77;
    s.emp(2).unemployed = 5;
    recountAggregates(s);
    assignProfessions(s);
    computeMorale(s);
    EXPECT_EQ(s.emp(2).peasants, 77);
    EXPECT_EQ(s.emp(2).unemployed, 5);
    EXPECT_EQ(s.emp(2).morale, 1.0f);
}

struct MoraleCase {
    const char* name;
    float taxRate;
    float trust;
    std::int32_t population;
    std::int32_t gold;
    std::int32_t unemployed;
    std::int16_t churches;
    bool occupied;
    float morale;
};

TEST(Morale, CellFormula) {
    const MoraleCase cases[] = {
        {"plain", 0.1f, 1, 10000, 1000, 0, 0, false, 0.8f},
        {"half trust", 0.1f, 0, 10000, 1000, 0, 0, false, 0.4f},
        {"unemployed", 0.1f, 1, 10000, 1000, 2500, 0, false, 0.6f},
        // local population INT(10000 * 10 / 40.001) = 2499; 5 churches: 100 / 2499
        {"churches", 0.1f, 1, 10000, 1000, 0, 5, false, float(0.8 * (1 + 100 / 2499.001))},
        // local population 50: the church factor 2 is capped at 1
        {"capped churches", 0.4f, 1, 201, 1000, 0, 5, false, 0.4f},
        {"clamped at 1", 0, 1, 10000, 1000, 0, 0, false, 1.0f},
        {"occupied", 0, 1, 10000, 1000, 0, 0, true, 0.9f},
        {"occupied and unhappy", 0.45f, 0, 10000, 1000, 0, 0, true, 0.0f},
        {"debt of 5 per head", 0.1f, 1, 10000, -50000, 0, 0, false, 0.3f},
        {"tax one half", 0.5f, 1, 10000, 1000, 0, 20, false, 0.0f},
        {"tax above one half", 0.75f, 1, 10000, 1000, 0, 0, false, 0.0f},
    };
    for (const MoraleCase& c : cases) {
        GameState s = makeState(2);
        ownBlock(s, 1, 1, 2, 2, 1);
        Empire& e = s.emp(1);
        e.taxRate = c.taxRate;
        e.trust = c.trust;
        e.population = c.population;
        e.gold = c.gold;
        recountAggregates(s);
        e.unemployed = c.unemployed;
        s.cell(1, 1).churches = c.churches;
        if (c.occupied) s.cell(1, 1).originalOwner = 2;
        computeMorale(s);
        EXPECT_NEAR(s.cell(1, 1).morale, c.morale, 1e-6) << c.name;
    }
}

TEST(Morale, EmpireMoraleIsTheMeanOverItsCells) {
    GameState s = makeState(2);
    ownBlock(s, 1, 1, 1, 2, 1);
    s.cell(1, 2).originalOwner = 2;  // 0.8 and 0.7
    recountAggregates(s);
    computeMorale(s);
    EXPECT_NEAR(s.emp(1).morale, 0.75f, 1e-6);
    EXPECT_EQ(s.emp(2).morale, 1.0f);  // no land
    EXPECT_EQ(s.cell(5, 5).morale, 0.0f);  // the sea is left alone
}

TEST(Morale, HugeLocalPopulationDoesNotWrap) {
    GameState s = makeState(1);
    own(s, 1, 1, 1);
    s.emp(1).population = 2000000;  // one cell holds all of them
    s.cell(1, 1).churches = 1;
    recountAggregates(s);
    computeMorale(s);
    // 20 / 1999800: a tiny church factor, not one of a clipped or wrapped count.
    EXPECT_NEAR(s.cell(1, 1).morale, 0.8f * (1 + 20.0 / 1999800), 1e-6);
}

}  // namespace
