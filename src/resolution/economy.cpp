// The economic model. Every figure here is rebuilt from scratch from the map
// and the stored empire fields; nothing is kept between calls.
//
// The arithmetic is done in double, but the game's fractional constants are
// singles (double(0.04f) and so on): the floors at exact boundaries depend on
// that, e.g. 25 gold earns INT(25 * 0.039999999...) = 0 interest.
#include "resolution/economy.h"

#include "console/numbers.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

// A division whose divisor may be zero: gives 0 instead of inf/NaN.
double quotient(double a, double b) { return b == 0 ? 0.0 : a / b; }


// Whole-number sums, saturating at the field's limits: the same result as
// toInt16/toInt32 of the exact sum, without a rounding call for every count
// of every cell.
void addTo(std::int16_t& field, std::int64_t x) {
    const std::int64_t sum = field + x;
    field = static_cast<std::int16_t>(sum > INT16_MAX ? INT16_MAX : sum < INT16_MIN ? INT16_MIN : sum);
}
void addTo(std::int32_t& field, std::int64_t x) {
    const std::int64_t sum = field + x;
    field = static_cast<std::int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

}  // namespace

void recountAggregates(GameState& s) {
    const int n = s.empireCount;
    const int cur = s.currentEmpire;
    int seaCells = 0;
    double totalShips = 0;
    for (int i = 0; i <= n; ++i) {
        Empire& e = s.emp(i);
        e.landCount = 0;
        e.fortCount = 0;
        e.churchCount = 0;
        e.universityCount = 0;
        e.millCount = 0;
        e.foodCapacity = 0;
        e.soldiers = 0;
        e.navalShare = 0;
        for (int j = 0; j <= n; ++j) s.border[i][j] = 0;
        totalShips += e.ships;
    }

    // Land cells and borders only ever grow by one: counted here and added
    // (saturating) once at the end, which gives the same as a saturating
    // step per cell. The other counts may hold anything a file gave, so they
    // are added cell by cell (adding 0 changes nothing and is skipped).
    std::array<std::array<std::int64_t, kMaxEmpires + 1>, kMaxEmpires + 1> borders{};
    std::array<std::int64_t, kMaxEmpires + 1> land{};
    Empire& mover = s.emp(cur);
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            const int o = t.owner;
            if (o == 0) ++seaCells;
            Empire& e = s.emp(o);
            ++land[static_cast<std::size_t>(o)];
            if (t.forts != 0) addTo(e.fortCount, t.forts);
            if (t.churches != 0) addTo(e.churchCount, t.churches);
            if (t.universities != 0) addTo(e.universityCount, t.universities);
            if (t.mills != 0) addTo(e.millCount, t.mills);
            // Rounded after every addition, so fractional food values of
            // single cells may vanish or grow; the total is not the rounded sum.
            e.foodCapacity = toInt32(double(e.foodCapacity) + double(s.terrain[static_cast<std::size_t>(t.terrain)].food));
            if (t.army != 0) addTo(e.soldiers, t.army);
            // Incoming troops always belong to the empire whose turn it is,
            // whoever owns the cell they are moving into.
            if (t.incomingTroops != 0) addTo(mover.soldiers, t.incomingTroops);
            auto& row = borders[static_cast<std::size_t>(o)];
            if (r > 1) ++row[static_cast<std::size_t>(s.cell(r - 1, c).owner)];
            if (r < kMapSize) ++row[static_cast<std::size_t>(s.cell(r + 1, c).owner)];
            if (c > 1) ++row[static_cast<std::size_t>(s.cell(r, c - 1).owner)];
            if (c < kMapSize) ++row[static_cast<std::size_t>(s.cell(r, c + 1).owner)];
        }
    }
    for (std::size_t i = 0; i <= std::size_t(kMaxEmpires); ++i) {
        if (land[i] != 0) addTo(s.emp(int(i)).landCount, land[i]);
        for (std::size_t j = 0; j <= std::size_t(kMaxEmpires); ++j)
            if (borders[i][j] != 0) addTo(s.border[i][j], borders[i][j]);
    }

    for (int i = 1; i <= n; ++i) {
        Empire& e = s.emp(i);
        e.navalShare = (seaCells != 0 && totalShips != 0) ? toSingle(double(e.ships) / totalShips) : 0.0f;
        addTo(e.soldiers, std::int64_t(e.troopsAtSea) + e.troopsEmbarked);
        // Only after the share was taken: ships of an empire that has just
        // lost its last cell still count in the total this once.
        if (e.landCount == 0) e.ships = 0;
    }

    for (int i = 1; i <= n; ++i) {
        Empire& e = s.emp(i);
        e.tradeArea = 0;
        for (int o = 1; o <= n; ++o) {
            if (s.relation[i][o] <= 2) continue;
            // Partners reached over land count in full; others only as far
            // as the navy reaches. Relation with oneself is alliance, so an
            // empire whose cells never touch trades on its own land by sea.
            if (s.border[i][o] > 0)
                e.tradeArea = toSingle(double(e.tradeArea) + s.emp(o).landCount);
            else
                e.tradeArea = toSingle(double(e.tradeArea) + double(s.emp(o).landCount) * double(e.navalShare));
        }
    }
}

