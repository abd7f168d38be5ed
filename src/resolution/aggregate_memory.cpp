// The memory of a recount: the turn cycle recounts at the start of every
// turn, and mostly nothing the recount reads has changed since the end of
// the last turn's resolution counted; comparing what it reads costs less
// than counting it.
#include "resolution/economy.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

std::array<std::uint32_t, 10> foodBits(const GameState& s) {
    std::array<std::uint32_t, 10> f;
    for (std::size_t t = 0; t < f.size(); ++t) f[t] = std::bit_cast<std::uint32_t>(s.terrain[t].food);
    return f;
}

std::array<std::int16_t, 3> afloatOf(const Empire& e) { return {e.ships, e.troopsAtSea, e.troopsEmbarked}; }

}  // namespace

void rememberAggregates(GameState& s) {
    AggregateMemory& m = s.aggregateMemory;
    m.known = false;
    m.empireCount = s.empireCount;
    m.currentEmpire = s.currentEmpire;
    m.food = foodBits(s);
    m.relation = s.relation;
    for (std::size_t i = 0; i <= std::size_t(kMaxEmpires); ++i) m.afloat[i] = afloatOf(s.emp(int(i)));
    recountAggregates(s);
    // The cells' layers as the count read them stay in its own memory,
    // where it keeps them: a map whose counts it does not keep is not
    // remembered here either.
    const RecountMemory& read = s.recountMemory;
    if (!read.known) return;
    m.generation = read.generation;
    m.anyIncoming = read.incomingCells != 0;
    for (int i = 0; i <= s.empireCount; ++i) {
        const Empire& e = s.emp(i);
        AggregateMemory::Counts& n = m.counts[std::size_t(i)];
        n.landCount = e.landCount;
        n.fortCount = e.fortCount;
        n.churchCount = e.churchCount;
        n.universityCount = e.universityCount;
        n.millCount = e.millCount;
        n.ships = e.ships;
        n.foodCapacity = e.foodCapacity;
        n.soldiers = e.soldiers;
        n.navalShare = e.navalShare;
        n.tradeArea = e.tradeArea;
    }
    m.border = s.border;
    m.known = true;
}

void recallAggregates(GameState& s) {
    const AggregateMemory& m = s.aggregateMemory;
    // The current empire counts only the troops under way (which are
    // compared with the cells): without any, whose turn it is makes no
    // difference.
    const RecountMemory& read = s.recountMemory;
    bool same = m.known && read.known && read.generation == m.generation && m.empireCount == s.empireCount &&
                (!m.anyIncoming || m.currentEmpire == s.currentEmpire) && m.food == foodBits(s) &&
                sameRelations(m.relation, s.relation);
    for (std::size_t i = 0; same && i <= std::size_t(kMaxEmpires); ++i) same = m.afloat[i] == afloatOf(s.emp(int(i)));
    for (int r = 1; same && r <= kMapSize; ++r) same = !rowDiffersFromRecount(s, r);
    if (!same) {
        recountAggregates(s);
        return;
    }
    for (int i = 0; i <= s.empireCount; ++i) {
        Empire& e = s.emp(i);
        const AggregateMemory::Counts& n = m.counts[std::size_t(i)];
        e.landCount = n.landCount;
        e.fortCount = n.fortCount;
        e.churchCount = n.churchCount;
        e.universityCount = n.universityCount;
        e.millCount = n.millCount;
        e.foodCapacity = n.foodCapacity;
        e.soldiers = n.soldiers;
        e.navalShare = n.navalShare;
        // The count leaves the ships and the trade area of "no empire" alone.
        if (i > 0) {
            e.ships = n.ships;
            e.tradeArea = n.tradeArea;
        }
    }
    const std::size_t width = std::size_t(s.empireCount + 1) * sizeof(std::int16_t);
    for (std::size_t i = 0; i <= std::size_t(s.empireCount); ++i) std::memcpy(s.border[i].data(), m.border[i].data(), width);
}
