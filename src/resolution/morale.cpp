// Morale: of every cell and every empire, from the taxes, the work, the
// churches, the trust, the debts and the occupied land; remembered where
// nothing it comes from changed since the last count.
#include "resolution/economy.h"

#include "console/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A division whose divisor may be zero: gives 0 instead of inf/NaN.
double quotient(double a, double b) { return b == 0 ? 0.0 : a / b; }

}  // namespace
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

namespace {

// The empires' morale, where bit o of `changed` says that owner o's cells
// are not all as remembered and bit o of `moved` that they are not the same
// cells; the memory's cells are already those of the map.
void workOutMorale(GameState& s, std::uint32_t changed, std::uint32_t moved) {
    const int n = s.empireCount;
    MoraleMemory& memory = s.moraleMemory;
    memory.known = true;
    // Bit o: owner o's figures are not as remembered. Only an empire of the
    // game starts from 0; any other is worked out.
    std::uint32_t workOut = changed;
    for (std::size_t o = 1; o <= kMaxEmpires; ++o)
        if (int(o) > n || !(memory.empire[o] == moraleFigures(s.emp(int(o)), memory.empire[o].sum)))
            workOut |= 1u << o;
    workOut &= 0x3FEu;
    // The cells of the empires to work out, in map order (each sum takes its
    // cells in the same order as in one pass over the map): looked for on
    // the map where they are not the same cells, otherwise as the last
    // count listed them.
    const std::uint32_t lookFor = workOut & moved;
    std::array<CellList, kMaxEmpires + 1> cells;
    std::array<std::size_t, kMaxEmpires + 1> counts{};
    if (lookFor != 0) {
        for (int r = 1; r <= kMapSize; ++r)
            for (Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t) {
                const auto owner = static_cast<std::size_t>(t->owner);  // 0..9: the reader refuses others
                if ((lookFor >> owner & 1u) != 0) cells[owner][counts[owner]++] = t;
            }
    }
    Territory* const first = &s.map[0][0];
    for (std::size_t o = 1; o <= kMaxEmpires; ++o) {
        Empire& e = s.emp(int(o));
        MoraleMemory::Figures& figures = memory.empire[o];
        std::uint8_t* const place = memory.place[o].data();
        if ((workOut >> o & 1u) == 0) {
            // The same cells as at the last count, with the same figures:
            // the morale they were given then (which they have).
            if (memory.count[o] != 0) e.morale = figures.sum;
            continue;
        }
        std::size_t count;
        if ((lookFor >> o & 1u) != 0) {
            count = counts[o];
            memory.count[o] = static_cast<std::uint16_t>(count);
            for (std::size_t i = 0; i < count; ++i) place[i] = static_cast<std::uint8_t>(cells[o][i] - first);
        } else {
            count = memory.count[o];
            for (std::size_t i = 0; i < count; ++i) cells[o][i] = first + place[i];
        }
        if (count == 0) continue;
        e.morale = addCellMorale(s, int(o), cells[o].data(), count, e.morale);
        for (std::size_t i = 0; i < count; ++i) memory.cellMorale[place[i]] = cells[o][i]->morale;
        figures = moraleFigures(e, e.morale);
        figures.known = int(o) <= n;
    }
    for (int i = 1; i <= n; ++i) s.emp(i).morale = averageMorale(s.emp(i), s.emp(i).morale);
}

// Whether the food of some terrain is not the one of the memory's count.
bool foodChanged(const GameState& s) {
    for (std::size_t t = 0; t < s.moraleMemory.food.size(); ++t)
        if (std::bit_cast<std::uint32_t>(s.terrain[t].food) != s.moraleMemory.food[t]) return true;
    return false;
}

}  // namespace

void computeMorale(GameState& s) {
    const int n = s.empireCount;
    for (int i = 1; i <= n; ++i) s.emp(i).morale = 0;
    MoraleMemory& memory = s.moraleMemory;
    // Bit o: owner o's cells are not all as remembered; not the same cells.
    std::uint32_t changed = memory.known ? 0u : ~0u;
    std::uint32_t moved = changed;
    if (foodChanged(s)) changed = ~0u;
    for (std::size_t t = 0; t < memory.food.size(); ++t) memory.food[t] = std::bit_cast<std::uint32_t>(s.terrain[t].food);
    // One pass over the map: what changed, cell by cell, and every owned
    // cell given the morale it had at the last count (the cells worked out
    // again then get their own). A cell that changed may now differ from
    // what the recount read.
    RecountMemory& counted = s.recountMemory;
    std::size_t k = 0;
    for (int r = 1; r <= kMapSize; ++r) {
        const std::size_t row = std::size_t(r) * (kMapSize + 1);
        Territory* const inRow = &s.cell(r, 0);
        for (std::size_t c = 1; c <= std::size_t(kMapSize); ++c, ++k) {
            Territory& t = inRow[c];
            const std::uint64_t inputs = moraleInputs(t);
            std::uint64_t& remembered = memory.cells[row + c];
            if (inputs != remembered) {
                // The cell left one owner's cells, joined another's, or changed.
                const std::uint32_t owners = 1u << std::uint16_t(remembered) | 1u << std::uint16_t(inputs);
                changed |= owners;
                if (std::uint16_t(remembered) != std::uint16_t(inputs)) moved |= owners;
                remembered = inputs;
                listForMorale(counted, k);
            }
            if (t.owner != 0) t.morale = memory.cellMorale[row + c];
        }
    }
    workOutMorale(s, changed, moved);
}

