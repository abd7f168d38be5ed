// The economic model. Every figure here is rebuilt from scratch from the map
// and the stored empire fields; nothing is kept between calls.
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

void recountAggregates(GameState& s) {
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
    auto sumCells = [&]<bool withLand>() {
        std::uint64_t* kept = owners.cells.data();
        for (int r = 1; r <= kMapSize; ++r) {
            for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t) {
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
    if (sameOwners) sumCells.template operator()<false>();
    else sumCells.template operator()<true>();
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

namespace {

// The parts of a cell's morale that are the same for every cell of an
// empire, worked out once with the very operations (and order) of the cell
// formula, so the result is the same to the last bit.
struct MoraleTerms {
    double population;
    double foodShareDivisor;  // food capacity + 0.001 (never 0: a whole number plus 0.001)
    double taxAndWork;        // (1 - tax * 2) * (1 - unemployed share)
    double trustFactor;       // trust / 2 + 0.5
    double debt;              // gold / (population * 10 + 0.01), for an empire in debt
};

// The morale of the given cells, all owned by empire `owner`: stored in each
// cell and added to the sum, in the order given. Whether the empire is in
// debt is a parameter of the template, so that it is asked once, not at
// every cell.
template <bool inDebt, bool track>
float addCellMorale(const GameState& s, int owner, const MoraleTerms& k, Territory* const* cells, std::size_t count,
                    float sum, float& lowestChurchFactor) {
    // By terrain: a cell's local population + 0.001 (never 0 either), the
    // divisor of its church factor. A cell's share of the people is in
    // proportion to its food, so it is the same for all cells of one
    // terrain: worked out at the first of them (the bits of `known`).
    std::array<double, 10> churchDivisor;
    unsigned known = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Territory& t = *cells[i];
        const auto terrain = static_cast<std::size_t>(t.terrain);
        if ((known >> terrain & 1u) == 0) {
            // Held in 32 bits: a large empire's share may well pass 32767.
            const std::int32_t localPopulation =
                floorToInt32(k.population * double(s.terrain[terrain].food) / k.foodShareDivisor);
            churchDivisor[terrain] = double(localPopulation) + double(0.001f);
            known |= 1u << terrain;
        }
        float churchFactor = toSingle(double(t.churches) * 20 / churchDivisor[terrain]);
        if (churchFactor > 1) churchFactor = 1;  // one church contents 20 people
        if constexpr (track) lowestChurchFactor = std::min(lowestChurchFactor, churchFactor);

        float m = toSingle(k.taxAndWork * (1 + double(churchFactor)) * k.trustFactor);
        // A debt of ten gold per inhabitant takes a whole 1.0 of morale.
        if constexpr (inDebt) m = toSingle(double(m) + k.debt);
        if (m > 1) m = 1;
        if (t.originalOwner != owner) m = toSingle(double(m) - double(0.1f));  // occupied land
        if (m < 0) m = 0;
        t.morale = m;
        sum = toSingle(double(sum) + double(m));
    }
    return sum;
}

// With `fallsWithTax`: whether every factor the tax's term (1 - tax * 2) is
// multiplied by is at least 0, so that no cell's morale, and no sum or mean
// of them, can rise when the tax rate rises and nothing else changes (each
// rounding, clamp and addition after it keeps the order of its operands).
float addCellMorale(const GameState& s, int owner, Territory* const* cells, std::size_t count, float sum,
                    bool* fallsWithTax = nullptr) {
    const Empire& e = s.emp(owner);
    MoraleTerms k;
    k.population = e.population;
    k.foodShareDivisor = double(e.foodCapacity) + double(0.001f);
    const double work = 1 - quotient(double(e.unemployed), k.population + double(0.001f));
    k.taxAndWork = (1 - double(e.taxRate) * 2) * work;
    k.trustFactor = double(e.trust) / 2 + 0.5;
    float lowest = 0;
    if (e.gold < 0) k.debt = quotient(double(e.gold), k.population * 10 + double(0.01f));
    if (fallsWithTax)
        sum = e.gold >= 0 ? addCellMorale<false, true>(s, owner, k, cells, count, sum, lowest)
                          : addCellMorale<true, true>(s, owner, k, cells, count, sum, lowest);
    else
        sum = e.gold >= 0 ? addCellMorale<false, false>(s, owner, k, cells, count, sum, lowest)
                          : addCellMorale<true, false>(s, owner, k, cells, count, sum, lowest);
    if (fallsWithTax) *fallsWithTax = work >= 0 && k.trustFactor >= 0 && 1 + double(lowest) >= 0;
    return sum;
}

// The mean over the cells, from their sum.
float averageMorale(const Empire& e, float sum) {
    return e.landCount == 0 ? 1.0f : toSingle(double(sum) / e.landCount);
}

using CellList = std::array<Territory*, std::size_t(kMapSize * kMapSize)>;

// The cell's part of what its morale is worked out from: its owner,
// original owner and terrain (the first three fields) and its churches.
static_assert(offsetof(Territory, owner) == 0 && offsetof(Territory, originalOwner) == 2 &&
              offsetof(Territory, terrain) == 4 && sizeof(Territory) >= 8);
std::uint64_t moraleInputs(const Territory& t) {
    std::uint64_t first;
    static_assert(std::endian::native == std::endian::little);  // the owner in the lowest 16 bits
    std::memcpy(&first, &t, sizeof first);
    return (first & 0xFFFF'FFFF'FFFFull) | std::uint64_t(std::uint16_t(t.churches)) << 48;
}

// The empire's part: every figure the morale of its cells is worked out from
// (gold only as far as it matters: a debt's size, or none).
MoraleMemory::Figures moraleFigures(const Empire& e, float sum) {
    MoraleMemory::Figures f;
    f.known = true;
    f.population = e.population;
    f.foodCapacity = e.foodCapacity;
    f.unemployed = e.unemployed;
    f.gold = e.gold < 0 ? e.gold : 0;
    f.taxRate = std::bit_cast<std::uint32_t>(e.taxRate);
    f.trust = std::bit_cast<std::uint32_t>(e.trust);
    f.sum = sum;
    return f;
}

}  // namespace

void computeMorale(GameState& s) {
    const int n = s.empireCount;
    for (int i = 1; i <= n; ++i) s.emp(i).morale = 0;
    MoraleMemory& memory = s.moraleMemory;
    // Bit o: owner o's cells are not the ones, or not as, remembered.
    std::uint32_t changed = memory.known ? 0u : ~0u;
    for (std::size_t t = 0; t < memory.food.size(); ++t) {
        const std::uint32_t food = std::bit_cast<std::uint32_t>(s.terrain[t].food);
        if (food != memory.food[t]) changed = ~0u;
        memory.food[t] = food;
    }
    // First what changed, cell by cell.
    for (int r = 1; r <= kMapSize; ++r) {
        std::uint64_t* remembered = &memory.cells[std::size_t(r) * (kMapSize + 1) + 1];
        for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t, ++remembered) {
            const std::uint64_t inputs = moraleInputs(*t);
            if (inputs != *remembered) {
                // The cell left one owner's cells, joined another's, or changed.
                changed |= 1u << std::uint16_t(*remembered) | 1u << std::uint16_t(inputs);
                *remembered = inputs;
            }
        }
    }
    memory.known = true;
    // The empires to work out: whose cells or figures are not as remembered.
    // Only an empire of the game starts from 0; any other is worked out.
    std::uint32_t workOut = 0;
    for (std::size_t o = 1; o <= kMaxEmpires; ++o)
        if (int(o) > n || (changed >> o & 1u) != 0 || !(memory.empire[o] == moraleFigures(s.emp(int(o)), memory.empire[o].sum)))
            workOut |= 1u << o;
    // Their cells in map order, then owner by owner: each sum takes its
    // cells in the same order as in one pass over the map.
    std::array<CellList, kMaxEmpires + 1> cells;
    std::array<std::size_t, kMaxEmpires + 1> counts{};
    if (workOut != 0) {
        for (int r = 1; r <= kMapSize; ++r)
            for (Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t) {
                const auto owner = static_cast<std::size_t>(t->owner);  // 0..9: the reader refuses others
                if ((workOut >> owner & 1u) != 0) cells[owner][counts[owner]++] = t;
            }
    }
    Territory* const first = &s.map[0][0];
    for (std::size_t o = 1; o <= kMaxEmpires; ++o) {
        Empire& e = s.emp(int(o));
        MoraleMemory::Figures& figures = memory.empire[o];
        float* const given = memory.morale[o].data();
        std::uint8_t* const place = memory.place[o].data();
        if ((workOut >> o & 1u) == 0) {
            // The same cells as at the last count, with the same figures:
            // the morale they were given then.
            const std::size_t count = memory.count[o];
            if (count == 0) continue;
            for (std::size_t i = 0; i < count; ++i) first[place[i]].morale = given[i];
            e.morale = figures.sum;
            continue;
        }
        const std::size_t count = counts[o];
        memory.count[o] = static_cast<std::uint16_t>(count);
        if (count == 0) continue;
        e.morale = addCellMorale(s, int(o), cells[o].data(), count, e.morale);
        for (std::size_t i = 0; i < count; ++i) {
            given[i] = cells[o][i]->morale;
            place[i] = static_cast<std::uint8_t>(cells[o][i] - first);
        }
        figures = moraleFigures(e, e.morale);
        figures.known = int(o) <= n;
    }
    for (int i = 1; i <= n; ++i) s.emp(i).morale = averageMorale(s.emp(i), s.emp(i).morale);
}

namespace {

// The empire's cells in map order, found first by a loop small enough to
// run unrolled: most of the map is someone else's.
inline std::size_t listOwnCells(GameState& s, int e, CellList& cells) {
    std::size_t count = 0;
    const auto owner = static_cast<std::int16_t>(e);
    for (int r = 1; r <= kMapSize; ++r)
        for (Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t)
            if (t->owner == owner) cells[count++] = t;
    return count;
}

}  // namespace

bool computeEmpireMoraleFallsWithTax(GameState& s, int e) {
    CellList cells;
    const std::size_t count = listOwnCells(s, e, cells);
    bool falls = false;
    s.emp(e).morale = averageMorale(s.emp(e), addCellMorale(s, e, cells.data(), count, 0.0f, &falls));
    return falls;
}

void computeEmpireMorale(GameState& s, int e) {
    CellList cells;
    const std::size_t count = listOwnCells(s, e, cells);
    s.emp(e).morale = averageMorale(s.emp(e), addCellMorale(s, e, cells.data(), count, 0.0f));
}

MoraleAtTaxRates::MoraleAtTaxRates(const GameState& s, int owner) {
    // The terms of addCellMorale, the tax's one left out; each the very
    // operations of the cell formula, so that the result is the same.
    const Empire& e = s.emp(owner);
    const double population = e.population;
    const double foodShareDivisor = double(e.foodCapacity) + double(0.001f);
    work_ = 1 - quotient(double(e.unemployed), population + double(0.001f));
    trustFactor_ = double(e.trust) / 2 + 0.5;
    inDebt_ = e.gold < 0;
    if (inDebt_) debt_ = quotient(double(e.gold), population * 10 + double(0.01f));
    landCount_ = e.landCount;
    std::array<double, 10> churchDivisor;
    unsigned known = 0;
    float lowest = 0;
    const auto id = static_cast<std::int16_t>(owner);
    for (int r = 1; r <= kMapSize; ++r)
        for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t) {
            if (t->owner != id) continue;
            const auto terrain = static_cast<std::size_t>(t->terrain);
            if ((known >> terrain & 1u) == 0) {
                const std::int32_t localPopulation =
                    floorToInt32(population * double(s.terrain[terrain].food) / foodShareDivisor);
                churchDivisor[terrain] = double(localPopulation) + double(0.001f);
                known |= 1u << terrain;
            }
            float churchFactor = toSingle(double(t->churches) * 20 / churchDivisor[terrain]);
            if (churchFactor > 1) churchFactor = 1;
            lowest = std::min(lowest, churchFactor);
            cells_[count_++] = {1 + double(churchFactor), t->originalOwner != owner};
        }
    falls_ = work_ >= 0 && trustFactor_ >= 0 && 1 + double(lowest) >= 0;
}

float MoraleAtTaxRates::at(float taxRate) const {
    const double taxAndWork = (1 - double(taxRate) * 2) * work_;
    float sum = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        float m = toSingle(taxAndWork * cells_[i].churchTerm * trustFactor_);
        if (inDebt_) m = toSingle(double(m) + debt_);
        if (m > 1) m = 1;
        if (cells_[i].occupied) m = toSingle(double(m) - double(0.1f));
        if (m < 0) m = 0;
        sum = toSingle(double(sum) + double(m));
    }
    return landCount_ == 0 ? 1.0f : toSingle(double(sum) / landCount_);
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
