// The economic model: the counts, the professions and the treasury. Every
// figure is rebuilt from the map and the stored empire fields; where a count
// takes a part from the last one, what that part comes from is the same.
// (Morale: morale.cpp.)
//
// The arithmetic is done in double, but the game's fractional constants are
// singles (double(0.04f) and so on): the floors at exact boundaries depend on
// that, e.g. 25 gold earns INT(25 * 0.039999999...) = 0 interest.
#include "resolution/economy.h"

#include "console/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The counts of every owner's cells, summed whole over the map.
struct CellSums {
    using Sums = std::array<std::int32_t, kMaxEmpires + 1>;
    Sums land{}, forts{}, churches{}, universities{}, mills{}, food{}, soldiers{};
};

// The food of every terrain as a whole number, when each one is whole and
// small enough that no sum over the 225 cells comes near the 32-bit limit.
bool wholeFoodOfTerrains(const GameState& s, std::array<std::int32_t, 10>& food) {
    constexpr double kLimit = 1 << 20;
    bool whole = true;
    for (std::size_t t = 0; t < food.size(); ++t) {
        const double f = s.terrain[t].food;
        const bool fits = std::fabs(f) <= kLimit && double(static_cast<std::int32_t>(f)) == f;
        food[t] = fits ? static_cast<std::int32_t>(f) : 0;
        whole = whole && fits;
    }
    return whole;
}

// The plain rules, a step per cell in map order, for the counts a file left
// negative (a saturated sum may then come back down) ...
void addBuildingsCellByCell(GameState& s) {
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            Empire& e = s.emp(t.owner);
            if (t.forts != 0) addTo(e.fortCount, t.forts);
            if (t.churches != 0) addTo(e.churchCount, t.churches);
            if (t.universities != 0) addTo(e.universityCount, t.universities);
            if (t.mills != 0) addTo(e.millCount, t.mills);
        }
    }
}

// ... and for food that is not whole: rounded after every addition, so
// fractional food values of single cells may vanish or grow; the total is
// not the rounded sum.
void addFoodCellByCell(GameState& s) {
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            Empire& e = s.emp(t.owner);
            e.foodCapacity = toInt32(double(e.foodCapacity) + double(s.terrain[static_cast<std::size_t>(t.terrain)].food));
        }
    }
}

void finishRecount(GameState& s, std::int32_t seaCells, double totalShips);

}  // namespace

void recountAggregates(GameState& s) { recountAggregates(s, nullptr); }

