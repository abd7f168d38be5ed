// The counts: land, buildings, food capacity, soldiers, borders, naval shares
// and trade areas of every empire, rebuilt from the map and the stored empire
// fields. Where the counts are plain sums, the last count's sums are kept
// with what each cell gave to them, and a count takes only the cells that
// changed since out and in again: the same sums, to the last bit.
// (Professions and treasury: professions.cpp; morale: morale.cpp.)
#include "resolution/economy.h"

#include "console/numbers.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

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

// A whole sum stored into a 16-bit count, saturating at its limits.
inline std::int16_t saturated16(std::int32_t x) {
    return static_cast<std::int16_t>(x > INT16_MAX ? INT16_MAX : x < INT16_MIN ? INT16_MIN : x);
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

std::array<std::uint32_t, 10> foodBitsOf(const GameState& s) {
    std::array<std::uint32_t, 10> f;
    for (std::size_t k = 0; k < f.size(); ++k) f[k] = std::bit_cast<std::uint32_t>(s.terrain[k].food);
    return f;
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

// --- The cells as the memory keeps them ----------------------------------------
// A cell's first eight layers in two words, the ninth apart.
static_assert(offsetof(Territory, owner) == 0 && offsetof(Territory, terrain) == 4 &&
              offsetof(Territory, forts) == 6 && offsetof(Territory, churches) == 8 &&
              offsetof(Territory, universities) == 10 && offsetof(Territory, mills) == 12 &&
              offsetof(Territory, army) == 14 && offsetof(Territory, incomingTroops) == 16);
static_assert(std::endian::native == std::endian::little);  // the owner in the lowest bits

inline std::uint64_t lowWord(const Territory& t) {
    std::uint64_t w;
    std::memcpy(&w, &t.owner, sizeof w);
    return w;
}
inline std::uint64_t highWord(const Territory& t) {
    std::uint64_t w;
    std::memcpy(&w, &t.churches, sizeof w);
    return w;
}
inline int ownerOf(std::uint64_t low) { return static_cast<std::int16_t>(low); }
inline std::size_t terrainOf(std::uint64_t low) { return std::uint16_t(low >> 32); }
inline std::int16_t layer(std::uint64_t word, int k) { return static_cast<std::int16_t>(word >> (16 * k)); }

// Whether a cell's sums are plain: its owner an empire of the game or
// nobody, its terrain one of the table, none of its buildings below 0.
inline bool plainCell(std::uint64_t low, std::uint64_t high, int n) {
    constexpr std::uint64_t kFortSign = 1ull << 63;
    constexpr std::uint64_t kBuildingSigns = 0x0000'8000'8000'8000ull;  // churches, universities, mills
    return std::uint16_t(low) <= unsigned(n) && terrainOf(low) < 10 && (low & kFortSign) == 0 &&
           (high & kBuildingSigns) == 0;
}

// A cell's part of the sums, taken out (sign -1) or put in (+1).
void addCell(RecountMemory& m, const std::array<std::int32_t, 10>& food, std::uint64_t low, std::uint64_t high,
             std::int16_t incoming, int sign) {
    const auto o = static_cast<std::size_t>(ownerOf(low));
    m.land[o] += sign;
    m.foodSum[o] += sign * food[terrainOf(low)];
    m.forts[o] += sign * layer(low, 3);
    m.churches[o] += sign * layer(high, 0);
    m.universities[o] += sign * layer(high, 1);
    m.mills[o] += sign * layer(high, 2);
    m.army[o] += sign * layer(high, 3);
    m.incomingSum += sign * incoming;
    m.incomingCells += sign * (incoming != 0);
}

// A cell's owner changes from a to b: each pair of it and a neighbour is a
// border of a with the neighbour's owner no more, and one of b.
void moveBorders(RecountMemory& m, int r, int c, int a, int b) {
    auto pair = [&](int rr, int cc) {
        const auto v = static_cast<std::size_t>(ownerOf(m.cells[std::size_t(rr - 1) * kMapSize + std::size_t(cc - 1)].low));
        const auto from = static_cast<std::size_t>(a), to = static_cast<std::size_t>(b);
        m.border[from][v] = static_cast<std::int16_t>(m.border[from][v] - 1);
        m.border[v][from] = static_cast<std::int16_t>(m.border[v][from] - 1);
        m.border[to][v] = static_cast<std::int16_t>(m.border[to][v] + 1);
        m.border[v][to] = static_cast<std::int16_t>(m.border[v][to] + 1);
    };
    if (r > 1) pair(r - 1, c);
    if (r < kMapSize) pair(r + 1, c);
    if (c > 1) pair(r, c - 1);
    if (c < kMapSize) pair(r, c + 1);
}

// The memory of a map whose counts are plain, worked out from every cell;
// false (and nothing known) for any other map.
bool rememberCells(GameState& s, const std::array<std::int32_t, 10>& food) {
    RecountMemory& m = s.recountMemory;
    const std::uint32_t generation = m.generation;
    m = RecountMemory{};
    m.generation = generation;
    const int n = s.empireCount;
    if (n < 0 || n > kMaxEmpires) return false;
    std::size_t k = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t, ++k) {
            m.cells[k] = {lowWord(*t), highWord(*t)};
            m.incoming[k] = t->incomingTroops;
            if (!plainCell(m.cells[k].low, m.cells[k].high, n)) return false;
            addCell(m, food, m.cells[k].low, m.cells[k].high, m.incoming[k], 1);
        }
    // Every pair of neighbouring cells, taken once (left and right, upper
    // and lower), is a border of each of the two owners with the other.
    auto owner = [&](int r, int c) { return static_cast<std::size_t>(s.cell(r, c).owner); };
    auto pair = [&](std::size_t a, std::size_t b) {
        m.border[a][b] = static_cast<std::int16_t>(m.border[a][b] + 1);
        m.border[b][a] = static_cast<std::int16_t>(m.border[b][a] + 1);
    };
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c < kMapSize; ++c) pair(owner(r, c), owner(r, c + 1));
    for (int r = 1; r < kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) pair(owner(r, c), owner(r + 1, c));
    m.empireCount = static_cast<std::int16_t>(n);
    m.food = foodBitsOf(s);
    m.known = true;
    return true;
}