void assignProfessions(GameState& s) {
    const int n = s.empireCount;
    for (int i = 1; i <= n; ++i) {
        Empire& e = s.emp(i);
        if (e.landCount <= 0) continue;  // a fallen empire keeps its last counts
        const double p = e.population;
        const double l = e.landCount;
        const double f = e.foodCapacity;
        const double k = s.border[static_cast<std::size_t>(i)][0];
        const double sh = e.navalShare;
        const double a = e.science[agriculture];
        const double ind = e.science[industry];
        const double tr = e.science[trade];
        const double w = e.science[sailing];

        e.merchants = floorToInt32(quotient(p * tr * double(e.tradeArea), l * 50));
        if (e.merchants > p / 5) e.merchants = floorToInt32(p / 5);

        e.workers = floorToInt32(p * ind / 10);
        if (e.workers > p * 0.5) e.workers = floorToInt32(p * 0.5);

        // A working value of the formula: held as a single.
        const float rest = toSingle(p - e.soldiers - e.merchants - e.workers);
        const double farming = f * a;
        const double fishing = k * (sh + 1) * w;

        e.peasants = floorToInt32(quotient(double(rest) * farming, farming + fishing + double(0.0001f)));
        if (e.peasants > farming * 80) e.peasants = floorToInt32(farming * 80);

        e.fishers = toInt32(double(rest) - e.peasants);
        if (e.fishers > fishing * 25) e.fishers = floorToInt32(fishing * 25);

        e.unemployed = toInt32(double(rest) - e.peasants - e.fishers);
        if (e.unemployed < 0) e.unemployed = 0;
    }
}

