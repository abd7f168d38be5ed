// The end-of-turn resolution of the current empire's turn. The caller (the turn
// cycle) runs endTurn() right after it.
//
// Every report is printed only while somebody can read it (most of them while
// GameState.humanPlayers > 0, some only for a human current empire); every state
// change and every random draw happens either way, so a game of computer
// players gives the same results silently.
#pragma once

#include "state/game.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The whole resolution for the current empire, in its order: science, land
// war, sea war, diplomacy, liberations, trust, trade report, invention copying,
// treasury, food, the fate of the regime and the tidying of all empires.
void resolveTurn(Game& game);

// --- Land warfare and risings ----------------------------------------------
// The cells held by another empire than their original owner, in map order
// (cells without owner whose original owner is an empire among them).
struct OccupiedCells {
    std::array<std::uint8_t, std::size_t(kMapSize) * kMapSize> rows, columns;  // the first `count`
    std::size_t count = 0;
    void add(int row, int col) {
        rows[count] = std::uint8_t(row);
        columns[count++] = std::uint8_t(col);
    }
};
// One sweep over the map: arrivals, attacks, risings and their fights.
// `occupied`: where to list the cells the sweep leaves occupied.
void resolveLandWarfare(Game& game, OccupiedCells* occupied = nullptr);
// How strongly the free cells of the same nation around an occupied cell
// support a rising there.
float countRebelSupport(const GameState& state, int row, int col);

// --- Sea war and diplomacy -----------------------------------------------------
void resolveNavalBattles(Game& game);
void resolveDiplomacy(Game& game);
// `occupied`: the occupied cells as the land sweep left them, when nothing
// changed an owner since (else they are looked for on the map).
void liberateAlliedTerritories(Game& game, const OccupiedCells* occupied = nullptr);
void recoverTrust(GameState& state);
// Information levels of the current empire about every empire, from the
// relations (1-2: 0, 3-4: 1, 5: 2).
void setInfoLevels(GameState& state);

// --- Science -----------------------------------------------------------------------
void advanceScience(Game& game);
void reportTradeArea(Game& game);
void copyInventions(Game& game);

// --- Treasury, food and the fate of the regime ----------------------------------------
// Right after the recount of the resolution, with the map as it read it.
void settleTreasury(Game& game);
void feedPopulation(Game& game);
void decideRegimeFate(Game& game);
void overthrowRegime(Game& game);
void tidyEmpires(GameState& state);
