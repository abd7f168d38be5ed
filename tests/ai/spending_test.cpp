#include "ai_fixture.h"

#include "resolution/economy.h"

namespace {

class Spending : public AiWorld {
protected:
    void SetUp() override {
        AiWorld::SetUp();
        // A treasury flow of interest only unless a test adds costs.
        Empire& e = s.emp(1);
        e.peasants = e.fishers = e.workers = e.merchants = e.unemployed = 0;
        e.taxRate = 0;
    }
};

TEST_F(Spending, DeepDebtStartsBelowAThirdOfThePopulation) {
    struct Case {
        int population, gold;
        bool sells;
    } cases[] = {{3000, -1000, false}, {3000, -1001, true}, {2400, -801, true}};
    for (const Case& c : cases) {
        own(1, 1, 1);
        s.emp(1).population = c.population;
        s.emp(1).gold = c.gold;
        s.emp(1).ships = 1;
        spendGold(game, p, t);
        EXPECT_EQ(s.emp(1).ships, c.sells ? 0 : 1) << c.gold;
    }
}

TEST_F(Spending, DebtSaleSellsTheFleetFirst) {
    own(1, 1, 1, 25);
    s.cell(1, 1).forts = 2;
    s.cell(1, 1).universities = 1;
    s.emp(1).population = 2400;
    s.emp(1).gold = -1000;
    s.emp(1).ships = 10;
    const auto before = game.random.drawCount();
    sellInDebt(game, t);
    EXPECT_EQ(s.emp(1).gold, 800);
    EXPECT_EQ(s.emp(1).ships, 0);
    EXPECT_EQ(s.cell(1, 1).army, 25);
    EXPECT_EQ(s.cell(1, 1).forts, 2);
    EXPECT_EQ(s.cell(1, 1).universities, 1);
    EXPECT_EQ(game.random.drawCount(), before);
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(attitude(1, e), 1);
}

TEST_F(Spending, DebtSaleOfArmies) {
    struct Case {
        int army;
        float enemyValue;
        int left, gain;
    } cases[] = {{25, 0, 19, 450}, {25, 10, 23, 150}, {5, 0, 4, 75}, {5, 10, 4, 75}, {1, 0, 1, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        own(1, 1, 1, c.army);
        s.emp(1).gold = -100000;
        AiTurn turn;
        turn.enemyValue = c.enemyValue;
        turn.need(1, 1) = 1;  // not the bare garrison: the forts rule stays out
        sellInDebt(game, turn);
        EXPECT_EQ(s.cell(1, 1).army, c.left) << c.army << " " << c.enemyValue;
        EXPECT_EQ(s.emp(1).gold, -100000 + c.gain) << c.army << " " << c.enemyValue;
    }
}

TEST_F(Spending, DebtSaleOfFortsAndUniversities) {
    // (1, 1): no garrison, no threat: need 0 = -0 * m, the forts go.
    // (1, 2): garrison 3 behind a fort: the single need -3.9000001 is not the
    // double product -3.90000004, so the fort stays.
    // (1, 3): occupied, its university goes without a draw.
    // (1, 4): original, its university goes on a draw below 0.5.
    own(1, 1, 1).forts = 2;
    own(1, 2, 1, 3).forts = 1;
    own(1, 3, 1, 0, 2).universities = 2;
    own(1, 4, 1).universities = 1;
    t.need(1, 1) = 0;
    t.need(1, 2) = float(-3 * (1 + double(0.3f)));
    t.need(1, 3) = 1;
    t.need(1, 4) = 1;
    s.emp(1).gold = -100000;
    const auto before = game.random.drawCount();
    sellInDebt(game, t);
    EXPECT_EQ(game.random.drawCount() - before, 1u);
    EXPECT_EQ(s.cell(1, 1).forts, 0);
    EXPECT_EQ(s.cell(1, 2).forts, 1);
    EXPECT_EQ(s.cell(1, 2).army, 2);
    EXPECT_EQ(s.cell(1, 3).universities, 1);
    const int universitySold = 1 - s.cell(1, 4).universities;
    EXPECT_EQ(s.emp(1).gold, -100000 + 2 * 70 + 75 + 250 + universitySold * 250);
}

TEST_F(Spending, NegativeTreasuryFlowBlocksTheMilitaryBudget) {
    own(1, 1, 1, 0);
    s.emp(1).gold = 10000;
    s.emp(1).soldiers = 1000;  // 30000 upkeep against 400 interest
    t.budget = 5000;
    t.neediestValue = 10;
    t.neediestSite = Site{1, 1};
    t.need(1, 1) = 10;
    const auto before = game.random.drawCount();
    spendMilitaryBudget(game, p, t);
    EXPECT_EQ(s.emp(1).gold, 10000);
    EXPECT_EQ(s.cell(1, 1).army, 0);
    EXPECT_EQ(game.random.drawCount(), before);
}

TEST_F(Spending, MilitaryResearchIsCappedAndReplacesTheInvestment) {
    // Low military science makes research the best buy on land.
    own(1, 1, 1);
    recountAggregates(s);
    s.emp(1).gold = 100000;
    s.emp(1).soldiers = 10;
    s.emp(1).science[military] = 0.5f;
    p.navalReluctance = 1;  // never the navy
    struct Case {
        std::int32_t budget, expected;
    } cases[] = {{5000, 125}, {100, 100}};
    for (const Case& c : cases) {
        s.emp(1).gold = 100000;
        s.investment[military] = 7;
        t.budget = c.budget;
        spendMilitaryBudget(game, p, t);
        EXPECT_EQ(s.investment[military], c.expected);
        EXPECT_EQ(s.emp(1).gold, 100000 - c.expected);
    }
}

TEST_F(Spending, ShipPurchaseStopsAtTheCountLimitAndPaysForWhatItAdds) {
    own(1, 1, 1);
    own(1, 2, 0, 0, 0, 0);
    s.emp(1).gold = 20000000;  // interest pays the upkeep of the fleet
    s.emp(1).ships = 32700;
    s.emp(1).navalShare = 0.1f;
    s.emp(1).science[sailing] = 100;
    s.emp(1).science[military] = 100;
    p.navalReluctance = 0;
    t.budget = 1000000;
    spendMilitaryBudget(game, p, t);
    EXPECT_EQ(s.emp(1).ships, 32767);
    EXPECT_EQ(s.emp(1).gold, 20000000 - 67 * 200);
}

TEST_F(Spending, ArmyPurchaseStopsAtTheCountLimit) {
    own(1, 1, 1, 32760);
    recountAggregates(s);
    s.emp(1).soldiers = 0;
    s.emp(1).gold = 10000000;
    p.navalReluctance = 1;
    t.budget = 150000;
    t.need(1, 1) = 2000;
    t.neediestValue = 2000;
    t.neediestSite = Site{1, 1};
    spendMilitaryBudget(game, p, t);
    // A fort (the garrison is large) and the 7 units that fit; the later
    // purchases for the same cell add and pay nothing.
    EXPECT_EQ(s.cell(1, 1).army, 32767);
    EXPECT_EQ(s.cell(1, 1).forts, 1);
    EXPECT_EQ(s.emp(1).gold, 10000000 - 700 - 7 * 150);
    EXPECT_EQ(t.budget, 150000 - 700 - 7 * 150);
}

TEST_F(Spending, MoreSoldiersThanPeopleBuysNothingForTheNeediest) {
    own(1, 1, 1);
    recountAggregates(s);
    s.emp(1).population = 1000;
    s.emp(1).soldiers = 2000;
    s.emp(1).gold = 2000000;
    p.navalReluctance = 1;
    t.budget = 300;
    t.need(1, 1) = 1;
    t.neediestValue = 1;
    t.neediestSite = Site{1, 1};
    spendMilitaryBudget(game, p, t);
    // Nothing for the neediest (no refund), 1 for the needy cell, 2 spread.
    EXPECT_EQ(s.cell(1, 1).army, 3);
    EXPECT_EQ(s.emp(1).gold, 2000000 - 450);
    EXPECT_EQ(t.budget, -150);
}

TEST_F(Spending, NeedyTerritoriesAndSpreading) {
    // Three cells; (1, 2) the neediest with 4.5, (1, 3) needy with 1.
    block(1, 1, 1, 3, 1);
    recountAggregates(s);
    s.emp(1).gold = 1000000;
    s.emp(1).soldiers = 0;
    p.navalReluctance = 1;
    t.budget = 3000;  // 20 units
    t.need(1, 2) = 4.5f;
    t.need(1, 3) = 1;
    t.neediestValue = 4.5f;
    t.neediestSite = Site{1, 2};
    spendMilitaryBudget(game, p, t);
    // Neediest: 4. Needy cells, each INT(4.5): (1, 2) 4, (1, 3) 4; budget 8
    // units left. Spread: (1, 1) INT(8 / 3) + 1 = 3, (1, 2) INT(5 / 3) + 1 = 2,
    // (1, 3) INT(3 / 3) + 1 = 2.
    EXPECT_EQ(s.cell(1, 1).army, 3);
    EXPECT_EQ(s.cell(1, 2).army, 10);
    EXPECT_EQ(s.cell(1, 3).army, 6);
    EXPECT_EQ(t.budget, 150);
}

TEST_F(Spending, MillsGoOnlyToOriginalLandWhileItHasRoom) {
    for (int complete : {0, 1}) {
        own(1, 1, 1).mills = 0;
        own(1, 2, 1, 0, 2).mills = 0;
        s.cell(1, 1).morale = s.cell(1, 2).morale = 1;  // no churches wanted
        recountAggregates(s);
        s.emp(1).gold = 1000;
        p.millShare = 1;
        p.churchShare = 0;
        p.shipShare = 0;
        AiTurn turn;
        turn.millsComplete = static_cast<std::int16_t>(complete);
        const auto before = game.random.drawCount();
        developLand(game, p, turn);
        EXPECT_EQ(s.cell(1, 1).mills, 2) << complete;
        EXPECT_EQ(s.cell(1, 2).mills, complete ? 2 : 0) << complete;
        EXPECT_EQ(s.emp(1).gold, complete ? 200 : 600) << complete;
        // A church draw per owned cell and pass. Passes go on while the mill
        // budget is above a price, at most five: with room everywhere the
        // budget is spent in two; with room only at home 600 stays unspent.
        EXPECT_EQ(game.random.drawCount() - before, complete ? 2u * 2 : 2u * 5) << complete;
    }
}

TEST_F(Spending, ChurchesWhereMoraleIsLow) {
    own(1, 1, 1);
    own(1, 2, 1, 0, 2);
    recountAggregates(s);
    s.cell(1, 1).morale = 0.4f;  // original: chance (1 - 0.4) * 2 = 1.2, always
    s.cell(1, 2).morale = 0.3f;  // occupied: 0.305 < trust / 2 + 0.5 - 0.1 = 0.9
    s.emp(1).gold = 250;
    p.millShare = 0;
    p.churchShare = 1;
    developLand(game, p, t);
    // 250: one church each in the first pass, budget 50 then stops.
    EXPECT_EQ(s.cell(1, 1).churches, 1);
    EXPECT_EQ(s.cell(1, 2).churches, 1);
    EXPECT_EQ(s.emp(1).gold, 50);
}

TEST_F(Spending, ResearchTakesTheSmallerOfOfferAndWhatIsMissing) {
    own(1, 1, 1);
    recountAggregates(s);
    p.universityChance = 0;
    for (int f = 1; f <= kScienceFields; ++f) p.researchShare[static_cast<std::size_t>(f)] = 1;
    struct Case {
        int unemployed;
        std::int32_t medicine;
    } cases[] = {{6, 1000}, {7, 0}};
    for (const Case& c : cases) {
        s.investment = {};
        s.investment[military] = 300;
        s.emp(1).science[agriculture] = 2;
        s.emp(1).unemployed = c.unemployed;
        s.emp(1).gold = 1000000;
        investInLearning(game, p, t);
        EXPECT_EQ(s.investment[agriculture], 8000);
        EXPECT_EQ(s.investment[industry], 1000);
        EXPECT_EQ(s.investment[military], 1000);
        EXPECT_EQ(s.investment[medicine], c.medicine) << c.unemployed;
        EXPECT_EQ(s.emp(1).gold, 1000000 - 8000 - 4000 + 300 - c.medicine);
    }
    // Offers from the gold left by the fields before: half of what is left.
    for (int f = 1; f <= kScienceFields; ++f) p.researchShare[static_cast<std::size_t>(f)] = 0.5f;
    s.investment = {};
    s.emp(1).science[agriculture] = 1;
    s.emp(1).gold = 1000;
    investInLearning(game, p, t);
    EXPECT_EQ(s.investment[agriculture], 500);
    EXPECT_EQ(s.investment[industry], 250);
    EXPECT_EQ(s.investment[trade], 125);
}

TEST_F(Spending, ResearchAboveTheCapIsTakenBackToIt) {
    // An investment already above the cap (a human's, in a game saved and
    // then handed to the computer): nothing is missing, so the field is set
    // back to its cap and the excess returns to the treasury.
    own(1, 1, 1);
    recountAggregates(s);
    p.universityChance = 0;
    p.researchShare[agriculture] = 0.5f;
    s.investment = {};
    s.investment[agriculture] = 1500;
    s.emp(1).gold = 1000;
    investInLearning(game, p, t);
    EXPECT_EQ(s.investment[agriculture], 1000);
    EXPECT_EQ(s.emp(1).gold, 1500);
}

TEST_F(Spending, UniversitiesNeedASite) {
    own(1, 1, 1);
    recountAggregates(s);
    p.universityChance = 1;
    s.emp(1).gold = 1700;
    investInLearning(game, p, t);
    EXPECT_EQ(s.emp(1).gold, 1700);
    t.universitySite = Site{1, 1};
    investInLearning(game, p, t);
    EXPECT_EQ(s.cell(1, 1).universities, 3);
    EXPECT_EQ(s.emp(1).gold, 200);
}

TEST_F(Spending, DevelopmentOrLearningByChance) {
    // developmentChance 1: development without a second draw; 0 with morale
    // 1: the second draw sends the gold to learning.
    own(1, 1, 1);
    recountAggregates(s);
    p.navalReluctance = 1;
    p.peaceBudgetShare = 0;
    p.universityChance = 1;
    t.universitySite = Site{1, 1};
    s.emp(1).morale = 1;
    s.cell(1, 1).morale = 1;
    for (float chance : {1.0f, 0.0f}) {
        s.emp(1).gold = 600;
        s.cell(1, 1).universities = 0;
        p.developmentChance = chance;
        AiTurn turn;
        turn.universitySite = Site{1, 1};
        spendGold(game, p, turn);
        EXPECT_EQ(s.cell(1, 1).universities, chance > 0 ? 0 : 1) << chance;
    }
}

}  // namespace
