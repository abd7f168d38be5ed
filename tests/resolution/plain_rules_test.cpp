// The derived figures (counts, borders, food, soldiers, morale, front
// distances) against the plain rules written cell by cell, one rounding or
// saturating step per cell in map order, on maps filled with extreme values:
// counts at the 16-bit limits, negative counts a file could hold, fractional,
// huge and negative food, huge garrisons, debts, odd relations. The game
// takes shortcuts that must give the same numbers to the last bit.
#include "flow/flow.h"
#include "resolution/economy.h"
#include "support/state_builder.h"

#include "console/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace {

// --- The plain rules ----------------------------------------------------------

double quotient(double a, double b) { return b == 0 ? 0.0 : a / b; }

// The sum is formed in double and brought back to the field's own width by toInt16, so a step past
// the limit cannot wrap round. Because the conversion runs at every call, the order of the calls
// can change the result, which is what the plain rules depend on.
void addSaturating(std::int16_t& field, double x) { field = toInt16(double(field) + x); }
void addSaturating(std::int32_t& field, double x) { field = toInt32(double(field) + x); }

// Works every count out anew from the map, so nothing kept from an earlier call comes into it. The
// morale rules read the land counts and food capacities it leaves, so it must run before them.
void plainRecount(GameState& s) {
    const int n = s.empireCount;
    int seaCells = 0;
    double totalShips = 0;
    // Starts at 0 because sea cells are owned by 0 and pass through the same sums as land. Without
    // clearing record 0 and its border row, the sea's figures would grow with each recount.
    for (int i = 0; i <= n; ++i) {
        Empire& e = s.emp(i);
        e.landCount = e.fortCount = e.churchCount = e.universityCount = e.millCount = 0;
        e.foodCapacity = e.soldiers = 0;
        e.navalShare = 0;
        for (int j = 0; j <= n; ++j) s.border[i][j] = 0;
        // Taken before the loop further down strikes the ships of landless empires. Those ships
        // therefore still weigh in this count's naval shares and are missing from the total only
        // at the next count.
        totalShips += e.ships;
    }
    Empire& mover = s.emp(s.currentEmpire);
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            Empire& e = s.emp(t.owner);
            if (t.owner == 0) ++seaCells;
            addSaturating(e.landCount, 1);
            addSaturating(e.fortCount, t.forts);
            addSaturating(e.churchCount, t.churches);
            addSaturating(e.universityCount, t.universities);
            addSaturating(e.millCount, t.mills);
            // Each cell's food is added and at once turned back into a whole number. With
            // fractional foods this can differ from adding them all and converting once at the
            // end.
            e.foodCapacity = toInt32(double(e.foodCapacity) + double(s.terrain[std::size_t(t.terrain)].food));
            addSaturating(e.soldiers, t.army);
            // Incoming troops belong to the empire whose turn it is, whoever owns the cell they
            // stand on. The owner gets only the garrison.
            addSaturating(mover.soldiers, t.incomingTroops);
            // Each cell counts its neighbours from its own side, cells of the same owner included.
            // Two adjoining cells of empire 1 add 2 to border[1][1], while a cell of 1 beside the
            // sea adds 1 to border[1][0] and 1 to border[0][1].
            auto& row = s.border[std::size_t(t.owner)];
            if (r > 1) addSaturating(row[std::size_t(s.cell(r - 1, c).owner)], 1);
            if (r < kMapSize) addSaturating(row[std::size_t(s.cell(r + 1, c).owner)], 1);
            if (c > 1) addSaturating(row[std::size_t(s.cell(r, c - 1).owner)], 1);
            if (c < kMapSize) addSaturating(row[std::size_t(s.cell(r, c + 1).owner)], 1);
        }
    }
    // The share is worked out before a landless empire's ships are set to 0, so that empire still
    // has its share this time. With 12 and 9 ships the shares are 12/21 and 9/21; without any sea
    // cells or ships they are 0.
    for (int i = 1; i <= n; ++i) {
        Empire& e = s.emp(i);
        e.navalShare = (seaCells != 0 && totalShips != 0) ? toSingle(double(e.ships) / totalShips) : 0.0f;
        addSaturating(e.soldiers, double(e.troopsAtSea) + double(e.troopsEmbarked));
        if (e.landCount == 0) e.ships = 0;
    }
    // Relations of 2 or less bring no trade. A partner with a common border counts with all its
    // land, any other only in proportion to this empire's naval share: 8 cells at a share of 0.25
    // add 2. The loop does not leave out the empire itself, so its own land counts by the same
    // test. Each addition is rounded to single, which makes the order of partners part of the
    // rule.
    for (int i = 1; i <= n; ++i) {
        Empire& e = s.emp(i);
        e.tradeArea = 0;
        for (int o = 1; o <= n; ++o) {
            if (s.relation[i][o] <= 2) continue;
            if (s.border[i][o] > 0)
                e.tradeArea = toSingle(double(e.tradeArea) + s.emp(o).landCount);
            else
                e.tradeArea = toSingle(double(e.tradeArea) + double(s.emp(o).landCount) * double(e.navalShare));
        }
    }
}