void computeMoraleAfterRecount(GameState& s) {
    RecountMemory& m = s.recountMemory;
    MoraleMemory& memory = s.moraleMemory;
    if (!m.known || m.moraleAll || !memory.known || foodChanged(s)) {
        computeMorale(s);
    } else {
        for (int i = 1; i <= s.empireCount; ++i) s.emp(i).morale = 0;
        // The map is as the recount read it: only the cells listed may be
        // other than in the memory.
        std::uint32_t changed = 0, moved = 0;
        Territory* const first = &s.map[0][0];
        for (std::size_t i = 0; i < m.moraleCellCount; ++i) {
            const std::size_t k = m.moraleCells[i];
            const std::size_t place = (k / kMapSize + 1) * (kMapSize + 1) + k % kMapSize + 1;
            const std::uint64_t inputs = moraleInputs(first[place]);
            std::uint64_t& remembered = memory.cells[place];
            if (inputs == remembered) continue;
            const std::uint32_t owners = 1u << std::uint16_t(remembered) | 1u << std::uint16_t(inputs);
            changed |= owners;
            if (std::uint16_t(remembered) != std::uint16_t(inputs)) moved |= owners;
            remembered = inputs;
        }
        workOutMorale(s, changed, moved);
    }
    // The memory's cells are now the map's, which is what the recount read.
    if (m.known) {
        m.moraleCellCount = 0;
        m.moraleAll = false;
    }
}

void computeMoraleAfterTaxChange(GameState& s, int o) {
    MoraleMemory& memory = s.moraleMemory;
    Empire& e = s.emp(o);
    const auto k = static_cast<std::size_t>(o);
    const std::size_t count = memory.count[k];
    Territory* const first = &s.map[0][0];
    CellList cells;
    for (std::size_t i = 0; i < count; ++i) cells[i] = first + memory.place[k][i];
    // As computeMorale: the sum from 0, and none at all without cells.
    const float sum = count == 0 ? 0.0f : addCellMorale(s, o, cells.data(), count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) memory.cellMorale[memory.place[k][i]] = cells[i]->morale;
    memory.empire[k] = moraleFigures(e, sum);
    e.morale = averageMorale(e, sum);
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

inline void MoraleAtTaxRates::take(const GameState& s, int owner, const Territory& t) {
    const auto terrain = static_cast<std::size_t>(t.terrain);
    if ((known_ >> terrain & 1u) == 0) {
        const std::int32_t localPopulation = floorToInt32(population_ * double(s.terrain[terrain].food) / foodShareDivisor_);
        churchDivisor_[terrain] = double(localPopulation) + double(0.001f);
        known_ |= 1u << terrain;
    }
    float churchFactor = toSingle(double(t.churches) * 20 / churchDivisor_[terrain]);
    if (churchFactor > 1) churchFactor = 1;
    lowest_ = std::min(lowest_, churchFactor);
    cells_[count_++] = {1 + double(churchFactor), t.originalOwner != owner};
}

MoraleAtTaxRates::MoraleAtTaxRates(const GameState& s, int owner) : MoraleAtTaxRates(s, owner, false) {}

MoraleAtTaxRates MoraleAtTaxRates::ofCounted(const GameState& s, int owner) { return MoraleAtTaxRates(s, owner, true); }

MoraleAtTaxRates::MoraleAtTaxRates(const GameState& s, int owner, bool counted) {
    // The terms of addCellMorale, the tax's one left out; each the very
    // operations of the cell formula, so that the result is the same.
    const Empire& e = s.emp(owner);
    population_ = e.population;
    foodShareDivisor_ = double(e.foodCapacity) + double(0.001f);
    work_ = 1 - quotient(double(e.unemployed), population_ + double(0.001f));
    trustFactor_ = double(e.trust) / 2 + 0.5;
    inDebt_ = e.gold < 0;
    if (inDebt_) debt_ = quotient(double(e.gold), population_ * 10 + double(0.01f));
    landCount_ = e.landCount;
    if (counted) {
        // The count's list: the empire's cells in map order.
        const MoraleMemory& memory = s.moraleMemory;
        const auto o = static_cast<std::size_t>(owner);
        const Territory* const first = &s.map[0][0];
        for (std::size_t i = 0; i < memory.count[o]; ++i) take(s, owner, first[memory.place[o][i]]);
    } else {
        const auto id = static_cast<std::int16_t>(owner);
        for (int r = 1; r <= kMapSize; ++r)
            for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t)
                if (t->owner == id) take(s, owner, *t);
    }
    falls_ = work_ >= 0 && trustFactor_ >= 0 && 1 + double(lowest_) >= 0;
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

