// The professions and the treasury, from the counts as the last recount
// left them.
//
// The arithmetic is done in double, but the game's fractional constants are
// singles (double(0.04f) and so on): the floors at exact boundaries depend on
// that, e.g. 25 gold earns INT(25 * 0.039999999...) = 0 interest.
#include "resolution/economy.h"

#include "console/numbers.h"

#include <cmath>
#include <cstdint>

namespace {

// A division whose divisor may be zero: gives 0 instead of inf/NaN.
double quotient(double a, double b) { return b == 0 ? 0.0 : a / b; }

// An upkeep: the negated floor of a positive product, stored. The floor is
// taken inline (rounded to a whole number by adding and taking away
// 1.5 * 2^52, one less where that rounded up: exactly std::floor) where the
// value is well inside the range where that holds.
std::int32_t upkeep(double x) {
    if (x > -0x1p51 && x < 0x1p51) {
        const double r = (x + 0x1.8p52) - 0x1.8p52;
        return toInt32(-(r > x ? r - 1 : r));
    }
    return toInt32(-std::floor(x));
}

}  // namespace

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
    f.mills = upkeep(e.millCount * double(e.science[industry]) * double(p.millUpkeep));
    // A debt costs 12 %, floored toward more debt.
    f.interest = e.gold > 0 ? floorToInt32(e.gold * double(0.04f)) : floorToInt32(e.gold * double(0.12f));
    f.forts = upkeep(e.fortCount * double(p.fortUpkeep));
    f.churches = upkeep(e.churchCount * double(p.churchUpkeep));
    f.universities = upkeep(e.universityCount * double(p.universityUpkeep));
    f.navy = upkeep(e.ships * double(p.shipUpkeep));
    f.army = upkeep(double(e.soldiers) * double(p.armyUpkeep));

    const std::int64_t total = std::int64_t(f.peasants) + f.fishers + f.workers + f.merchants + f.mills + f.interest +
                               f.forts + f.churches + f.universities + f.navy + f.army;
    f.total = toInt32(double(total));
    return f;
}