// Sets the morale of one cell and adds it to its owner's morale, which serves as a running sum
// until plainAverage divides it. The caller must have cleared that sum and passes land cells only.
void plainCellMorale(GameState& s, Territory& t) {
    Empire& e = s.emp(t.owner);
    const double population = e.population;
    // The cell's inhabitants are the empire's population shared out by food, rounded down. With a
    // population of 30000, food 10 and capacity 100, this is 300000 / 100.001, so 2999 and not
    // 3000. The small constant is a single widened to double, and writing it as a plain double
    // would change the last bits.
    const double food = s.terrain[std::size_t(t.terrain)].food;
    const std::int32_t localPopulation =
        floorToInt32(quotient(population * food, double(e.foodCapacity) + double(0.001f)));
    // One church for every 20 inhabitants gives the full factor of 1, and more churches add
    // nothing. Only the top is capped here: a negative church count gives a negative factor.
    float churchFactor = toSingle(quotient(double(t.churches) * 20, double(localPopulation) + double(0.001f)));
    if (churchFactor > 1) churchFactor = 1;
    const double unemployedShare = quotient(double(e.unemployed), population + double(0.001f));
    // Four factors multiplied in double and rounded once. A tax of 0.3, a tenth unemployed, a
    // church factor of 0.5 and a trust of 0.8 give 0.4 * 0.9 * 1.5 * 0.9 = 0.486. A tax above one
    // half makes the first factor negative.
    float m = toSingle((1 - double(e.taxRate) * 2) * (1 - unemployedShare) * (1 + double(churchFactor)) *
                       (double(e.trust) / 2 + 0.5));
    // Debt lowers morale by the gold owed per ten inhabitants: 3000 owed by 1000 people costs
    // about 0.3. Gold in hand has no effect.
    if (e.gold < 0) m = toSingle(double(m) + quotient(double(e.gold), population * 10 + double(0.01f)));
    // The cap comes before the deduction for occupied land, so such a cell reaches 0.9 at best. A
    // raw 1.4 becomes 1 and then 0.9; with the deduction first it would stay at 1. The floor of 0
    // comes last so that the deduction cannot leave a negative morale.
    if (m > 1) m = 1;
    if (t.originalOwner != t.owner) m = toSingle(double(m) - double(0.1f));
    if (m < 0) m = 0;
    t.morale = m;
    // Rounded to single at every cell, so the sum depends on visiting the cells in map order.
    e.morale = toSingle(double(e.morale) + double(m));
}

// An empire without land gets a morale of 1, which also avoids a division by zero.
void plainAverage(Empire& e) { e.morale = e.landCount == 0 ? 1.0f : toSingle(double(e.morale) / e.landCount); }

