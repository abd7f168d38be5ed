#include "ai_fixture.h"

#include "resolution/economy.h"

namespace {

using Deployment = AiWorld;

// One territory at (8, 8) in the middle of the empire's land, with the need
// the test gives it; all other cells need nothing.
TEST_F(Deployment, SpareGarrisonMovesOneStep) {
    struct Case {
        const char* what;
        int army;
        float need;          // of (8, 8)
        float neighbourNeed;  // of (7, 8), up
        int upExpected, rightExpected, armyExpected;
    } cases[] = {
        // surplus INT(0) - 1 = -1
        {"garrison exactly matches its need", 10, 0, 50, 0, 0, 10},
        // surplus 1, held back by the first move
        {"surplus 1 and no needy neighbour", 10, -2, 0, 0, 0, 10},
        {"surplus 1 and a needy neighbour", 10, -2, 5, 1, 0, 9},
        // need 7.6 takes 7 of a surplus of 10; the other 3 go toward the front
        {"need 7.6, surplus 10", 20, -11, 7.6f, 7, 3, 10},
        {"need 7.6, surplus 5", 20, -6, 7.6f, 5, 0, 15},
        // no needy neighbour: one unit set aside, the rest toward the front
        {"front only", 10, -5, 0, 0, 3, 7},
        // the surplus is at most the army present
        {"surplus limited by the army", 3, -50, 0, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillLand(1);
        s.cell(8, 8).army = static_cast<std::int16_t>(c.army);
        s.cell(8, 8).frontDistance = 3;
        s.cell(8, 9).frontDistance = 2;  // right, toward the front
        s.cell(7, 8).incomingTroops = s.cell(8, 9).incomingTroops = 0;
        AiTurn turn;
        turn.need(8, 8) = c.need;
        turn.need(7, 8) = c.neighbourNeed;
        moveArmies(s, turn);
        EXPECT_EQ(s.cell(7, 8).incomingTroops, c.upExpected);
        EXPECT_EQ(s.cell(8, 9).incomingTroops, c.rightExpected);
        EXPECT_EQ(s.cell(8, 8).army, c.armyExpected);
    }
}

TEST_F(Deployment, LaterFrontNeighbourWins) {
    fillLand(1);
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) s.cell(r, c).frontDistance = 9;
    s.cell(8, 8).army = 10;
    s.cell(8, 8).frontDistance = 3;
    s.cell(9, 8).frontDistance = 2;  // down
    s.cell(8, 7).frontDistance = 1;  // left
    t.need(8, 8) = -5;
    moveArmies(s, t);
    EXPECT_EQ(s.cell(9, 8).incomingTroops, 0);
    EXPECT_EQ(s.cell(8, 7).incomingTroops, 3);
}

TEST_F(Deployment, AttacksTheWeakestEnemyBelowTheRemainingSurplus) {
    struct Case {
        const char* what;
        int enemyArmy;
        float need;
        int attackExpected, armyExpected;
    } cases[] = {
        // surplus 5, one unit held back: 4 left; strength 2 < 4 attacks with 4 + 2
        {"weak enemy", 2, -6, 6, 4},
        // strength 4 is not below 4: no attack
        {"enemy as strong as the surplus", 4, -6, 0, 10},
        // surplus 9, 8 after the unit held back: 5 + 8 exceeds the 10 present
        {"attack capped at the army present", 5, -10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillLand(1);
        own(8, 9, 2, c.enemyArmy);
        setRelation(1, 2, war);
        s.cell(8, 8).army = 10;
        s.cell(8, 9).incomingTroops = 0;
        AiTurn turn;
        turn.need(8, 8) = c.need;
        moveArmies(s, turn);
        EXPECT_EQ(s.cell(8, 9).incomingTroops, c.attackExpected);
        EXPECT_EQ(s.cell(8, 8).army, c.armyExpected);
    }
}

TEST_F(Deployment, AttackTakesThePartHeldAgainstTheEnemyOnStrongGround) {
    // The own cell is hills (multiplier 1.5): INT(3 / 1.5) = 2 extra units.
    fillLand(1);
    own(8, 8, 1, 20, 1, 2);
    own(8, 9, 2, 3);
    setRelation(1, 2, war);
    t.need(8, 8) = -15;  // surplus INT(10) - 1 = 9; 8 after the first move
    moveArmies(s, t);
    EXPECT_EQ(s.cell(8, 9).incomingTroops, 10);
    EXPECT_EQ(s.cell(8, 8).army, 10);
}

TEST_F(Deployment, CoastalSurplusGoesAboardUpToTheFreeShips) {
    struct Case {
        int ships, atSea, embarkedBefore;
        int embarked, army;
    } cases[] = {{2, 0, 0, 2, 8}, {10, 0, 0, 3, 7}, {10, 4, 5, 6, 9}, {4, 4, 0, 0, 10},
                 // The fleet was sold with 4 units aboard: no ship is free, and
                 // nothing comes ashore through a negative embarked count.
                 {0, 4, 0, 0, 10}};
    for (const Case& c : cases) {
        fillLand(1);
        own(8, 9, 0, 0, 0, 0);  // sea on the right
        s.cell(8, 8).army = 10;
        s.emp(1).ships = static_cast<std::int16_t>(c.ships);
        s.emp(1).troopsAtSea = static_cast<std::int16_t>(c.atSea);
        s.emp(1).troopsEmbarked = static_cast<std::int16_t>(c.embarkedBefore);
        AiTurn turn;
        turn.need(8, 8) = -5;  // surplus 4, one held back
        moveArmies(s, turn);
        EXPECT_EQ(s.emp(1).troopsEmbarked, c.embarked) << c.ships << " " << c.atSea;
        EXPECT_EQ(s.cell(8, 8).army, c.army) << c.ships << " " << c.atSea;
    }
}

TEST_F(Deployment, TroopsAboardASoldFleetLandOnlyOnce) {
    // A revolution sold the fleet with 10 units aboard. A coastal cell with a
    // surplus and nowhere to send it, and an enemy coast to land on: the 10
    // land there, and no count goes below 0 on the way.
    own(2, 2, 1, 20);
    own(2, 3, 1, 0);
    own(10, 10, 2, 1);
    setRelation(1, 2, war);
    recountAggregates(s);
    s.emp(1).ships = 0;
    s.emp(1).troopsAtSea = 10;
    s.emp(1).soldiers = 4;  // few enough that the landing is due
    AiTurn turn;
    turn.need(2, 2) = -10;
    turn.landingSite = Site{10, 10};
    moveArmies(s, turn);
    embarkAndLand(game, turn);
    EXPECT_EQ(s.cell(10, 10).incomingTroops, 10);
    EXPECT_EQ(s.emp(1).troopsAtSea, 0);
    EXPECT_EQ(s.emp(1).troopsEmbarked, 0);
    EXPECT_EQ(s.cell(2, 2).army + s.cell(2, 3).incomingTroops, 20);
}

TEST_F(Deployment, NeediestTerritoryIsTheFirstWithTheLargestNeed) {
    fillLand(1);
    t.need(3, 4) = 5;
    t.need(6, 2) = 9;
    t.need(9, 9) = 9;
    moveArmies(s, t);
    EXPECT_EQ(t.neediestValue, 9);
    EXPECT_EQ(t.neediestSite.row, 6);
    EXPECT_EQ(t.neediestSite.column, 2);
    AiTurn none;
    moveArmies(s, none);
    EXPECT_EQ(none.neediestValue, 0);
    EXPECT_TRUE(none.neediestSite.none());
}

TEST_F(Deployment, NeedCountsRebellionThreatsSeaAndGarrison) {
    // A column of land in the sea: (5, 5) own hills, (6, 5) occupied plain,
    // (4, 5) enemy at war with 4 units.
    own(5, 5, 1, 5, 1, 2);
    own(6, 5, 1, 0, 2, 1);
    own(4, 5, 3, 4);
    setRelation(1, 3, war);
    recountAggregates(s);
    p.threatWeight = {0, 3, 1, 1, 1, 1};
    t.seaThreat = 0.25f;
    struct Case {
        float morale;
        int population;
        float occupied;  // need of (6, 5)
    } cases[] = {
        {1, 1000, 2},                   // no threat of rising: the terrain food
        {0, 100, 2},                    // 200 / 120.04 < food
        {0, 100000, float(200000 / (3 * 40 + double(0.04f)))},
    };
    for (const Case& c : cases) {
        s.emp(1).morale = c.morale;
        s.emp(1).population = c.population;
        buildNeedMap(game, p, t);
        // Own hills: -5 * 1.5 + 4 * 3 (the enemy up) + sea threat.
        EXPECT_EQ(t.need(5, 5), float(float(-7.5 + 12) + double(0.25f)));
        // The occupied plain: its rebellion need + sea threat (it is coastal);
        // the own cell above is no threat.
        EXPECT_EQ(t.need(6, 5), float(double(c.occupied) + double(0.25f))) << c.population;
        EXPECT_EQ(t.need(4, 5), 0);
        EXPECT_EQ(t.need(1, 1), 0);
    }
}

TEST_F(Deployment, OccupiedNeedIsAtLeastOne) {
    s.terrain[3] = TerrainType{"marsh", 0.25f, 0, 0, 2};
    fillLand(1);
    own(8, 8, 1, 0, 2, 3);
    recountAggregates(s);
    s.emp(1).morale = 1;
    buildNeedMap(game, p, t);
    EXPECT_EQ(t.need(8, 8), 1);
}

TEST_F(Deployment, SitesAndTheirDraws) {
    // Own: (2, 2) original, (2, 3) occupied. Enemy at war: the corner (1, 15)
    // with two neighbours. A neutral cell draws nothing.
    own(2, 2, 1);
    own(2, 3, 1, 0, 2);
    own(1, 15, 2);
    own(10, 10, 3);
    setRelation(1, 2, war);
    recountAggregates(s);
    const auto before = game.random.drawCount();
    buildNeedMap(game, p, t);
    EXPECT_EQ(game.random.drawCount() - before, 2u + 2u);
    EXPECT_EQ(t.universitySite.row, 2);
    EXPECT_EQ(t.universitySite.column, 2);  // the only original territory
    EXPECT_EQ(t.landingSite.row, 1);
    EXPECT_EQ(t.landingSite.column, 15);
    // Mills: the original plain has room for 2.
    EXPECT_EQ(t.millsComplete, 0);
    s.cell(2, 2).mills = 2;
    buildNeedMap(game, p, t);
    EXPECT_EQ(t.millsComplete, 1);

    // An enemy coast only at peace: no landing site, no draws for it.
    setRelation(1, 2, neutrality);
    const auto peace = game.random.drawCount();
    buildNeedMap(game, p, t);
    EXPECT_EQ(game.random.drawCount() - peace, 2u);
    EXPECT_TRUE(t.landingSite.none());
    // No original territory left: no university site.
    own(2, 2, 2);
    buildNeedMap(game, p, t);
    EXPECT_TRUE(t.universitySite.none());
}

TEST_F(Deployment, LandingNeedsEnoughTroopsAtSea) {
    struct Case {
        int atSea, soldiers;
        bool lands;
    } cases[] = {
        {10, 16, true},   // 10 > 5 and 10 > 16 / 4 * 2
        {10, 20, false},  // not above twice the average garrison
        {5, 0, false},    // not more than 5
        {6, 0, true},
    };
    for (const Case& c : cases) {
        block(1, 2, 1, 2, 1);
        own(5, 5, 2);
        s.cell(5, 5).incomingTroops = 0;
        recountAggregates(s);
        s.emp(1).troopsAtSea = static_cast<std::int16_t>(c.atSea);
        s.emp(1).troopsEmbarked = 3;  // embarked this turn: stays aboard
        s.emp(1).soldiers = c.soldiers;
        AiTurn turn;
        turn.landingSite = Site{5, 5};
        embarkAndLand(game, turn);
        EXPECT_EQ(s.cell(5, 5).incomingTroops, c.lands ? c.atSea : 0) << c.atSea << " " << c.soldiers;
        EXPECT_EQ(s.emp(1).troopsAtSea, c.lands ? 0 : c.atSea);
        EXPECT_EQ(s.emp(1).troopsEmbarked, 3);
    }
    // Without a landing site nothing lands.
    s.emp(1).troopsAtSea = 50;
    AiTurn noSite;
    embarkAndLand(game, noSite);
    EXPECT_EQ(s.emp(1).troopsAtSea, 50);
}

TEST_F(Deployment, OverseasWarPutsCoastalGarrisonsAboardKeepingFive) {
    // Two coastal cells of empire 1; empire 2 across the sea at war.
    own(2, 2, 1, 12);
    own(2, 3, 1, 8);
    own(2, 4, 1, 20);  // not reached: the ships are full by then
    own(10, 10, 2, 1);
    setRelation(1, 2, war);
    recountAggregates(s);
    s.emp(1).ships = 10;
    s.emp(1).navalShare = 1;
    AiTurn turn;
    turn.allianceBlocValue = 1000;
    turn.enemyValue = 1;
    const auto before = game.random.drawCount();
    embarkAndLand(game, turn);
    EXPECT_EQ(turn.warNeighbours, 0);
    EXPECT_EQ(turn.overseasEnemies, 1);
    EXPECT_EQ(game.random.drawCount() - before, 2u);
    EXPECT_EQ(s.cell(2, 2).army, 5);
    EXPECT_EQ(s.cell(2, 3).army, 5);
    EXPECT_EQ(s.cell(2, 4).army, 20);
    EXPECT_EQ(s.emp(1).troopsEmbarked, 10);

    // A land border with the enemy: one draw, nothing aboard.
    own(3, 2, 2, 1);
    recountAggregates(s);
    s.emp(1).troopsEmbarked = 0;
    AiTurn neighbours;
    neighbours.allianceBlocValue = 1000;
    neighbours.enemyValue = 1;
    const auto second = game.random.drawCount();
    embarkAndLand(game, neighbours);
    EXPECT_EQ(neighbours.warNeighbours, 1);
    EXPECT_EQ(game.random.drawCount() - second, 1u);
    EXPECT_EQ(s.emp(1).troopsEmbarked, 0);
}

}  // namespace
