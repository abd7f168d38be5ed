// The context every operation that prints, waits or draws random numbers takes.
#pragma once

#include "console/console.h"
#include "console/file_identity.h"
#include "console/random.h"
#include "state/state.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The numbers of a computer player's profile file, as last read. A modder
// may edit the file during play, and the file decides: it is read again
// whenever the file system says it may have changed since (its identity
// differs or is too recent to tell), and its text is converted again only
// when it differs from the last.
struct RememberedProfile {
    static constexpr int kNumbers = 36;
    std::string fileName;
    bool known = false;
    std::string text;
    std::array<float, kNumbers> numbers{};
    // The file as it was when `numbers` were read from it, if it could tell.
    std::optional<FileIdentity> identity;
    // Vouched for by a change watch: as long as its generation is this one.
    bool watched = false;
    std::uint64_t watchGeneration = 0;
    long reads = 0;    // how often the file was opened and read
    long lookups = 0;  // how often the file system was asked for its identity
};

// The front distances as last worked out, with what they were worked out
// from (the owners of the cells and the relations between the empires).
struct RememberedFrontDistances {
    bool known = false;
    int empireCount = 0;
    EmpireMatrix<std::int16_t> relation{};
    std::array<std::int16_t, kMapSize * kMapSize> owners{};
    std::array<std::int16_t, kMapSize * kMapSize> distances{};
};

// What the spectator screen last drew (kept by the screen, so that its next
// redraw draws only what changed).
struct SpectatorPicture;
// The same for the map screen.
struct MapScreenPicture;

struct Game {
    explicit Game(Console& c) : console(c) {}
    GameState state;
    Console& console;
    Random random;
    // One per profile file in play (empires of one character share it),
    // and the watch that tells when one may have changed.
    std::vector<RememberedProfile> profiles;
    ChangeWatch profileWatch;
    // The desktop program turns this on: "autosave.scn" at every human turn.
    bool autosave = false;
    bool autosaveFailed = false;  // said once

    RememberedFrontDistances frontDistances;
    // The empire-turns played to their end (resolution and endTurn()) since
    // the program started, by who played them: for the tools that measure.
    struct PlayedTurns {
        std::uint64_t computer = 0;
        std::uint64_t human = 0;
    } played;
    std::shared_ptr<SpectatorPicture> spectatorPicture;
    std::shared_ptr<MapScreenPicture> mapScreenPicture;

    float randomUnit() { return random.randomUnit(); }
};