// The sums brought up to the map: each cell that is not as the memory read
// it is taken out and in again. False (and nothing known) when a changed
// cell makes the counts other than plain sums.
bool followCells(GameState& s, const std::array<std::int32_t, 10>& food) {
    RecountMemory& m = s.recountMemory;
    const int n = s.empireCount;
    std::size_t k = 0;
    for (int r = 1; r <= kMapSize; ++r, k += kMapSize) {
        if (!rowDiffersFromRecount(s, r)) continue;
        const Territory* row = &s.cell(r, 1);
        for (std::size_t c = 0; c < std::size_t(kMapSize); ++c) {
            const std::uint64_t low = lowWord(row[c]), high = highWord(row[c]);
            const std::int16_t incoming = row[c].incomingTroops;
            RecountMemory::Words& kept = m.cells[k + c];
            if (low == kept.low && high == kept.high && incoming == m.incoming[k + c]) continue;
            if (!plainCell(low, high, n)) {
                m.known = false;
                return false;
            }
            addCell(m, food, kept.low, kept.high, m.incoming[k + c], -1);
            addCell(m, food, low, high, incoming, 1);
            const int from = ownerOf(kept.low), to = ownerOf(low);
            if (from != to) {
                moveBorders(m, r, int(c) + 1, from, to);
                m.sharesKnown = false;
            }
            // What the morale of a cell comes from: its owner, original
            // owner, terrain and churches.
            if ((((low ^ kept.low) & 0xFFFF'FFFF'FFFFull) | ((high ^ kept.high) & 0xFFFFu)) != 0)
                listForMorale(m, k + c);
            kept = {low, high};
            m.incoming[k + c] = incoming;
        }
    }
    return true;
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

    std::array<std::int32_t, 10> wholeFood;
    const bool foodIsWhole = wholeFoodOfTerrains(s, wholeFood);
    RecountMemory& m = s.recountMemory;
    // Plain sums: every field takes its owner's exact sum in one saturating
    // step, the same as a step per cell (every owner is one of the empires
    // just cleared, and no count below 0 could bring a saturated sum back).
    bool plain = false;
    if (foodIsWhole) {
        if (m.known && m.empireCount == n && m.food == foodBitsOf(s))
            plain = followCells(s, wholeFood) || rememberCells(s, wholeFood);
        else
            plain = rememberCells(s, wholeFood);
    } else {
        m.known = false;
    }
    ++m.generation;
    if (plain) {
        // Each field was just cleared: it takes its sum, saturated. (Land
        // and borders, at most 225 and 900, and food capacity, at most 225
        // cells of 2^20, always fit.)
        for (std::size_t i = 0; i <= std::size_t(n); ++i) {
            Empire& e = s.emp(int(i));
            e.landCount = static_cast<std::int16_t>(m.land[i]);
            e.foodCapacity = m.foodSum[i];
            e.fortCount = saturated16(m.forts[i]);
            e.churchCount = saturated16(m.churches[i]);
            e.universityCount = saturated16(m.universities[i]);
            e.millCount = saturated16(m.mills[i]);
            e.soldiers = m.army[i];
            for (std::size_t j = 0; j <= std::size_t(n); ++j) s.border[i][j] = m.border[i][j];
        }
        // Incoming troops always belong to the empire whose turn it is,
        // whoever owns the cell they are moving into.
        if (m.incomingSum != 0) addTo(s.emp(cur).soldiers, m.incomingSum);
        finishRecount(s, m.land[0], totalShips);
        return;
    }

    // Otherwise one pass over the map sums every count of each owner in
    // plain integers, then each field takes its sum in one saturating step;
    // where a file's values could make that differ from a step per cell, the
    // count is taken again cell by cell.
    CellSums sums;
    // The four buildings of a cell lie side by side, 16 bits each: taken in
    // one load, they are summed two at a time in 32-bit halves of a 64-bit
    // word (forts and universities, churches and mills), which 225 counts
    // of at most 32767 never carry out of. Only counts that are none of them
    // negative are summed so; the or of all tells.
    static_assert(offsetof(Territory, churches) == offsetof(Territory, forts) + 2 &&
                  offsetof(Territory, universities) == offsetof(Territory, forts) + 4 &&
                  offsetof(Territory, mills) == offsetof(Territory, forts) + 6);
    constexpr std::uint64_t kEven = 0x0000'FFFF'0000'FFFFull;
    std::array<std::uint64_t, kMaxEmpires + 1> fortsAndUniversities{}, churchesAndMills{};
    std::uint64_t signBits = 0;  // the buildings of all cells or'ed: bit 15 of each for a negative count
    std::int32_t incoming = 0;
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
            ++sums.land[o];
            sums.food[o] += wholeFood[static_cast<std::size_t>(t->terrain)];
        }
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
        if (sums.land[i] != 0) addTo(e.landCount, sums.land[i]);
        // Whole numbers of food add up exactly, so rounding at every cell
        // leaves them as they are.
        if (foodIsWhole && sums.food[i] != 0) addTo(e.foodCapacity, sums.food[i]);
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
    if (incoming != 0) addTo(s.emp(cur).soldiers, incoming);
    if (!buildingsAtOnce) addBuildingsCellByCell(s);
    if (!foodIsWhole) addFoodCellByCell(s);
    const std::int32_t seaCells = sums.land[0];

    // Borders: every pair of neighbouring cells, taken once (left and right,
    // upper and lower), is a border of each of the two owners with the other.
    // Between the empires (and the sea) the count is cleared and set at once:
    // at most four a cell, it never comes near the 16-bit limit.
    std::array<std::array<std::int32_t, kMaxEmpires + 1>, kMaxEmpires + 1> pairs{};
    auto ownerAt = [&](int r, int c) { return static_cast<std::size_t>(s.cell(r, c).owner); };
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c < kMapSize; ++c) ++pairs[ownerAt(r, c)][ownerAt(r, c + 1)];
    for (int r = 1; r < kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) ++pairs[ownerAt(r, c)][ownerAt(r + 1, c)];
    for (std::size_t i = 0; i <= std::size_t(kMaxEmpires); ++i)
        for (std::size_t j = 0; j <= std::size_t(kMaxEmpires); ++j) {
            const std::int32_t count = pairs[i][j] + pairs[j][i];
            if (int(i) <= n && int(j) <= n)
                s.border[i][j] = static_cast<std::int16_t>(count);
            else if (count != 0)
                addTo(s.border[i][j], count);
        }
    finishRecount(s, seaCells, totalShips);
}

