// The context every operation that prints, waits or draws random numbers takes.
#pragma once

#include "console/console.h"
#include "console/random.h"
#include "state/state.h"

#include <array>
#include <memory>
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

// What the spectator screen last drew (kept by the screen, so that its next
// redraw draws only what changed).
struct SpectatorPicture;

struct Game {
    explicit Game(Console& c) : console(c) {}
    GameState state;
    Console& console;
    Random random;
    // One per empire: neighbouring empires may well play by different files.
    std::array<RememberedProfile, kMaxEmpires + 1> profiles{};

    std::shared_ptr<SpectatorPicture> spectatorPicture;

    float randomUnit() { return random.randomUnit(); }
};