namespace {

// The parts of a cell's morale that are the same for every cell of an
// empire, worked out once per empire with the very operations (and order)
// the cell formula uses, so the result is the same to the last bit.
struct EmpireMoraleTerms {
    double population;
    double foodShareDivisor;  // food capacity + 0.001
    double taxAndWork;        // (1 - tax * 2) * (1 - unemployed share)
    double trustFactor;       // trust / 2 + 0.5
    bool inDebt;
    double debt;              // gold / (population * 10 + 0.01)
};

EmpireMoraleTerms moraleTerms(const Empire& e) {
    EmpireMoraleTerms k;
    k.population = e.population;
    k.foodShareDivisor = double(e.foodCapacity) + double(0.001f);
    k.taxAndWork = (1 - double(e.taxRate) * 2) * (1 - quotient(double(e.unemployed), k.population + double(0.001f)));
    k.trustFactor = double(e.trust) / 2 + 0.5;
    k.inDebt = e.gold < 0;
    k.debt = k.inDebt ? quotient(double(e.gold), k.population * 10 + double(0.01f)) : 0.0;
    return k;
}

// The morale of one owned cell; adds it to its owner's sum.
void cellMorale(GameState& s, Territory& t, const EmpireMoraleTerms& k) {
    const int o = t.owner;
    Empire& e = s.emp(o);
    const double food = s.terrain[static_cast<std::size_t>(t.terrain)].food;
    // The cell's share of the people, in proportion to its food. Held
    // in 32 bits: a large empire's share may well pass 32767.
    const std::int32_t localPopulation = floorToInt32(quotient(k.population * food, k.foodShareDivisor));
    float churchFactor = toSingle(quotient(double(t.churches) * 20, double(localPopulation) + double(0.001f)));
    if (churchFactor > 1) churchFactor = 1;  // one church contents 20 people

    float m = toSingle(k.taxAndWork * (1 + double(churchFactor)) * k.trustFactor);
    t.morale = m;
    // A debt of ten gold per inhabitant takes a whole 1.0 of morale.
    if (k.inDebt) m = toSingle(double(m) + k.debt);
    if (m > 1) m = 1;
    if (t.originalOwner != o) m = toSingle(double(m) - double(0.1f));  // occupied land
    if (m < 0) m = 0;
    t.morale = m;
    e.morale = toSingle(double(e.morale) + double(m));
}

void averageMorale(Empire& e) {
    if (e.landCount == 0)
        e.morale = 1;
    else
        e.morale = toSingle(double(e.morale) / e.landCount);
}

}  // namespace

void computeMorale(GameState& s) {
    const int n = s.empireCount;
    for (int i = 1; i <= n; ++i) s.emp(i).morale = 0;
    std::array<EmpireMoraleTerms, kMaxEmpires + 1> terms;
    for (int i = 0; i <= kMaxEmpires; ++i) terms[static_cast<std::size_t>(i)] = moraleTerms(s.emp(i));
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& t = s.cell(r, c);
            if (t.owner != 0) cellMorale(s, t, terms[static_cast<std::size_t>(t.owner)]);
        }
    }
    for (int i = 1; i <= n; ++i) averageMorale(s.emp(i));
}

void computeEmpireMorale(GameState& s, int e) {
    s.emp(e).morale = 0;
    const EmpireMoraleTerms terms = moraleTerms(s.emp(e));
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& t = s.cell(r, c);
            if (t.owner == e) cellMorale(s, t, terms);
        }
    }
    averageMorale(s.emp(e));
}

const TreasuryFlow& computeTreasuryFlow(GameState& s, int i) {
    const Empire& e = s.emp(i);
    const PriceTable& p = s.price;
    const double tax = e.taxRate;
    const double mor = e.morale;
    TreasuryFlow& f = s.treasuryFlow;

    // Yields are floored; upkeeps are negated floors of the positive product.
    f.peasants = floorToInt32(e.peasants * tax * mor * double(e.science[agriculture]) * 4);
    f.fishers = floorToInt32(e.fishers * tax * mor * double(e.science[sailing]) * 4);
    f.workers = floorToInt32(e.workers * tax * mor * double(e.science[industry]) * 8);
    f.merchants = floorToInt32(e.merchants * tax * mor * double(e.science[trade]) * 16);
    f.mills = toInt32(-std::floor(e.millCount * double(e.science[industry]) * double(p.millUpkeep)));
    // A debt costs 12 %, floored toward more debt.
    f.interest = e.gold > 0 ? floorToInt32(e.gold * double(0.04f)) : floorToInt32(e.gold * double(0.12f));
    f.forts = toInt32(-std::floor(e.fortCount * double(p.fortUpkeep)));
    f.churches = toInt32(-std::floor(e.churchCount * double(p.churchUpkeep)));
    f.universities = toInt32(-std::floor(e.universityCount * double(p.universityUpkeep)));
    f.navy = toInt32(-std::floor(e.ships * double(p.shipUpkeep)));
    f.army = toInt32(-std::floor(double(e.soldiers) * double(p.armyUpkeep)));

    const std::int64_t total = std::int64_t(f.peasants) + f.fishers + f.workers + f.merchants + f.mills + f.interest +
                               f.forts + f.churches + f.universities + f.navy + f.army;
    f.total = toInt32(double(total));
    return f;
}
