// The context every operation that prints, waits or draws random numbers takes.
#pragma once

#include "console/console.h"
#include "console/random.h"
#include "state/state.h"

struct Game {
    explicit Game(Console& c) : console(c) {}
    GameState state;
    Console& console;
    Random random;

    float randomUnit() { return random.randomUnit(); }
};