void recountAggregates(GameState& s, AggregateMemory* keep) {
    const int n = s.empireCount;
    const int cur = s.currentEmpire;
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
        totalShips += e.ships;
    }

    // One pass over the map sums every count of each owner in plain
    // integers, then each field takes its sum in one saturating step: every
    // owner, like the current empire, is one of those just cleared (the
    // reader refuses any other, and play hands cells only to empires). Where
    // a file's values could make that differ from a step per cell, the count
    // is taken again cell by cell.
    std::array<std::int32_t, 10> wholeFood;
    const bool foodIsWhole = wholeFoodOfTerrains(s, wholeFood);
    CellSums sums;
    // Land, food and borders come from the owners and terrains alone: the
    // same map of them as at the last count (no cell conquered, most
    // recounts of a turn) gives the same again.
    OwnerCountMemory& owners = s.ownerCountMemory;
    std::array<std::uint32_t, 10> foodBits;
    for (std::size_t k = 0; k < foodBits.size(); ++k) foodBits[k] = std::bit_cast<std::uint32_t>(s.terrain[k].food);
    constexpr std::uint64_t kOwnerAndTerrain = 0x0000'FFFF'0000'FFFFull;  // of the cell's first four layers
    static_assert(offsetof(Territory, owner) == 0 && offsetof(Territory, terrain) == 4);
    auto ownerAndTerrain = [](const Territory& t) {
        std::uint64_t first;
        std::memcpy(&first, &t, sizeof first);
        return first & kOwnerAndTerrain;
    };
    bool sameOwners = owners.known && owners.empireCount == n && owners.food == foodBits;
    for (int r = 1; sameOwners && r <= kMapSize; ++r) {
        const std::uint64_t* kept = &owners.cells[std::size_t(r - 1) * kMapSize];
        std::uint64_t differ = 0;
        for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t, ++kept)
            differ |= ownerAndTerrain(*t) ^ *kept;
        sameOwners = differ == 0;
    }
    // The four buildings of a cell lie side by side, 16 bits each: taken in
    // one load, they are summed two at a time in 32-bit halves of a 64-bit
    // word (forts and universities, churches and mills), which 225 counts
    // of at most 32767 never carry out of. Only counts that are none of them
    // negative are summed so; the or of all tells.
    static_assert(offsetof(Territory, churches) == offsetof(Territory, forts) + 2 &&
                  offsetof(Territory, universities) == offsetof(Territory, forts) + 4 &&
                  offsetof(Territory, mills) == offsetof(Territory, forts) + 6);
    static_assert(std::endian::native == std::endian::little);  // forts in the lowest bits
    constexpr std::uint64_t kEven = 0x0000'FFFF'0000'FFFFull;
    std::array<std::uint64_t, kMaxEmpires + 1> fortsAndUniversities{}, churchesAndMills{};
    std::uint64_t signBits = 0;  // the buildings of all cells or'ed: bit 15 of each for a negative count
    std::int32_t incoming = 0;
    std::int16_t anyIncoming = 0;  // incoming troops or'ed, for `keep`
    auto sumCells = [&]<bool withLand, bool keeping>() {
        std::uint64_t* kept = owners.cells.data();
        std::size_t k = 0;
        for (int r = 1; r <= kMapSize; ++r) {
            for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t, ++k) {
                if constexpr (keeping) {
                    static_assert(offsetof(Territory, churches) == 8 && offsetof(Territory, incomingTroops) == 16);
                    std::memcpy(&keep->cellsLow[k], &t->owner, sizeof keep->cellsLow[k]);
                    std::memcpy(&keep->cellsHigh[k], &t->churches, sizeof keep->cellsHigh[k]);
                    keep->incoming[k] = t->incomingTroops;
                    anyIncoming |= t->incomingTroops;
                }
                const auto o = static_cast<std::size_t>(t->owner);
                std::uint64_t buildings;  // forts, churches, universities, mills from the lowest bits up
                std::memcpy(&buildings, &t->forts, sizeof buildings);
                signBits |= buildings;
                fortsAndUniversities[o] += buildings & kEven;
                churchesAndMills[o] += buildings >> 16 & kEven;
                sums.soldiers[o] += t->army;
                incoming += t->incomingTroops;
                if constexpr (withLand) {
                    ++sums.land[o];
                    sums.food[o] += wholeFood[static_cast<std::size_t>(t->terrain)];
                    *kept++ = ownerAndTerrain(*t);
                }
            }
        }
    };
    if (keep) {
        if (sameOwners) sumCells.template operator()<false, true>();
        else sumCells.template operator()<true, true>();
        keep->anyIncoming = anyIncoming != 0;
    } else {
        if (sameOwners) sumCells.template operator()<false, false>();
        else sumCells.template operator()<true, false>();
    }
    const bool buildingsAtOnce = (signBits & 0x8000'8000'8000'8000ull) == 0;
    if (buildingsAtOnce)
        for (std::size_t o = 0; o <= std::size_t(kMaxEmpires); ++o) {
            sums.forts[o] = std::int32_t(fortsAndUniversities[o] & 0xFFFF'FFFFu);
            sums.universities[o] = std::int32_t(fortsAndUniversities[o] >> 32);
            sums.churches[o] = std::int32_t(churchesAndMills[o] & 0xFFFF'FFFFu);
            sums.mills[o] = std::int32_t(churchesAndMills[o] >> 32);
        }
    for (std::size_t i = 0; i <= std::size_t(kMaxEmpires); ++i) {
        Empire& e = s.emp(int(i));
        if (sameOwners) {
            // (Only empires of the game: a remembered map has no other owner.)
            if (int(i) <= n) {
                e.landCount = owners.landCount[i];
                e.foodCapacity = owners.foodCapacity[i];
            }
        } else {
            if (sums.land[i] != 0) addTo(e.landCount, sums.land[i]);
            // Whole numbers of food add up exactly, so rounding at every
            // cell leaves them as they are.
            if (foodIsWhole && sums.food[i] != 0) addTo(e.foodCapacity, sums.food[i]);
        }
        // A sum of counts none of which is negative saturates as the steps
        // would: once at the limit, no later step leads back below it.
        if (buildingsAtOnce) {
            if (sums.forts[i] != 0) addTo(e.fortCount, sums.forts[i]);
            if (sums.churches[i] != 0) addTo(e.churchCount, sums.churches[i]);
            if (sums.universities[i] != 0) addTo(e.universityCount, sums.universities[i]);
            if (sums.mills[i] != 0) addTo(e.millCount, sums.mills[i]);
        }
        // Garrisons and incoming troops of the whole map stay far inside the
        // 32-bit range (225 cells of at most 2 * 32768 each), so no step could
        // saturate and the order of the additions makes no difference.
        if (sums.soldiers[i] != 0) addTo(e.soldiers, sums.soldiers[i]);
    }
    // Incoming troops always belong to the empire whose turn it is, whoever
    // owns the cell they are moving into.
    if (incoming != 0) addTo(s.emp(cur).soldiers, incoming);
    if (!buildingsAtOnce) addBuildingsCellByCell(s);
    if (sameOwners) {
        for (std::size_t i = 0; i <= std::size_t(n); ++i)
            std::memcpy(s.border[i].data(), owners.border[i].data(), std::size_t(n + 1) * sizeof(std::int16_t));
        finishRecount(s, owners.seaCells, totalShips);
        return;
    }
    if (!foodIsWhole) addFoodCellByCell(s);
    const std::int32_t seaCells = sums.land[0];

    // Borders: every pair of neighbouring cells, taken once (left and right,
    // upper and lower), is a border of each of the two owners with the other.
    // Between the empires (and the sea) the count is cleared and set at once:
    // at most four a cell, it never comes near the 16-bit limit.
    std::array<std::array<std::int32_t, kMaxEmpires + 1>, kMaxEmpires + 1> pairs{};
    auto ownerOf = [&](int r, int c) { return static_cast<std::size_t>(s.cell(r, c).owner); };
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c < kMapSize; ++c) ++pairs[ownerOf(r, c)][ownerOf(r, c + 1)];
    for (int r = 1; r < kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) ++pairs[ownerOf(r, c)][ownerOf(r + 1, c)];
    for (std::size_t i = 0; i <= std::size_t(kMaxEmpires); ++i)
        for (std::size_t j = 0; j <= std::size_t(kMaxEmpires); ++j) {
            const std::int32_t count = pairs[i][j] + pairs[j][i];
            if (int(i) <= n && int(j) <= n)
                s.border[i][j] = static_cast<std::int16_t>(count);
            else if (count != 0)
                addTo(s.border[i][j], count);
        }

    // Remembered for the next count, when every owner is an empire of the
    // game (another's counts are added to, not set).
    bool beyond = n < 0 || n > kMaxEmpires;
    for (int r = 1; r <= kMapSize; ++r)
        for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t)
            beyond |= unsigned(t->owner) > unsigned(n);
    owners.known = !beyond;
    if (!beyond) {
        owners.empireCount = static_cast<std::int16_t>(n);
        owners.food = foodBits;
        owners.seaCells = seaCells;
        for (std::size_t i = 0; i <= std::size_t(n); ++i) {
            owners.landCount[i] = s.emp(int(i)).landCount;
            owners.foodCapacity[i] = s.emp(int(i)).foodCapacity;
            owners.border[i] = s.border[i];
        }
    }
    finishRecount(s, seaCells, totalShips);
}