namespace {

// The empires' naval shares, soldiers afloat and trade areas, from the counts.
// The shares and areas come from the ships, the relations and the owners'
// counts alone: with the same ships and relations as when the memory's were
// worked out, and no cell's owner changed since, they are those again.
void finishRecount(GameState& s, std::int32_t seaCells, double totalShips) {
    const int n = s.empireCount;
    RecountMemory& m = s.recountMemory;
    bool same = m.known && m.sharesKnown && sameRelations(m.relation, s.relation);
    for (int i = 0; same && i <= n; ++i) same = m.ships[std::size_t(i)] == s.emp(i).ships;
    if (same) {
        for (int i = 1; i <= n; ++i) {
            Empire& e = s.emp(i);
            e.navalShare = m.navalShare[std::size_t(i)];
            e.tradeArea = m.tradeArea[std::size_t(i)];
            addTo(e.soldiers, std::int64_t(e.troopsAtSea) + e.troopsEmbarked);
            if (e.landCount == 0) e.ships = 0;
        }
        return;
    }
    if (m.known)
        for (int i = 0; i <= n; ++i) m.ships[std::size_t(i)] = s.emp(i).ships;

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

    if (m.known) {
        m.relation = s.relation;
        for (int i = 1; i <= n; ++i) {
            m.navalShare[std::size_t(i)] = s.emp(i).navalShare;
            m.tradeArea[std::size_t(i)] = s.emp(i).tradeArea;
        }
        m.sharesKnown = true;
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
    // The map is the one that recount read: where it was read into the
    // memory, every owner was an empire (or nobody), and the troops under
    // way are summed there.
    const RecountMemory& m = s.recountMemory;
    if (m.known && m.empireCount == n) return sameEmpire || m.incomingSum == 0;
    std::int32_t incoming = 0;
    bool beyond = false;  // an owner that is no empire
    for (int r = 1; r <= kMapSize; ++r)
        for (const Territory* t = &s.cell(r, 1); t != &s.cell(r, 1) + kMapSize; ++t) {
            beyond |= unsigned(t->owner) > unsigned(n);
            if (!sameEmpire) incoming += t->incomingTroops;
        }
    return n >= 0 && !beyond && (sameEmpire || incoming == 0);
}
