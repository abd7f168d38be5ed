// Computer spending: selling in deep debt, the military budget, and the rest
// of the treasury on development or learning.
#include "ai/ai.h"
#include "ai/ai_detail.h"

#include "console/numbers.h"
#include "resolution/economy.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

using aidetail::ix;
using aidetail::overLevel;
using aidetail::quotient;

namespace {

constexpr double kCountLimit = std::numeric_limits<std::int16_t>::max();

// How many of a wanted purchase a 16-bit count can still take: a purchase never
// takes a count past 32767 (and pays only for what it adds), and a negative
// wish buys nothing.
double addable(double wanted, std::int16_t count) {
    if (!(wanted > 0)) return 0;
    const double room = kCountLimit - count;
    return wanted > room ? (room > 0 ? room : 0) : wanted;
}

// Adds up to `wanted` units to `count`; returns how many were added.
double buy(std::int16_t& count, double wanted) {
    const double n = addable(wanted, count);
    count = toInt16(double(count) + n);
    return n;
}

void pay(std::int32_t& gold, double amount) { gold = toInt32(double(gold) - amount); }

// Ships may be bought while the fleet is small against the army, or the
// empire's share of all ships is below an even share.
bool fleetWanted(const GameState& s, const AiProfile& p, const Empire& me) {
    return me.navalShare < double(0.6f) &&
           (me.ships < (1 - double(p.navalReluctance)) * 10 * me.soldiers ||
            me.navalShare < quotient(1, s.livingEmpires));
}

// U: universities per head raise what research brings.
float researchMultiplier(const Empire& me) {
    return float(me.universityCount / (double(me.population) + double(0.001f)) * 50 + 1);
}

}  // namespace

std::int32_t researchCap(const GameState& s, int empire, int field) {
    const double level = s.emp(empire).science[ix(field)];
    return toInt32(std::floor(level * level * level * 1000));
}

void spendGold(Game& game, const AiProfile& p, AiTurn& t) {
    GameState& s = game.state;
    Empire& me = s.emp(s.currentEmpire);
    if (me.gold < -double(me.population) / 3) sellInDebt(game, t);
    if (me.gold > 0) {
        const double share = t.enemyValue > 0 ? p.warBudgetShare : p.peaceBudgetShare;
        t.budget = toInt32(std::floor(double(me.gold) * share));
        spendMilitaryBudget(game, p, t);
    }
    if (me.gold > 0) {
        const float r1 = game.randomUnit();
        if (r1 < p.developmentChance) {
            developLand(game, p, t);
        } else {
            // Low morale calls for churches rather than learning.
            const float r2 = game.randomUnit();
            if (me.morale < r2) {
                developLand(game, p, t);
            } else {
                investInLearning(game, p, t);
            }
        }
    }
}

void sellInDebt(Game& game, AiTurn& t) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    Empire& me = s.emp(cur);
    const PriceTable& price = s.price;
    for (int e = 1; e <= s.empireCount; ++e) s.attitude[ix(cur)][ix(e)] = 1;
    me.gold = toInt32(double(me.gold) + me.ships * double(price.shipResale));
    me.ships = 0;
    if (me.gold >= 0) return;
    // One pass over the land, whatever the gold becomes on the way.
    CellList scratch;
    for (const CellList::At& at : aidetail::ownCells(s, t, scratch)) {
        const int r = at.row;
        const int c = at.column;
        Territory& cell = s.cell(r, c);
        // Forts go where nothing but the unmoved garrison entered the need.
        // The stored single is compared with the product in double.
        if (double(t.need(r, c)) == -cell.army * defenceMultiplier(s, r, c)) {
            me.gold = toInt32(double(me.gold) + cell.forts * double(price.fortResale));
            cell.forts = 0;
        }
        if (cell.army > 1) {
            float n = float(std::floor(cell.army / 10.0));
            if (t.enemyValue == 0) n = n * 3;
            if (n == 0) n = 1;
            cell.army = toInt16(double(cell.army) - n);
            me.gold = toInt32(double(me.gold) + double(price.armyResale) * n);
        }
        if (cell.universities > 0 && (cell.originalOwner != cur || game.randomUnit() < double(0.5f))) {
            cell.universities = toInt16(cell.universities - 1);
            me.gold = toInt32(double(me.gold) + double(price.universityResale));
        }
    }
}

