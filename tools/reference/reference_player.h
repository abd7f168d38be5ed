// The reference player: a plain human strategy that plays one empire through
// the keyboard alone, the measure of how hard a scenario and its computer
// players are. It is not an opponent for players and not clever on purpose:
// a beginner who follows the help texts plays about like this.
//
// It sits in a headless machine that runs the whole program (motto, title,
// scenario prompt, control selection, the turn cycle), and whenever the
// program waits for a key it decides the next one from the game state, as a
// player decides from the screens. Every key it presses is kept, so a game of
// the reference player is a key file: `vardan-replay --clock C` with those
// keys, in a folder holding the same files, plays the same game to the same
// final state.
//
// Each of its turns, in this order:
//  1. The treasury ("t"): the highest tax rate at which the morale the screen
//     shows stays at 90 % or more ("T" while it does, "t" back once it does
//     not). Below 90 % more than 1 % of the people leave every turn, and a
//     revolution waits below 33 %.
//  2. Defence: every cell next to foreign land gets garrison enough to stand
//     1.2 times the strongest army next to it (half of it while that army's
//     owner is not at war with us), counting its forts and terrain.
//  3. Churches ("c") until every cell has one per 20 of its people, the most
//     wanting cell first: churches double morale at most, and morale is what
//     lets the tax go up.
//  4. Mills ("m") wherever the terrain has room: 200 gold that bring 20 a turn
//     for every level of industry.
//  5. Forts ("f"): one on every cell next to a foreign empire, two while at war
//     with it.
//  6. Once no church and no mill is wanting (or from round 30 on): war on the
//     weakest neighbour, the one whose cells next to ours hold the fewest
//     soldiers. Armies ("a") are raised on the cell next to its weakest cell;
//     a cell of it is attacked (declared first on the diplomacy screen: "d",
//     its number, "-") once the soldiers next to it, all but one per cell,
//     beat 1.5 times the best defence it can put up. With no land route the
//     war goes by sea: ships ("n") for the force, troops embarked from the
//     coast, and all of them landed together on its weakest coastal cell once
//     they are enough.
//  7. What is left over, before the war: research in agriculture ("s"), up to
//     what counts this turn.
//  8. "E". Every report of the turns that follow gets a blank.
// Gold is spent down to a reserve of 200 plus the turn's loss, if any, so the
// treasury stays out of debt (12 % interest, and debt lowers morale).
#pragma once

#include "state/state.h"

#include <functional>
#include <string>
#include <vector>

namespace reference {

struct ReferenceSetup {
    std::string scenario;      // a file of the current folder
    std::string opponent;      // every other empire's profile; "" keeps the scenario's
    int empire = 1;            // the reference player's empire
    double clock = 43200;      // the machine's clock at the start (it seeds the game)
    int rounds = 200;          // the game is stopped undecided after this round
    bool keepKeys = false;     // keep every key pressed in the result
    // Called at each of the player's turns, on the map screen once the tax
    // is set and before anything is built (for traces).
    std::function<void(const GameState&)> onTurn;
};

enum class Outcome { Won, Lost, Undecided };

struct ReferenceResult {
    Outcome outcome = Outcome::Undecided;
    int rounds = 0;             // the round in which the game stopped
    long keys = 0;              // keys pressed in all
    std::vector<std::string> keyList;  // with keepKeys: every key, in order
    GameState final;            // the game state where it stopped
};

// Plays one game in the current folder. Throws the game's FatalError on a
// bad or missing file.
ReferenceResult playReferenceGame(const ReferenceSetup& setup);

// Plays every game on up to `threads` worker threads; the results come back
// in the order of `setups`. The first error of any game is rethrown.
std::vector<ReferenceResult> playReferenceGames(const std::vector<ReferenceSetup>& setups, unsigned threads);

// The keys as a key file that vardan-replay reads back to the same keys.
std::string keyFileText(const std::vector<std::string>& keys);

}  // namespace reference
