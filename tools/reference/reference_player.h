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
// Each of its turns, in this order (the gold spent down to a reserve of 200
// plus the turn's loss, if any):
//  1. The treasury ("t"): the highest tax rate at which the morale the screen
//     shows stays at 90 % or more ("T" while it does, one "t" back once it
//     does not; "t" down to it when it starts below). Below 90 % more than
//     1 % of the people leave every turn, and a revolution waits below 33 %.
//  2. A turn that loses gold sends soldiers home ("A") until their upkeep
//     (30 a turn each) no longer eats the treasury: what stands beyond the
//     garrison a cell wants first, one soldier always left.
//  3. Defence: every cell next to foreign land gets the garrison to stand 0.8
//     of the strongest army next to it (0.4 while its owner is not at war
//     with us), counting the cell's forts and terrain ("a").
//  4. Mills ("m") wherever the terrain has room: 200 gold that bring 20 a
//     turn for every level of industry.
//  5. Churches ("c") until every cell has one per 20 of its people, the most
//     wanting cell first: churches double morale at most, and morale is what
//     lets the tax go up.
//  6. Once no mill and no church is wanting (or from round 30 on): war on
//     one neighbour at a time, one already at war with us first, else the
//     one whose cells next to ours hold the fewest soldiers; peace ("+") is
//     offered to every other empire at war with us. A cell of the enemy is
//     attacked with all but one unit of every own cell next to it once they
//     beat 1.5 times the best defence it can put up (its garrison at the
//     luckiest draw, and its volunteers), the war declared first ("-") in
//     the same turn. The gold left is raised as armies next to its weakest
//     cell, while all soldiers' upkeep stays within half of the taxes. With
//     no land route the war goes by sea: ships ("n") for the force, troops
//     embarked from the coast, and all of them landed together on its
//     weakest coastal cell once they are enough.
//  7. Forts ("f"): one on every cell next to a foreign empire, two while at
//     war with it.
//  8. Research ("s") up to what counts this turn: agriculture (the people
//     who pay the taxes eat) and military (every battle multiplies it),
//     agriculture first while it is below 2, then the lower of the two.
//  9. The attitudes of steps 6 on the diplomacy screen ("d"), then "E".
// Every report of the turns that follow gets a blank. The game is over for
// it when its last cell is gone or its ruler overthrown (lost), when it holds
// every owned cell (won), or after the last round asked for (undecided).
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