void spendMilitaryBudget(Game& game, const AiProfile& p, AiTurn& t) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    Empire& me = s.emp(cur);
    const PriceTable& price = s.price;
    // Never buy into a treasury that already loses gold every turn.
    if (computeTreasuryFlow(s, cur).total < 0) return;

    const double sail = me.science[sailing];
    const double mil = me.science[military];
    const float u = researchMultiplier(me);
    const double horizon = p.upkeepHorizon;
    // Research of one field: at most what counts this turn, at most the budget.
    auto research = [&](int field) {
        float n = float(researchCap(s, cur, field));
        if (t.budget < n) n = float(t.budget);
        if (n < 0) n = 0;
        s.investment[ix(field)] = toInt32(n);
        pay(me.gold, n);
    };

    const float r = game.randomUnit();
    if (r > p.navalReluctance && fleetWanted(s, p, me) && t.warNeighbours == 0) {
        const float shipValue =
            float(quotient(sail * mil, horizon * double(price.shipUpkeep) + double(price.shipPrice)) * 10000);
        const float sailingValue = float(overLevel(double(u) * me.ships * mil, sail * sail * sail));
        const float militaryValue = float(overLevel(double(u) * me.ships * sail, mil * mil * mil));
        if (shipValue > sailingValue && shipValue > militaryValue) {
            const float n = float(std::floor(t.budget / double(price.shipPrice)));
            const double added = buy(me.ships, n);
            pay(me.gold, added * double(price.shipPrice));
        } else if (sailingValue > shipValue && sailingValue > militaryValue) {
            research(sailing);
        } else {
            research(military);
        }
        return;
    }

    // Land forces: forts, armies, or military research, by what each buys.
    const float fortValue =
        float(quotient(3000, horizon * double(price.fortUpkeep) + double(price.fortPrice)) * me.soldiers * mil);
    const float armyValue = float(quotient((me.fortCount * 3000.0 + 10000) * mil,
                                           horizon * double(price.armyUpkeep) + double(price.armyPrice)));
    const float researchValue =
        float(overLevel(double(u) * (me.fortCount * double(0.3f) + 1) * me.soldiers, mil * mil * mil));
    if (researchValue > fortValue && researchValue > armyValue) {
        research(military);
        return;
    }

    const double fortCost = horizon * double(price.fortUpkeep) + double(price.fortPrice);
    const double armyCost = horizon * double(price.armyUpkeep) + double(price.armyPrice);
    CellList scratch;
    const CellList& own = aidetail::ownCells(s, t, scratch);
    for (const CellList::At& site : own) {
        Territory& cell = s.cell(site.row, site.column);
        // What a fort and an army would each bring, weighed only on the cells
        // that could take a fort.
        if (!(t.need(site.row, site.column) > 0) || t.budget < price.fortPrice) continue;
        const float a = float(quotient(cell.army, fortCost) * 3000);
        const float b = float(quotient(cell.forts * 3000.0 + 10000, armyCost));
        if (a > b) {
            const double added = buy(cell.forts, 1);
            pay(me.gold, added * double(price.fortPrice));
            pay(t.budget, added * double(price.fortPrice));
        }
    }

    // Units for a territory: all the budget buys, or the largest need.
    auto unitsFor = [&]() {
        const double affordable = t.budget / double(price.armyPrice);
        return t.neediestValue > affordable ? float(std::floor(affordable))
                                            : float(std::floor(double(t.neediestValue)));
    };
    auto raise = [&](Territory& cell, float n) {
        const double added = buy(cell.army, n);
        pay(me.gold, added * double(price.armyPrice));
        pay(t.budget, added * double(price.armyPrice));
    };
    if (t.neediestValue > 0 && t.budget >= price.armyPrice) {
        float n = unitsFor();
        const double free = double(me.population) - me.soldiers;
        if (free < n) n = float(free);
        raise(s.cell(t.neediestSite.row, t.neediestSite.column), n);
    }
    for (const CellList::At& site : own) {
        if (t.need(site.row, site.column) > 0 && t.budget >= price.armyPrice)
            raise(s.cell(site.row, site.column), unitsFor());
    }
    for (const CellList::At& site : own) {
        if (t.budget >= price.armyPrice) {
            const float n = float(std::floor(quotient(t.budget, double(price.armyPrice) * me.landCount)) + 1);
            raise(s.cell(site.row, site.column), n);
        }
    }
}

