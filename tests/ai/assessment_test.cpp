#include "ai_fixture.h"

#include "resolution/economy.h"

#include <cmath>
#include <map>

namespace {

using Assessment = AiWorld;

// A morale that follows a table of rates instead of the economy, so that the
// search can meet a gap.
struct ScriptedMorale {
    std::map<int, float> moraleAt;  // rate in % -> morale
    float otherwise = 0;
    int calls = 0;
    float lastRate = -1;
    void operator()(GameState& s) {
        ++calls;
        lastRate = s.emp(s.currentEmpire).taxRate;
        const int g = static_cast<int>(std::lround(lastRate * 100));
        auto it = moraleAt.find(g);
        s.emp(s.currentEmpire).morale = it == moraleAt.end() ? otherwise : it->second;
    }
};

TEST_F(Assessment, TaxSearchKeepsTheHighestRateAboveTheFloor) {
    struct Case {
        const char* what;
        std::map<int, float> moraleAt;
        float minimumRate;
        float expected;
    } cases[] = {
        {"a gap between 10 and 14", {{10, 0.6f}, {14, 0.6f}}, 0.05f, 0.14f},
        {"the minimum above the best", {{10, 0.6f}, {14, 0.6f}}, 0.2f, 0.2f},
        {"no rate above the floor", {}, 0.05f, 0.05f},
        {"every rate above the floor", {}, 0.05f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.moraleFloorFactor = 0.5f;
        p.minimumTaxRate = c.minimumRate;
        s.emp(1).unemployed = 0;
        ScriptedMorale morale{c.moraleAt, std::string(c.what) == "every rate above the floor" ? 0.9f : 0.4f};
        searchTaxRateBy(s, p, std::ref(morale));
        EXPECT_EQ(s.emp(1).taxRate, c.expected);
        EXPECT_EQ(morale.lastRate, c.expected);  // the morale left is the chosen rate's
    }
}

TEST_F(Assessment, TaxSearchFloorAllowsForUnemployment) {
    // Real morale of one cell: (1 - 2 tax) (1 - u/p); floor 0.75 (1 - u/p):
    // every rate below 12.5 % passes, whatever the unemployment.
    own(5, 5, 1);
    recountAggregates(s);
    for (int unemployed : {0, 300}) {
        s.emp(1).unemployed = unemployed;
        p.moraleFloorFactor = 0.75f;
        p.minimumTaxRate = 0.01f;
        searchTaxRate(s, p);
        EXPECT_EQ(s.emp(1).taxRate, 0.12f) << unemployed;
    }
}

TEST_F(Assessment, TaxSearchFindsWhatTryingEveryRateFinds) {
    // The reference: every rate from 1 % to 25 % with the whole morale
    // computation, the highest passing one kept.
    auto everyRate = [&](GameState& state) {
        Empire& e = state.emp(1);
        const float floor = float(double(p.moraleFloorFactor) *
                                  (1 - double(e.unemployed) / (double(e.population) + double(0.001f))));
        float best = 0;
        for (int g = 1; g <= 25; ++g) {
            e.taxRate = float(g / 100.0);
            computeMorale(state);
            if (e.morale > floor) best = float(g / 100.0);
        }
        return best < p.minimumTaxRate ? p.minimumTaxRate : best;
    };
    own(5, 5, 1).churches = 3;
    own(5, 6, 1, 0, 2);
    own(6, 5, 1, 0, 1, 2);
    own(9, 9, 2);
    recountAggregates(s);
    // The last rows break what makes morale fall as the tax rises (more
    // unemployed than people, a negative trust, negative churches): the
    // search must then not rely on it.
    struct Case {
        int unemployed, gold;
        float trust, floorFactor;
        int churches = 3;
    } cases[] = {{0, 0, 1, 0.75f},  {300, 0, 1, 0.75f},   {0, -2000, 1, 0.5f},
                 {0, 0, 0.2f, 0.4f}, {900, -500, 0.5f, 0.3f}, {0, 0, 1, 0.999f},
                 {0, 0, 1, 0},       {100, 0, 0.8f, 0.6f},   {0, -50000, 1, 0.5f},
                 {0, 0, 1, 0.2f, 0}, {0, 0, 1, 0.9f, 30000},
                 {5000000, 0, 1, -0.5f}, {5000000, 0, 1, -3}, {0, 0, -3, -0.3f}, {0, -900, -3, -0.4f},
                 {0, 0, 1, 0.2f, -30}, {0, 0, 1, 0.05f, -2000}, {300, -100, 0.4f, 0.1f, -25}};
    for (const Case& c : cases) {
        Empire& e = s.emp(1);
        s.cell(5, 5).churches = static_cast<std::int16_t>(c.churches);
        e.unemployed = c.unemployed;
        e.gold = c.gold;
        e.trust = c.trust;
        p.moraleFloorFactor = c.floorFactor;
        p.minimumTaxRate = 0.03f;
        GameState reference = s;
        const float expected = everyRate(reference);
        reference.emp(1).taxRate = expected;
        computeMorale(reference);
        // The search starts at the rate the empire has: any of them.
        for (float start : {0.0f, 0.01f, 0.07f, 0.13f, 0.2f, 0.25f, 0.6f, expected}) {
            e.taxRate = start;
            searchTaxRate(s, p);
            EXPECT_EQ(e.taxRate, expected) << c.unemployed << " " << c.gold << " " << c.trust << " " << c.churches
                                           << " from " << start;
            EXPECT_EQ(e.morale, reference.emp(1).morale);
            EXPECT_EQ(s.cell(5, 6).morale, reference.cell(5, 6).morale);
            EXPECT_EQ(s.emp(2).morale, reference.emp(2).morale);
        }
    }
}

TEST_F(Assessment, IndirectRelationAveragesThirdPartiesAndIsTwoWithFewEmpires) {
    // Empire 1 judges empire 2 through empire 3: (rel(1,3) - 3)(rel(3,2) - 3)/2 + 3.
    struct Case {
        int rel13, rel32;
        float expected;
    } cases[] = {{war, war, 5}, {alliance, alliance, 5}, {war, alliance, 1},
                 {tradeRelation, war, 3}, {neutrality, friendship, 2.5f}};
    block(1, 1, 1, 3, 1);
    block(3, 3, 1, 3, 2);
    block(5, 5, 1, 3, 3);
    for (const Case& c : cases) {
        setRelation(1, 3, c.rel13);
        setRelation(3, 2, c.rel32);
        recountAggregates(s);
        AiTurn turn;
        assessEmpires(game, p, turn);
        EXPECT_EQ(turn.indirectRelation[2], c.expected) << c.rel13 << " " << c.rel32;
    }
    // With fewer than three empires alive: 2, without any division.
    s.livingEmpires = 2;
    AiTurn few;
    assessEmpires(game, p, few);
    EXPECT_EQ(few.indirectRelation[1], 2);
    EXPECT_EQ(few.indirectRelation[2], 2);
    EXPECT_EQ(few.indirectRelation[3], 2);
    setEmpires(2);
    AiTurn two;
    assessEmpires(game, p, two);
    EXPECT_EQ(two.indirectRelation[1], 2);
    EXPECT_EQ(two.indirectRelation[2], 2);
}

// The judgement by third parties as the rule sums it: term by term, each sum
// rounded to a single. Nine empires of mixed relations, and levels off the
// scale, whose terms no longer sum exactly.
TEST_F(Assessment, IndirectRelationIsTheRulesSumOfSingles) {
    setEmpires(9);
    for (int e = 1; e <= 9; ++e) block(e, e, 1, 3, e);
    auto ruleSum = [&](int i) {
        float indirect = 0;
        for (int j = 1; j <= 9; ++j) {
            if (j == 1 || j == i) continue;
            const int product = (s.relation[1][std::size_t(j)] - 3) * (s.relation[std::size_t(j)][std::size_t(i)] - 3);
            indirect = float(double(indirect) + product / 2.0 + 3);
        }
        return float(indirect / 7.0);
    };
    for (int offScale : {0, 20000, -30000}) {
        for (int a = 1; a <= 9; ++a)
            for (int b = a + 1; b <= 9; ++b) setRelation(a, b, 1 + (a * 7 + b * 3) % 5);
        if (offScale != 0) {
            setRelation(1, 4, offScale);
            setRelation(4, 2, offScale);
            setRelation(6, 7, offScale - 1);
        }
        recountAggregates(s);
        AiTurn turn;
        assessEmpires(game, p, turn);
        for (int i = 1; i <= 9; ++i) EXPECT_EQ(turn.indirectRelation[std::size_t(i)], ruleSum(i)) << offScale << " " << i;
    }
}

TEST_F(Assessment, TargetIsNeverItselfNorADeadEmpireButEveryCandidateDraws) {
    // Empire 3 has no land and costs least; empire 1 itself costs less than
    // the strong empire 2, which must still be the target.
    block(1, 1, 1, 2, 1);
    block(10, 12, 1, 15, 2);
    recountAggregates(s);
    s.livingEmpires = 2;
    s.emp(3).population = 0;
    p.hostilityTrust = 2;
    const auto before = game.random.drawCount();
    assessEmpires(game, p, t);
    EXPECT_EQ(t.target, 2);
    EXPECT_LT(t.attackCost[3], t.attackCost[1]);
    EXPECT_LT(t.attackCost[1], t.attackCost[2]);
    EXPECT_EQ(t.bestCost, t.attackCost[2]);
    // Three cost draws; then one proposal draw, for empire 2 only (empire 3
    // costs less than 0, empire 1 is allied with itself).
    EXPECT_EQ(game.random.drawCount() - before, 4u);
}

TEST_F(Assessment, OverseasTargetCostsMore) {
    block(1, 1, 1, 3, 1);
    block(3, 3, 1, 3, 2);
    recountAggregates(s);
    p.overseasPenalty = 1.5f;
    p.attackCostSpread = 0;
    struct Case {
        int ships, soldiers;
        double factor;
    } cases[] = {{0, 10, 10 / double(0.001f) * 2.5}, {20, 10, 2.5}, {10, 10, 2.5}};
    for (const Case& c : cases) {
        s.emp(1).ships = static_cast<std::int16_t>(c.ships);
        s.emp(1).soldiers = c.soldiers;
        s.border[1][2] = s.border[2][1] = 3;
        AiTurn land;
        assessEmpires(game, p, land);
        s.border[1][2] = s.border[2][1] = 0;
        AiTurn sea;
        assessEmpires(game, p, sea);
        const double expected = (land.attackCost[2] + 1.0) * c.factor;
        EXPECT_NEAR(sea.attackCost[2] + 1.0, expected, expected * 1e-6) << c.ships;
    }
}

TEST_F(Assessment, CoalitionAgainstTheDominantEmpire) {
    block(1, 1, 1, 2, 1);
    block(3, 3, 1, 2, 2);
    block(6, 12, 1, 15, 3);
    setRelation(1, 3, tradeRelation);  // so the dominant empire becomes the target
    recountAggregates(s);
    p.dominanceOverOwn = 2;
    p.dominanceOverAverage = 1.5f;
    p.attackCostScale = 5000;  // nothing is attractive by cost alone
    for (float hostilityTrust : {2.0f, 0.0f}) {
        p.hostilityTrust = hostilityTrust;
        AiTurn turn;
        assessEmpires(game, p, turn);
        EXPECT_EQ(turn.coalition, 1);
        EXPECT_EQ(turn.strongestEmpire, 3);
        EXPECT_EQ(turn.target, 3);
        EXPECT_EQ(attitude(1, 1), 1);
        EXPECT_EQ(attitude(1, 2), 1);
        // Neutral toward the strongest, unless hostility already turned against it.
        EXPECT_EQ(attitude(1, 3), hostilityTrust > 1 ? 0 : -1) << hostilityTrust;
    }
}

TEST_F(Assessment, NoTargetWhenNothingIsCheapAndNobodyDominates) {
    block(1, 1, 1, 3, 1);
    block(3, 3, 1, 3, 2);
    block(5, 5, 1, 3, 3);
    recountAggregates(s);
    s.attitude[1][2] = -1;  // left from earlier: the assessment starts afresh
    p.attackCostScale = 5000;
    p.dominanceOverOwn = 100;
    p.hostilityTrust = 0;
    assessEmpires(game, p, t);
    EXPECT_EQ(t.target, 0);
    EXPECT_EQ(t.bestCost, 999);
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(attitude(1, e), 1) << e;
}

TEST_F(Assessment, SeaThreatCountsTheOwnRowToo) {
    s.emp(1).soldiers = 40;
    s.emp(1).landCount = 4;
    s.emp(1).navalShare = 0.5f;
    s.emp(2).landCount = 4;
    s.emp(3).landCount = 2;
    p.threatWeight = {0, 1, 0.5f, 0.5f, 0.5f, 3};
    assessSeaThreat(s, p, t);
    EXPECT_EQ(t.seaThreat, 40.0f * 4 * 3 * 0.5f / 16);
    setRelation(1, 3, war);
    s.emp(3).landCount = 20;
    assessSeaThreat(s, p, t);
    EXPECT_EQ(t.seaThreat, 40.0f * 20 * 1 * 0.5f / 16);
}

}  // namespace
