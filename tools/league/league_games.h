// All-computer games played silently on the headless backend, each one
// recorded so that the league can tell what the empires did, and many of
// them played at once on worker threads.
#pragma once

#include "state/state.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace league {

// The round at which a profile's learning is compared.
constexpr int kScienceRound = 200;
// The opening rounds in which the map should already change hands.
constexpr int kOpeningRounds = 100;

// What one empire did during one game.
struct EmpireRecord {
    std::string controller;
    long attacks = 0;       // enemy territories it sent troops into, one per territory and turn
    long turnsPlayed = 0;   // its turns (one per round while it holds land)
    double allies = 0;      // summed over its turns: living empires in alliance with it
    double partners = 0;    // ... living empires at trade, friendship or alliance with it
    double tradeArea = 0;   // ... its trade area
    bool aliveAtScienceRound = false;
    double scienceAtScienceRound = 0;  // mean of its six levels, when it was alive then
};

struct GameRecord {
    int winner = 0;                // empire left alone at the end, 0 when the rounds ran out
    int rounds = 0;                // the round in which the game ended (the limit + 1 without a winner)
    long openingChanges = 0;       // cells that changed owner in the opening rounds
    bool storeAtLimit = false;     // some stored count stood at its type's limit after a turn
    // A game of the reference player: 1 it won, 2 it lost, 3 nobody won; 0
    // for a game of computer players only.
    int reference = 0;
    std::vector<std::array<std::int16_t, kMaxEmpires + 1>> land;  // per round, from round 1, when kept
    int empireCount = 0;
    std::array<EmpireRecord, kMaxEmpires + 1> empires{};
    std::array<std::string, kMaxEmpires + 1> names{};
};

struct GameSetup {
    std::string scenario;
    // Controllers dealt to the empires in turn, empire 1 taking the one at
    // `offset` (so A, B, A, B … or B, A, B, A … for two); an empty list keeps
    // the scenario's own (a "human" one played by "default.ai", as in every
    // all-computer game).
    std::vector<std::string> controllers;
    std::size_t offset = 0;
    double clock = 0;
    int rounds = 1000;
    bool keepLand = false;
    // The reference player plays empire 1 against the one controller given
    // (every other empire plays it).
    bool reference = false;
};

// Whether any stored count of the game stands at the limit of its type
// (ships, troops, buildings and armies at 32767, population and gold at
// 2147483647, or at the negative ends): the game then no longer plays by its
// formulas but by the saturation that keeps it going.
bool storeAtLimit(const GameState& s);

// The empire the reference player takes: the one a player takes in every
// shipped scenario.
constexpr int kReferenceEmpire = 1;

// Plays one game of the reference player (setup.reference) in the current
// directory; only the outcome, the rounds, the names and controllers at the
// end and whether a store stood at its limit then are recorded.
GameRecord playReferenceRecord(const GameSetup& setup);

// Plays one game in the current directory. Throws the game's FatalError on a
// bad or missing file.
GameRecord playRecordedGame(const GameSetup& setup);

// Plays every game on up to `threads` worker threads (at least one); the
// records come back in the order of `setups`, so a league's figures do not
// depend on the threads. The first error of any game is rethrown.
std::vector<GameRecord> playAll(const std::vector<GameSetup>& setups, unsigned threads);

}  // namespace league