void developLand(Game& game, const AiProfile& p, AiTurn& t) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    Empire& me = s.emp(cur);
    const PriceTable& price = s.price;
    std::int32_t churchBudget = toInt32(double(me.gold) * p.churchShare);
    std::int32_t millBudget = toInt32(double(me.gold) * p.millShare);
    const std::int32_t shipBudget = toInt32(double(me.gold) * p.shipShare);
    CellList scratch;
    const CellList& own = aidetail::ownCells(s, t, scratch);
    // A church draw whose value cannot buy anything (no chance, or the
    // budget spent) is passed over, together with the next ones of its kind,
    // just before the next draw that counts.
    std::uint64_t passed = 0;
    int pass = 0;
    // Whether a mill may still be bought: mills only grow and the budget only
    // shrinks, so after a pass that left no room on the land it may build on
    // (or no budget) the passes that follow look only for churches.
    bool mills = true;
    do {
        bool room = false;
        for (const CellList::At& site : own) {
            const int r = site.row;
            const int c = site.column;
            Territory& cell = s.cell(r, c);
            const bool original = cell.originalOwner == cur;
            // While the home land still has room for mills, only home land
            // gets them.
            if (mills && ((t.millsComplete == 0 && original) || t.millsComplete == 1)) {
                const float resources = aidetail::terrainOf(s, r, c).resources;
                if (cell.mills < resources && millBudget >= price.millPrice) {
                    const double added = buy(cell.mills, 1);
                    pay(millBudget, added * double(price.millPrice));
                    pay(me.gold, added * double(price.millPrice));
                }
                room = room || cell.mills < resources;
            }
            if (churchBudget < price.churchPrice) {
                ++passed;
                continue;
            }
            float chance;
            if (original) {
                chance = float((1 - double(cell.morale)) * 2);
            } else {
                float x = float(double(me.trust) / 2 + double(0.5f));
                if (me.gold < 0) x = float(x + quotient(me.gold, double(me.population) * 10));
                x = float(x - double(0.1f));
                if (x < 0) x = 0;
                chance = double(cell.morale) + double(0.005f) < x ? 1.0f : 0.0f;
            }
            if (!(chance > 0)) {
                ++passed;
                continue;
            }
            game.random.discard(passed);
            passed = 0;
            const float d = game.randomUnit();
            if (d < chance) {
                const double added = buy(cell.churches, 1);
                pay(churchBudget, added * double(price.churchPrice));
                pay(me.gold, added * double(price.churchPrice));
            }
        }
        mills = room && millBudget >= price.millPrice;
        ++pass;
        // A budget exactly at a price still buys in a pass but calls for no
        // further pass.
    } while ((millBudget > price.millPrice || churchBudget > price.churchPrice) && pass < 5);
    game.random.discard(passed);

    // (The flow is worked out only when a fleet is wanted: nothing else of
    // the turn reads it before the treasury is settled.)
    if (fleetWanted(s, p, me) && computeTreasuryFlow(s, cur).total > 0) {
        const float n = float(std::floor(shipBudget / double(price.shipPrice)));
        const double added = buy(me.ships, n);
        pay(me.gold, added * double(price.shipPrice));
    }
}

void investInLearning(Game& game, const AiProfile& p, AiTurn& t) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    Empire& me = s.emp(cur);
    const PriceTable& price = s.price;
    const float r = game.randomUnit();
    if (r < p.universityChance) {
        if (!t.universitySite.none()) {
            Territory& site = s.cell(t.universitySite.row, t.universitySite.column);
            const float n = float(std::floor(me.gold / double(price.universityPrice)));
            const double added = buy(site.universities, n);
            pay(me.gold, added * double(price.universityPrice));
        }
        return;
    }
    for (int f = 1; f <= kScienceFields; ++f) {
        const std::int32_t need = toInt32(double(researchCap(s, cur, f)) - s.investment[ix(f)]);
        std::int32_t offer = toInt32(std::floor(double(me.gold) * p.researchShare[ix(f)]));
        // Medicine is no use while people lack work.
        if (me.unemployed > 6 && f == medicine) offer = 0;
        // An investment already above the cap (nothing missing, need < 0) is
        // taken back to the cap and the excess returned.
        const std::int32_t amount = offer > need ? need : offer;
        s.investment[ix(f)] = toInt32(double(s.investment[ix(f)]) + amount);
        pay(me.gold, amount);
    }
}
