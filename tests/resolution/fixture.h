// Small game states for the resolution tests, on the headless backend, with
// the screen read back as text.
#pragma once

#include "console/console.h"
#include "console/random.h"
#include "platform/headless/headless.h"
#include "state/game.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace restest {

// What a player sees: the 30 rows of the text grid (trailing blanks cut), and
// the colour of the character in a cell.
std::vector<std::string> screenRows(const Console& console);
int colourAt(const Console& console, int row, int col);

// Every number of the game state that the resolution may change, as text, so
// that two states compare with one EXPECT_EQ and a difference shows where.
// humanPlayers is left out: it follows the controllers, not the play.
std::string dump(const GameState& s);

// The first seed whose opening draws satisfy `fits` (given a generator seeded
// with the candidate).
std::uint32_t seedWhere(const std::function<bool(Random&)>& fits);
// The draws a seed gives, in order.
std::vector<float> drawsOf(std::uint32_t seed, int count);

struct Table {
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};
    GameState& s = game.state;
    std::size_t keysPushed = 0;

    // Empires 1..empires named Arda, Brin, Cael, Dorn, Eryn, computer players
    // at neutrality; all sea; terrain 1 "plains" (food 1, defence 20 %), terrain
    // 2 "hills" (food 2, defence 50 %); current empire 1; nobody human.
    explicit Table(int empires = 2, std::uint32_t seed = 1);

    // Makes a land cell owned by `owner`, originally of `original` (the owner
    // when -1).
    Territory& land(int row, int col, int owner, int original = -1, int terrain = 1);
    void human(int e);  // controller "human", humanPlayers recounted
    void keys(int n = 100);
    int waits() const { return int(keysPushed - platform.keysLeft()); }
    std::uint64_t draws() const { return game.random.drawCount(); }
    std::vector<std::string> screen() const { return screenRows(console); }
    // The rows from the top down to the last that is not empty.
    std::vector<std::string> report() const;
};

}  // namespace restest
