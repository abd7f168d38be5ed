// The context every operation that prints, waits or draws random numbers takes.
#pragma once

#include "console/console.h"
#include "console/random.h"
#include "state/state.h"

#include <array>
#include <string>

// The numbers of a computer player's profile file, as its text last read.
// The file is read every turn (it may be edited during play, and the file
// decides); its text is converted again only when it differs from the last.
struct RememberedProfile {
    static constexpr int kNumbers = 36;
    bool known = false;
    std::string text;
    std::array<float, kNumbers> numbers{};
};

struct Game {
    explicit Game(Console& c) : console(c) {}
    GameState state;
    Console& console;
    Random random;
    // One per empire: neighbouring empires may well play by different files.
    std::array<RememberedProfile, kMaxEmpires + 1> profiles{};
    // The desktop program turns this on: "autosave.scn" at every human turn.
    bool autosave = false;
    bool autosaveFailed = false;  // said once

    float randomUnit() { return random.randomUnit(); }
};