namespace {

// The empires' naval shares, soldiers afloat and trade areas, from the counts.
void finishRecount(GameState& s, std::int32_t seaCells, double totalShips) {
    const int n = s.empireCount;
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
        const double share = e.navalShare;
        float area = 0;
        for (int o = 1; o <= n; ++o) {
            if (s.relation[i][o] <= 2) continue;
            // Partners reached over land count in full; others only as far
            // as the navy reaches. Relation with oneself is alliance, so an
            // empire whose cells never touch trades on its own land by sea.
            if (s.border[i][o] > 0)
                area = toSingle(double(area) + s.emp(o).landCount);
            else
                area = toSingle(double(area) + double(s.emp(o).landCount) * share);
        }
        e.tradeArea = area;
    }
}

}  // namespace

bool recountStillHolds(const GameState& s, int recountedFor) {
    const int n = s.empireCount;
    // An empire without land keeps a naval share only when it had ships to
    // write off (a share of a non-zero total is never rounded to 0).
    for (int i = 1; i <= n; ++i)
        if (s.emp(i).landCount == 0 && s.emp(i).navalShare != 0) return false;
    const bool sameEmpire = s.currentEmpire == recountedFor;
    std::int32_t incoming = 0;
    bool beyond = false;  // an owner that is no empire
    for (int r = 1; r <= kMapSize; ++r)
        for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t) {
            beyond |= unsigned(t->owner) > unsigned(n);
            if (!sameEmpire) incoming += t->incomingTroops;
        }
    return n >= 0 && !beyond && (sameEmpire || incoming == 0);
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
