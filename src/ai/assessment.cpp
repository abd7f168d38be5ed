// The computer turn and its first half: taxes, the worth of every empire's
// land, the balance of power, whom to attack and how to treat everybody.
#include "ai/ai.h"
#include "ai/ai_detail.h"

#include "resolution/economy.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <tuple>

using aidetail::ix;
using aidetail::quotient;
using aidetail::relation;

void playComputerTurn(Game& game, int recountedFor) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    if (s.humanPlayers > 0) {
        game.console.printText(s.emp(cur).name, End::Stay);
        game.console.printText("'s turn...", End::NextLine);
    }
    // Read afresh every turn: a profile edited during play takes effect at the
    // empire's next turn.
    const AiProfile profile = loadAiProfile(game, s.emp(cur).controller);
    if (recountedFor == 0 || !recountStillHolds(s, recountedFor)) recountAggregates(s);
    assignProfessions(s);
    // The map is as that recount (or the one it stands for) read it.
    searchTaxRate(s, profile, true);

    AiTurn turn;
    assessEmpires(game, profile, turn);
    assessSeaThreat(s, profile, turn);
    buildNeedMap(game, profile, turn);
    moveArmies(s, turn);
    embarkAndLand(game, turn);
    spendGold(game, profile, turn);
}

float taxMoraleFloor(const Empire& e, const AiProfile& p) {
    return float(double(p.moraleFloorFactor) * (1 - double(e.unemployed) / (double(e.population) + double(0.001f))));
}

void searchTaxRate(GameState& s, const AiProfile& p, bool afterRecount) {
    const int cur = s.currentEmpire;
    Empire& e = s.emp(cur);
    const float floor = taxMoraleFloor(e, p);
    // The rule: the highest of the rates 1 % .. 25 % whose morale stays above
    // the floor, with no gap stopping the search. Tried from the top, the
    // first rate that passes is that highest one whatever the morale does in
    // between, and the trials draw nothing and change nothing (so which rates
    // are tried makes no difference to the state). A trial needs only this
    // empire's morale, from what of it the tax does not touch, worked out once.
    // Every morale as it stands first; then the trials, from what the
    // count found of this empire's cells; then, if the rate changes, this
    // empire's cells again (nothing else changed in between).
    if (afterRecount)
        computeMoraleAfterRecount(s);
    else
        computeMorale(s);
    const MoraleAtTaxRates morale = MoraleAtTaxRates::ofCounted(s, cur);
    auto passes = [&](int g) { return morale.at(float(g / 100.0)) > floor; };
    // Rates move little from one turn to the next: the search starts at the
    // rate the empire has (whole percents only).
    int first = 25;
    const double last = double(e.taxRate) * 100;
    if (last >= 1 && last <= 25) first = static_cast<int>(std::lround(last));
    const bool firstPasses = passes(first);
    int found = 0;
    if (morale.fallsWithTax()) {
        // Morale that cannot rise with the tax passes at every rate below
        // one that passes. The highest passing rate lies between the
        // highest known to pass (0: none) and the lowest known to fail
        // (26: none): next to the first rate first, then by halving.
        int passing = firstPasses ? first : 0;
        int failing = firstPasses ? 26 : first;
        bool next = true;
        while (failing - passing > 1) {
            const int g = next ? (firstPasses ? passing + 1 : failing - 1) : (passing + failing) / 2;
            next = false;
            (passes(g) ? passing : failing) = g;
        }
        found = passing;
    } else {
        // Otherwise from the top, as the rule reads (the first rate's trial
        // is not made twice).
        for (int g = 25; g >= 1; --g)
            if (g == first ? firstPasses : passes(g)) {
                found = g;
                break;
            }
    }
    float best = found == 0 ? 0.0f : float(found / 100.0);
    if (best < p.minimumTaxRate) best = p.minimumTaxRate;
    if (std::bit_cast<std::uint32_t>(best) != std::bit_cast<std::uint32_t>(e.taxRate)) {
        e.taxRate = best;
        computeMoraleAfterTaxChange(s, cur);
    }
}