// All sums are cleared before the one pass over the map and divided after it, as the cells of
// different empires come mixed. Sea cells are skipped and keep whatever morale they had.
void plainMorale(GameState& s) {
    for (int i = 1; i <= s.empireCount; ++i) s.emp(i).morale = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            if (s.cell(r, c).owner != 0) plainCellMorale(s, s.cell(r, c));
    for (int i = 1; i <= s.empireCount; ++i) plainAverage(s.emp(i));
}

// Visits the empire's cells in the same order as plainMorale, so its single-precision sum goes
// through the same roundings. Other empires and their cells stay as they are.
void plainEmpireMorale(GameState& s, int e) {
    s.emp(e).morale = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            if (s.cell(r, c).owner == e) plainCellMorale(s, s.cell(r, c));
    plainAverage(s.emp(e));
}

// Seeds from the neighbours, then nine sweeps in place in map order.
void plainFrontDistance(GameState& s) {
    // Sea cells start at 0 and stay there in this pass. Land starts at 99, drops to 1 beside the
    // sea and to the relation less 1 beside land: 0 next to an empire at relation 1, and 4 next to
    // its own land when the relation with oneself is 5. Only owners and relations are read, so the
    // order of cells does not matter yet.
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const int o = s.cell(r, c).owner;
            int d = o != 0 ? 99 : 0;
            auto seed = [&](int nr, int nc) {
                if (!onMap(nr, nc)) return;
                const int n = s.cell(nr, nc).owner;
                if (n == 0 && d > 1) d = 1;
                if (n != 0 && o != 0) d = std::min(d, s.relation[std::size_t(n)][std::size_t(o)] - 1);
            };
            seed(r - 1, c);
            seed(r + 1, c);
            seed(r, c - 1);
            seed(r, c + 1);
            // A relation of -32768 makes d -32769, which does not fit 16 bits and wraps to 32767
            // in this cast. The shortcut has to give the same.
            s.cell(r, c).frontDistance = static_cast<std::int16_t>(d);
        }
    }
    // Beyond the edge lies a distance of 30000.
    auto at = [&](int r, int c) { return onMap(r, c) ? int(s.cell(r, c).frontDistance) : 30000; };
    // Changed cells are read again within the same sweep, so a small distance can run right and
    // down across the map at once, but up or left only one cell a sweep. The number and direction
    // of the sweeps are therefore part of the result.
    for (int sweep = 1; sweep <= 9; ++sweep) {
        for (int r = 1; r <= kMapSize; ++r) {
            for (int c = 1; c <= kMapSize; ++c) {
                int v = s.cell(r, c).frontDistance;
                // The edge offers 30001, which matters only to a cell holding more than that, such
                // as one that wrapped to 32767.
                v = std::min({v, at(r - 1, c) + 1, at(r + 1, c) + 1, at(r, c - 1) + 1, at(r, c + 1) + 1});
                s.cell(r, c).frontDistance = static_cast<std::int16_t>(v);
            }
        }
    }
}

// Every derived figure, singles by their bits.
std::string derived(const GameState& s) {
    std::ostringstream out;
    // Printing the bit pattern shows a difference in the last place that decimal output could
    // round away, and tells 0 from -0.
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    // Runs to kMaxEmpires and not to the empires in play, so a stray write to an unused slot shows
    // up as well.
    for (int i = 0; i <= kMaxEmpires; ++i) {
        const Empire& e = s.emp(i);
        out << "empire " << i << ": land " << e.landCount << " buildings " << e.fortCount << ' ' << e.churchCount
            << ' ' << e.universityCount << ' ' << e.millCount << " food " << e.foodCapacity << " soldiers "
            << e.soldiers << " ships " << e.ships << " naval " << bits(e.navalShare) << " trade "
            << bits(e.tradeArea) << " morale " << bits(e.morale) << "\nborders";
        for (int j = 0; j <= kMaxEmpires; ++j) out << ' ' << s.border[std::size_t(i)][std::size_t(j)];
        out << '\n';
    }
    for (int r = 1; r <= kMapSize; ++r) {
        out << "row " << r << ':';
        for (int c = 1; c <= kMapSize; ++c)
            out << ' ' << bits(s.cell(r, c).morale) << '/' << s.cell(r, c).frontDistance;
        out << '\n';
    }
    return out.str();
}

