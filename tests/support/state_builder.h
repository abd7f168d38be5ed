// Small game states built in code: an all-sea map with a few empires, two
// land terrains, neutral relations (alliance with oneself). Tests then own
// the cells they need.
#pragma once

#include "state/state.h"

#include <string>

namespace fixture {

constexpr int kPlains = 1;  // food 10, resources 2, defence .25, colour 10
constexpr int kHills = 2;   // food 5, resources 1, defence .5, colour 6

inline GameState makeState(int empires) {
    GameState s;
    initConstants(s);
    initNewGame(s);
    s.empireCount = static_cast<std::int16_t>(empires);
    s.currentEmpire = 1;
    s.turn = 1;
    s.terrain[kPlains] = {"plains", 10, 2, 0.25f, 10};
    s.terrain[kHills] = {"hills", 5, 1, 0.5f, 6};
    for (int a = 0; a <= kMaxEmpires; ++a)
        for (int b = 0; b <= kMaxEmpires; ++b) s.relation[a][b] = a == b ? 5 : 2;
    for (int e = 1; e <= empires; ++e) {
        Empire& m = s.emp(e);
        m.name = "Empire" + std::to_string(e);
        m.controller = "human";
        m.population = 10000;
        m.gold = 1000;
        m.taxRate = 0.1f;
        m.trust = 1;
        for (int f = 1; f <= kScienceFields; ++f) m.science[f] = 1;
    }
    return s;
}

// Gives the cell [r][c] to empire o (also its original owner) with terrain t.
inline Territory& own(GameState& s, int r, int c, int o, int t = kPlains) {
    Territory& cell = s.cell(r, c);
    cell.owner = static_cast<std::int16_t>(o);
    cell.originalOwner = static_cast<std::int16_t>(o);
    cell.terrain = static_cast<std::int16_t>(t);
    return cell;
}

// Owns every cell of the rectangle rows r1..r2, columns c1..c2.
inline void ownBlock(GameState& s, int r1, int c1, int r2, int c2, int o, int t = kPlains) {
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) own(s, r, c, o, t);
}

inline void setRelation(GameState& s, int a, int b, int level) {
    s.relation[a][b] = static_cast<std::int16_t>(level);
    s.relation[b][a] = static_cast<std::int16_t>(level);
}

}  // namespace fixture