void assessEmpires(Game& game, const AiProfile& p, AiTurn& t) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    const int n = s.empireCount;

    // Land values.
    for (int e = 1; e <= n; ++e) {
        t.landValue[ix(e)] = 0;
        t.lostValue[ix(e)] = 0;
        s.attitude[ix(cur)][ix(e)] = 0;
    }
    t.homeValue = 0;
    // A cell's worth depends on its terrain only: worked out once per terrain.
    std::array<float, std::tuple_size_v<decltype(s.terrain)>> terrainValue{};
    for (std::size_t k = 0; k < terrainValue.size(); ++k) {
        const TerrainType& ter = s.terrain[k];
        terrainValue[k] = float(double(ter.food) * double(p.foodWeight) +
                                double(ter.resources) * double(p.resourceWeight));
    }
    // Sums of singles, each rounded to a single: a sum of two singles
    // worked out in double and rounded to a single is their sum in single
    // arithmetic (double holds more than twice a single's digits), so the
    // sums are made in singles, and the home value in a register.
    float homeValue = 0;
    EmpireTable<float> landValue = t.landValue, lostValue = t.lostValue;  // (kept apart from the state)
    for (int r = 1; r <= kMapSize; ++r) {
        const Territory* row = &s.cell(r, 0);
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& cell = row[c];
            const int o = cell.owner;
            const float v = terrainValue[ix(cell.terrain)];
            landValue[ix(o)] += v;
            if (cell.originalOwner == cur) {
                homeValue += v;
                if (o != cur) lostValue[ix(o)] += v;
            }
        }
    }
    t.landValue = landValue;
    t.lostValue = lostValue;
    t.homeValue = homeValue;

    // Balance of power. The sums other than i's own balance and its judgement
    // by third parties do not depend on i: summed once, in the same order,
    // they hold what every candidate's pass would have left in them (no
    // candidate, no pass: they stay as they were).
    t.strongestValue = 0;
    t.strongestEmpire = 0;
    float total = 0;
    float ownBalance = 0;
    if (n >= 1) {
        t.enemyValue = 0;
        t.tradeBlocValue = t.landValue[ix(cur)];
        t.friendBlocValue = t.landValue[ix(cur)];
        t.allianceBlocValue = 0;
        for (int j = 1; j <= n; ++j) {
            const double lv = t.landValue[ix(j)];
            const int rcj = relation(s, cur, j);
            if (rcj == alliance) ownBalance = float(ownBalance + lv);
            if (rcj == war) ownBalance = float(ownBalance - lv);
            total = float(total + lv);
            switch (rcj) {
                case war: t.enemyValue = float(t.enemyValue + lv); break;
                case tradeRelation: t.tradeBlocValue = float(t.tradeBlocValue + lv); break;
                case friendship: t.friendBlocValue = float(t.friendBlocValue + lv); break;
                case alliance: t.allianceBlocValue = float(t.allianceBlocValue + lv); break;
                default: break;
            }
        }
    }
    unsigned offScale = 0;
    for (int a = 1; a <= n; ++a) {
        const auto& row = s.relation[ix(a)];
        for (int b = 1; b <= n; ++b) offScale |= unsigned(unsigned(row[ix(b)] - war) > unsigned(alliance - war));
    }
    const bool onScale = offScale == 0;
    // cur's side of each third party's term.
    EmpireTable<int> fromCur{};
    for (int j = 1; j <= n; ++j) fromCur[ix(j)] = relation(s, cur, j) - 3;
    for (int i = 1; i <= n; ++i) {
        if (t.landValue[ix(i)] > t.strongestValue) {
            t.strongestValue = t.landValue[ix(i)];
            t.strongestEmpire = static_cast<std::int16_t>(i);
        }
        // Each term of the judgement by third parties is a half of a whole
        // number: while the levels are those of the scale (1..5), a term is
        // 1 .. 5 and every partial sum is a single exactly, so the sum is
        // counted in halves, in whole numbers. Levels off the scale sum as
        // the rule reads.
        // (Every party summed, then cur and i taken out again: whole
        // numbers, in any order; counted modulo 2^32, which gives the sum
        // itself while the levels are on their scale, and is not used else.)
        auto term = [&](int j) { return unsigned(fromCur[ix(j)]) * unsigned(relation(s, j, i) - 3) + 6u; };
        unsigned halves = 0;
        float balance = 0;
        for (int j = 1; j <= n; ++j) {
            const double lv = t.landValue[ix(j)];
            halves += term(j);
            const int rij = relation(s, i, j);
            if (rij == alliance) balance = float(balance + lv);
            if (rij == war) balance = float(balance - lv);
        }
        halves -= term(cur);
        if (i != cur) halves -= term(i);
        float indirect = float(int(halves) / 2.0);
        if (!onScale) {
            indirect = 0;
            for (int j = 1; j <= n; ++j) {
                if (j == cur || j == i) continue;
                const int product = (relation(s, cur, j) - 3) * (relation(s, j, i) - 3);
                indirect = float(double(indirect) + product / 2.0 + 3);
            }
        }
        // With fewer than three empires alive there is no third party to judge
        // by (and with two empires no division is made at all).
        if (s.livingEmpires < 3) {
            t.indirectRelation[ix(i)] = 2;
        } else {
            t.indirectRelation[ix(i)] = float(quotient(indirect, n - 2));
        }
        double lost = quotient(t.lostValue[ix(i)], t.homeValue);
        if (relation(s, cur, i) == friendship) lost = -lost;
        t.lostShare[ix(i)] = float(lost);
        t.blocRatio[ix(i)] = float(quotient(double(t.landValue[ix(i)]) + balance,
                                            double(t.landValue[ix(cur)]) + ownBalance));
    }
    t.averageValue = float(quotient(total, n));

    // Attack costs and the target. One draw per candidate, whether or not it
    // can be chosen, so the sequence never depends on who is alive.
    t.target = 0;
    t.bestCost = 999;
    const Empire& me = s.emp(cur);
    for (int i = 1; i <= n; ++i) {
        const Empire& other = s.emp(i);
        float cost = float(double(t.blocRatio[ix(i)]) *
                           (1 - double(t.lostShare[ix(i)]) * double(p.lostLandWeight)) *
                           (1 + (double(t.indirectRelation[ix(i)]) - relation(s, cur, i)) *
                                    double(p.indirectRelationWeight) / 10) *
                           (1 - (1 - double(other.trust)) * double(p.distrustWeight)));
        if (cost < 0) cost = 0;
        if (s.border[ix(cur)][ix(i)] == 0) {
            // Overseas: the armies must be carried, and few ships make it dearer.
            if (me.ships < me.soldiers)
                cost = float(double(cost) * me.soldiers / (me.ships + double(0.001f)));
            cost = float(double(cost) * (double(p.overseasPenalty) + 1));
        }
        const double spread = p.attackCostSpread;
        cost = float(double(cost) * (double(p.attackCostScale) + 1) *
                         ((1 - spread) + double(game.randomUnit()) * spread * 2) -
                     1);
        t.attackCost[ix(i)] = cost;
        if (cost < t.bestCost && i != cur && other.landCount > 0) {
            t.bestCost = cost;
            t.target = static_cast<std::int16_t>(i);
        }
    }

    // Dominance: one empire far ahead of the rest unites the others against it.
    t.coalition = 0;
    if (t.strongestValue > double(t.landValue[ix(cur)]) * p.dominanceOverOwn &&
        t.strongestValue > double(t.averageValue) * p.dominanceOverAverage) {
        t.coalition = 1;
        if (relation(s, cur, t.strongestEmpire) > 2 || t.strongestValue / 2.0 < t.allianceBlocValue)
            t.target = t.strongestEmpire;
    }

    // Hostility.
    auto& att = s.attitude[ix(cur)];
    if (me.trust > p.hostilityTrust && t.target != 0) att[ix(t.target)] = -1;

    // Attitudes.
    for (int i = 1; i <= n; ++i) {
        if (t.bestCost > 0 || me.gold < 0 || t.enemyValue > t.allianceBlocValue) {
            if (t.coalition == 0 || i != t.target) att[ix(i)] = 1;
        }
        if (t.coalition == 1 && i != t.strongestEmpire) att[ix(i)] = 1;
        const int level = relation(s, cur, i);
        if (level >= 2 && level <= 4 && att[ix(i)] > -1 && t.attackCost[ix(i)] > 0) {
            const float r = game.randomUnit();
            double rate = p.tradeProposalRate;
            double bloc = t.tradeBlocValue;
            if (level == tradeRelation) {
                rate = p.friendshipProposalRate;
                bloc = t.friendBlocValue;
            } else if (level == friendship) {
                rate = p.allianceProposalRate;
                bloc = t.allianceBlocValue;
            }
            const double willing =
                quotient((1 - (1 - double(s.emp(i).trust)) * double(p.distrustWeight)) *
                             (double(p.attackCostScale) + 1),
                         double(t.landValue[ix(cur)]) * bloc) *
                rate * double(t.averageValue) * double(t.averageValue);
            if (willing > r) att[ix(i)] = 1;
        }
        if (t.coalition == 1 && i == t.strongestEmpire && att[ix(i)] > -1) att[ix(i)] = 0;
    }
}

void assessSeaThreat(const GameState& s, const AiProfile& p, AiTurn& t) {
    const int cur = s.currentEmpire;
    const Empire& me = s.emp(cur);
    const double land = me.landCount;
    t.seaThreat = 0;
    for (int i = 1; i <= s.empireCount; ++i) {
        const float x = float(quotient(double(me.soldiers) * s.emp(i).landCount *
                                           aidetail::threatWeight(p, relation(s, cur, i)) *
                                           (1 - double(me.navalShare)),
                                       land * land));
        if (x > t.seaThreat) t.seaThreat = x;
    }
}
