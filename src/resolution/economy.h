// The economic model: the derived figures of every empire, recomputed from the
// map and the stored fields whenever a screen, a computer player or the turn
// resolution needs them. Pure: nothing printed, nothing drawn.
#pragma once

#include "state/state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

void recountAggregates(GameState& state);
// Whether two relation matrices are the same: one comparison of the whole
// (the matrix is 100 plain 16-bit numbers, side by side).
inline bool sameRelations(const EmpireMatrix<std::int16_t>& a, const EmpireMatrix<std::int16_t>& b) {
    static_assert(sizeof(EmpireMatrix<std::int16_t>) == sizeof(std::int16_t) * (kMaxEmpires + 1) * (kMaxEmpires + 1));
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}
// Whether some cell of map row r (1..15) is not as the recount's memory read
// it. A row's cells are compared 16 bytes at a time, their differences or'ed,
// then tested once.
inline bool rowDiffersFromRecount(const GameState& state, int r) {
    static_assert(offsetof(Territory, owner) == 0 && offsetof(Territory, incomingTroops) == 16);
    using Words = std::uint64_t __attribute__((vector_size(16)));
    const RecountMemory& m = state.recountMemory;
    const Territory* const row = &state.cell(r, 1);
    const std::size_t k = std::size_t(r - 1) * kMapSize;
    Words differ{};
    int incoming = 0;
    for (std::size_t c = 0; c < std::size_t(kMapSize); ++c) {
        Words now, read;
        std::memcpy(&now, &row[c].owner, sizeof now);
        std::memcpy(&read, &m.cells[k + c], sizeof read);
        differ |= now ^ read;
        incoming |= row[c].incomingTroops ^ m.incoming[k + c];
    }
    return (differ[0] | differ[1]) != 0 || incoming != 0;
}
// Whether recountAggregates, run again now, would change nothing, when it
// last ran with empire `recountedFor` current and nothing it reads has
// changed since but the current empire. True unless that run wrote off the
// ships of an empire without land (the next run's total of ships, and so
// every naval share, is smaller), troops are under way and the current
// empire is another, or a cell's owner is beyond the empires (its counts
// are added to, not set).
bool recountStillHolds(const GameState& state, int recountedFor);
// recountAggregates, remembering what it read and wrote ...
void rememberAggregates(GameState& state);
// ... and recountAggregates again, unless nothing it reads has changed since
// rememberAggregates last ran: then what that wrote is written back (the
// same to the last bit; the figures it writes may have been changed since,
// as the food step changes the food capacity).
void recallAggregates(GameState& state);
void assignProfessions(GameState& state);
void computeMorale(GameState& state);
// computeMorale, right after recountAggregates, with the map as that count
// read it (the cells' morale as the last morale count left it): only the
// cells the recounts saw change since the last morale count are looked at.
void computeMoraleAfterRecount(GameState& state);
// A cell (by its number in map order) whose owner, original owner, terrain or
// churches may differ between the recount's memory and the morale's.
inline void listForMorale(RecountMemory& m, std::size_t k) {
    if (m.moraleCellCount < m.moraleCells.size())
        m.moraleCells[m.moraleCellCount++] = static_cast<std::uint8_t>(k);
    else
        m.moraleAll = true;
}
// computeMorale, where since the last one nothing changed but empire e's
// tax rate: only e's cells (those that count listed) are worked out again.
void computeMoraleAfterTaxChange(GameState& state, int e);
// The same for the cells of empire e (1..N) and its average only; every other
// value is left as it was. For callers that try many settings of one empire.
void computeEmpireMorale(GameState& state, int e);
// computeEmpireMorale, and whether the empire's morale can only stay or fall
// as its tax rate rises with nothing else changed (true for any sensible
// empire; a file's negative churches, trust or population can break it).
bool computeEmpireMoraleFallsWithTax(GameState& state, int e);
// Empire e's morale at any tax rate, all else as it stands, for the tax
// search, which tries several: its cells and what of their morale the tax
// does not touch are worked out once, then each rate is one pass over them.
// at(rate) is the Empire.morale computeEmpireMorale would leave with that
// rate, to the last bit; nothing is written.
class MoraleAtTaxRates {
public:
    MoraleAtTaxRates(const GameState& state, int e);
    // The same right after computeMorale(state): the empire's cells are
    // those the count listed, not looked for on the map.
    static MoraleAtTaxRates ofCounted(const GameState& state, int e);
    float at(float taxRate) const;
    // As computeEmpireMoraleFallsWithTax says.
    bool fallsWithTax() const { return falls_; }

private:
    struct Cell {
        double churchTerm;  // 1 + the church factor
        bool occupied;
    };
    MoraleAtTaxRates(const GameState& state, int e, bool counted);
    void take(const GameState& state, int e, const Territory& t);
    std::array<double, 10> churchDivisor_;  // by terrain, where known_ has its bit
    unsigned known_ = 0;
    float lowest_ = 0;
    double population_ = 0, foodShareDivisor_ = 0;
    std::array<Cell, std::size_t(kMapSize) * kMapSize> cells_;  // the first count_ (no need to clear the rest)
    std::size_t count_ = 0;
    double work_ = 0, trustFactor_ = 0, debt_ = 0;
    bool inDebt_ = false, falls_ = false;
    int landCount_ = 0;
};
// Fills state.treasuryFlow for empire e (1..N) and returns it.
const TreasuryFlow& computeTreasuryFlow(GameState& state, int e);