// --- The maps -------------------------------------------------------------------

struct Extremes {
    const char* name;
    int empires;
    int buildingLow, buildingHigh;  // forts, churches, universities, mills
    int armyLow, armyHigh;          // garrisons and incoming troops
    float foods[4];                 // the foods of terrains 1..4
    int relationLow, relationHigh;  // between different empires
    std::int32_t populationLow, populationHigh;
    std::int32_t goldLow, goldHigh;
};

// Each row after the first pushes some of the figures out of the usual range. A food of 3e9 is
// more than a 32-bit count can hold, so a single cell reaches the limit; a population of
// 2147483647 is the largest such count; and equal low and high relations fix the value instead of
// drawing it.
const Extremes kCases[] = {
    {"ordinary", 9, 0, 25, 0, 400, {8, 10, 12, 5}, 1, 5, 1000, 40000, -500, 5000},
    {"counts at the 16-bit limit", 4, 32000, 32767, 32000, 32767, {8, 10, 12, 5}, 1, 5, 1000, 40000, 0, 10},
    {"negative counts from a file", 5, -32768, 32767, -32768, 32767, {8, 10, 12, 5}, 1, 5, 1000, 40000, 0, 10},
    {"a few negative counts", 3, -2, 30000, -3, 30000, {8, 10, 12, 5}, 1, 5, 1000, 40000, 0, 10},
    {"fractional food", 6, 0, 30, 0, 300, {1.5f, 0.5f, 2.5f, 0.25f}, 1, 5, 1000, 40000, 0, 10},
    {"negative whole food", 4, 0, 30, 0, 300, {-3, 8, -1, 2}, 1, 5, 1000, 40000, 0, 10},
    {"huge food", 3, 0, 30, 0, 300, {3e9f, 2e7f, -3e9f, 1048577}, 1, 5, 1000, 40000, 0, 10},
    {"no food", 3, 0, 30, 0, 300, {0, 0, 0, 0}, 1, 5, 0, 40000, -100000, 10},
    {"huge populations and debts", 9, 0, 3, 0, 300, {8, 10, 12, 5}, 1, 5, 0, 2147483647, -2147483647, 100},
    {"odd relations", 5, 0, 30, 0, 300, {8, 10, 12, 5}, -3, 12, 1000, 40000, 0, 10},
    {"relations far out", 4, 0, 30, 0, 300, {8, 10, 12, 5}, -32768, 32767, 1000, 40000, 0, 10},
    {"relations at the 16-bit limit", 3, 0, 30, 0, 300, {8, 10, 12, 5}, -32768, -32768, 1000, 40000, 0, 10},
};

