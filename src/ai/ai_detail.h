// Small helpers shared by the computer player's steps.
#pragma once

#include "ai/ai.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace aidetail {

inline std::size_t ix(int i) { return static_cast<std::size_t>(i); }

// A quotient whose divisor may be zero (an odd profile, an empire without
// valuable land): the game treats it as 0 rather than stopping.
inline double quotient(double a, double b) { return b == 0 ? 0.0 : a / b; }
// A value divided by a science level (cubed) of 0: infinitely large, so that it
// wins every comparison it should win.
inline double overLevel(double a, double b) {
    return b == 0 ? std::numeric_limits<double>::infinity() : a / b;
}

inline int relation(const GameState& s, int a, int b) { return s.relation[ix(a)][ix(b)]; }

// The weight of a foreign army by the relation level with its owner; a level
// outside 1..5 cannot come from a checked scenario and weighs nothing.
inline double threatWeight(const AiProfile& p, int level) {
    return level >= 1 && level <= 5 ? double(p.threatWeight[ix(level)]) : 0.0;
}

inline const TerrainType& terrainOf(const GameState& s, int row, int col) {
    return s.terrain[ix(s.cell(row, col).terrain)];
}

// The four neighbours in their fixed order: up (1), down (2), left (3),
// right (4), each only when it lies on the map.
template <typename F>
void forNeighbours(int row, int col, F&& f) {
    if (row > 1) f(row - 1, col, 1);
    if (row < kMapSize) f(row + 1, col, 2);
    if (col > 1) f(row, col - 1, 3);
    if (col < kMapSize) f(row, col + 1, 4);
}

// The current empire's cells: as the need map listed them, else from the
// map into `scratch`.
inline const CellList& ownCells(const GameState& s, const AiTurn& t, CellList& scratch) {
    if (t.ownListed) return t.own;
    scratch.count = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            if (s.cell(r, c).owner == s.currentEmpire) scratch.add(r, c);
    return scratch;
}

inline void neighbourAt(int row, int col, int direction, int& nr, int& nc) {
    nr = row;
    nc = col;
    switch (direction) {
        case 1: nr = row - 1; break;
        case 2: nr = row + 1; break;
        case 3: nc = col - 1; break;
        default: nc = col + 1; break;
    }
}

}  // namespace aidetail