// The same case and seed give the same map, so a failure can be repeated from its message. All
// values come from one generator in sequence: adding, removing or moving a draw changes everything
// drawn after it.
GameState randomState(const Extremes& x, std::uint32_t seed) {
    std::mt19937 gen(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    GameState s = fixture::makeState(x.empires);
    for (int t = 1; t <= 4; ++t) s.terrain[std::size_t(t)].food = x.foods[t - 1];
    s.currentEmpire = static_cast<std::int16_t>(pick(1, x.empires));
    for (int a = 1; a <= x.empires; ++a)
        for (int b = a + 1; b <= x.empires; ++b)
            fixture::setRelation(s, a, b, pick(x.relationLow, x.relationHigh));
    for (int e = 1; e <= x.empires; ++e) {
        Empire& m = s.emp(e);
        m.population = std::uniform_int_distribution<std::int32_t>(x.populationLow, x.populationHigh)(gen);
        m.gold = std::uniform_int_distribution<std::int32_t>(x.goldLow, x.goldHigh)(gen);
        // One empire in four gets no ships outright, and the other draw may give 0 too, so shares
        // of 0 are met often.
        m.ships = static_cast<std::int16_t>(pick(0, 3) == 0 ? 0 : pick(0, 40));
        m.troopsAtSea = static_cast<std::int16_t>(pick(x.armyLow, x.armyHigh));
        m.troopsEmbarked = static_cast<std::int16_t>(pick(x.armyLow, x.armyHigh));
        // Reaches 0.75 so that the tax factor, 1 less twice the rate, also turns negative.
        m.taxRate = float(pick(0, 75)) / 100;
        m.trust = float(pick(0, 100)) / 100;
        m.unemployed = pick(0, 2000);
    }
    // Land in blobs around a few centres, so that there are inland cells,
    // coasts and fronts; sea elsewhere (some of it with odd layers, as a file
    // may give).
    std::array<std::array<int, 3>, 12> centres;
    // Each centre is a row, a column and an owner. Braces evaluate from left to right, so the
    // draws come in that order.
    for (auto& k : centres) k = {pick(1, kMapSize), pick(1, kMapSize), pick(1, x.empires)};
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& t = s.cell(r, c);
            // A centre covers the cells at most two steps away, 1 + 4 + 8 = 13 of them unless the
            // edge cuts some off. Where blobs overlap the later centre wins.
            int owner = 0;
            for (const auto& k : centres)
                if (std::abs(k[0] - r) + std::abs(k[1] - c) <= 2) owner = k[2];
            if (owner != 0 && chance(5)) owner = pick(1, x.empires);
            t.owner = static_cast<std::int16_t>(owner);
            // About a quarter of the land draws its original owner anew. The draw may hit the
            // present owner, so slightly fewer cells end up occupied. For sea both stay 0.
            t.originalOwner = static_cast<std::int16_t>(owner != 0 && chance(25) ? pick(1, x.empires) : owner);
            t.terrain = static_cast<std::int16_t>(owner != 0 ? pick(1, 4) : (chance(10) ? pick(1, 4) : 0));
            // Runs for sea cells too, so the sums kept under owner 0 are put to the test as well.
            auto building = [&] {
                return static_cast<std::int16_t>(chance(40) ? 0 : pick(x.buildingLow, x.buildingHigh));
            };
            t.forts = building();
            t.churches = building();
            t.universities = building();
            t.mills = building();
            t.army = static_cast<std::int16_t>(chance(20) ? 0 : pick(x.armyLow, x.armyHigh));
            t.incomingTroops = static_cast<std::int16_t>(chance(80) ? 0 : pick(x.armyLow, x.armyHigh));
        }
    }
    return s;
}

// Both copies start equal, and each stage works on what the one before left. The recount comes
// first because morale divides by its food capacities and land counts, and a failed stage stops
// the test before later ones repeat its error.
TEST(PlainRules, DerivedFiguresMatchTheRulesCellByCell) {
    for (const Extremes& x : kCases) {
        for (std::uint32_t seed = 1; seed <= 25; ++seed) {
            GameState game = randomState(x, seed);
            GameState plain = game;
            recountAggregates(game);
            plainRecount(plain);
            ASSERT_EQ(derived(game), derived(plain)) << x.name << ", seed " << seed << ": recount";
            // A second count sees the ships of fallen empires gone.
            recountAggregates(game);
            plainRecount(plain);
            ASSERT_EQ(derived(game), derived(plain)) << x.name << ", seed " << seed << ": second recount";

            computeMorale(game);
            plainMorale(plain);
            ASSERT_EQ(derived(game), derived(plain)) << x.name << ", seed " << seed << ": morale";
            for (int e = 1; e <= x.empires; ++e) {
                // Rates from 0 to 0.25, set in both copies, so that the morale for one empire is
                // not simply what the whole-map pass has just left.
                game.emp(e).taxRate = plain.emp(e).taxRate = float(seed % 26) / 100;
                computeEmpireMorale(game, e);
                plainEmpireMorale(plain, e);
            }
            ASSERT_EQ(derived(game), derived(plain)) << x.name << ", seed " << seed << ": empire morale";
            // The tax search's morale at other rates, worked out once per empire.
            for (int e = 1; e <= x.empires; ++e) {
                // Built once from the state and then asked for several rates, so an answer must
                // not depend on those asked before it.
                const MoraleAtTaxRates atRates(game, e);
                for (const int g : {0, 1, 13, 25, 49, 80}) {
                    // A fresh copy for each rate keeps the trial tax and morale out of plain,
                    // which is still compared afterwards. At 80 % the tax factor is 1 - 1.6 =
                    // -0.6.
                    GameState other = plain;
                    other.emp(e).taxRate = float(g / 100.0);
                    plainEmpireMorale(other, e);
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(atRates.at(float(g / 100.0))),
                              std::bit_cast<std::uint32_t>(other.emp(e).morale))
                        << x.name << ", seed " << seed << ", empire " << e << ", tax " << g << " %";
                }
            }

            computeFrontDistance(game);
            plainFrontDistance(plain);
            ASSERT_EQ(derived(game), derived(plain)) << x.name << ", seed " << seed << ": front distance";
        }
    }
}

// The counts and the morale keep what they last worked out and take only
// what changed since: after each of a run of changes (cells of every kind,
// one or many at a time, values a file could give among them, ships,
// relations, the empire's own figures), the same figures as the plain rules.
TEST(PlainRules, KeptCountsFollowEveryChange) {
    for (const Extremes& x : kCases) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            GameState game = randomState(x, seed);
            GameState plain = game;
            // A generator of its own, so the changes do not repeat the draws that made the map.
            std::mt19937 gen(seed * 7919u);
            auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
            // A value of one of the layers, as the case's map has them.
            auto value = [&](int layer) {
                // These ranges go with the layer numbers of mapLayer and must be kept in step with
                // them. Layer 1 can be 0, as the owner of a sea cell is in randomState.
                if (layer == 1) return pick(0, x.empires);
                if (layer == 2) return pick(1, x.empires);
                if (layer == 3) return pick(0, 4);
                if (layer <= 7) return pick(x.buildingLow, x.buildingHigh);
                return pick(x.armyLow, x.armyHigh);
            };
            // The state is not reset between steps, so an error in the kept figures would carry on
            // into later comparisons.
            for (int step = 0; step < 40; ++step) {
                // Kind 0 changes 30 cells, kinds 1 to 5 change one cell and something besides, and
                // 6 to 9 one cell alone.
                const int kind = pick(0, 9);
                const int changes = kind == 0 ? 30 : 1;
                for (int k = 0; k < changes; ++k) {
                    const int r = pick(1, kMapSize), c = pick(1, kMapSize), layer = pick(1, 9);
                    const auto v = static_cast<std::int16_t>(value(layer));
                    mapLayer(game.cell(r, c), layer) = mapLayer(plain.cell(r, c), layer) = v;
                }
                if (kind == 1) {
                    const int e = pick(1, x.empires);
                    game.emp(e).ships = plain.emp(e).ships = static_cast<std::int16_t>(pick(0, 40));
                }
                if (kind == 2 && x.empires >= 2) {
                    // b is drawn above a, so an empire's relation with itself is never touched.
                    // The upper bound of a leaves room for that.
                    const int a = pick(1, x.empires - 1), b = pick(a + 1, x.empires), level = pick(1, 5);
                    fixture::setRelation(game, a, b, level);
                    fixture::setRelation(plain, a, b, level);
                }
                if (kind == 3) {
                    const int e = pick(1, x.empires);
                    const float tax = float(pick(0, 60)) / 100;
                    const int gold = pick(-5000, 5000), population = pick(0, 50000);
                    for (GameState* g : {&game, &plain}) {
                        g->emp(e).taxRate = tax;
                        g->emp(e).gold = gold;
                        g->emp(e).population = population;
                    }
                }
                if (kind == 4) game.currentEmpire = plain.currentEmpire = static_cast<std::int16_t>(pick(1, x.empires));
                if (kind == 5) {
                    // A change the morale counts and no recount sees, taken
                    // back before the next recount.
                    const int r = pick(1, kMapSize), c = pick(1, kMapSize), layer = pick(1, 5);
                    // Both copies hold the same value here, so the one read from game restores
                    // both.
                    const std::int16_t was = mapLayer(game.cell(r, c), layer);
                    const auto v = static_cast<std::int16_t>(value(layer));
                    mapLayer(game.cell(r, c), layer) = mapLayer(plain.cell(r, c), layer) = v;
                    // Runs on counts from the previous recount, although cells have changed since.
                    // Whatever it keeps about the altered cell is out of date once the old value
                    // is back, and the morale further down must still come out right.
                    computeMorale(game);
                    plainMorale(plain);
                    mapLayer(game.cell(r, c), layer) = mapLayer(plain.cell(r, c), layer) = was;
                }
                // Has to come before either morale count, since computeMoraleAfterRecount relies
                // on what the recounts noticed.
                recountAggregates(game);
                plainRecount(plain);
                // Both morale counts: the one that looks at the whole map,
                // and the one that takes what the recounts saw change.
                if (step % 2 == 0)
                    computeMorale(game);
                else
                    computeMoraleAfterRecount(game);
                plainMorale(plain);
                // Compared after every step, so the message names the first change that went
                // wrong.
                ASSERT_EQ(derived(game), derived(plain)) << x.name << ", seed " << seed << ", step " << step;
            }
        }
    }
}

TEST(PlainRules, SaturationOrderOfNegativeCountsIsKept) {
    // Two full cells, then a negative one: a step per cell sticks at the
    // limit first (32767 - 5), a sum taken whole would not (32767 + 32767 - 5
    // saturated is 32767).
    struct Case {
        std::int16_t first, second, third;
        std::int16_t count;
    };
    // In the second row the sum sticks at -32768 and 7 more gives -32761. The third never leaves
    // the range: 32767 - 32768 = -1, then 32766. The last reaches 40000 and is held at 32767.
    const Case cases[] = {
        {32767, 32767, -5, 32762},
        {-32768, -32768, 7, -32761},
        {32767, -32768, 32767, 32766},
        {20000, 20000, 0, 32767},
    };
    for (const Case& k : cases) {
        GameState s = fixture::makeState(1);
        // The three cells lie side by side in the first row, so map order adds them as first,
        // second, third.
        fixture::own(s, 1, 1, 1).churches = k.first;
        fixture::own(s, 1, 2, 1).churches = k.second;
        fixture::own(s, 1, 3, 1).churches = k.third;
        recountAggregates(s);
        EXPECT_EQ(s.emp(1).churchCount, k.count) << k.first << ' ' << k.second << ' ' << k.third;
    }
}

TEST(PlainRules, FrontDistancesFarFromAnySeed) {
    // One empire over the whole map but a sea cell in the lower right
    // corner. Within the scale of relations (5 with oneself: inland cells 4)
    // the distances stop at 4; with a relation beyond it (a state no file
    // gives) they grow towards the far corner as far as nine sweeps carry.
    for (const int self : {5, 100, 32767}) {
        // With 100 and 32767 inland cells start at 99, as the relation less 1 is no smaller. The
        // corner's distance then climbs one cell a sweep: (5, 15) ends at its true 10, while (4,
        // 15) is still 99 after the ninth.
        GameState s = fixture::makeState(1);
        fixture::ownBlock(s, 1, 1, 15, 15, 1);
        s.cell(15, 15).owner = s.cell(15, 15).originalOwner = 0;
        // Set directly, as this is the empire's entry with itself, and before the copy so that
        // both states have it.
        s.relation[1][1] = static_cast<std::int16_t>(self);
        GameState plain = s;
        computeFrontDistance(s);
        plainFrontDistance(plain);
        EXPECT_EQ(derived(s), derived(plain)) << "relation with oneself " << self;
        // Fixes one value outright, since the comparison above shows only that the two agree. The
        // cell touches the sea corner, which gives 1 whatever the relation.
        EXPECT_EQ(s.cell(14, 15).frontDistance, 1);
    }
}

}  // namespace
