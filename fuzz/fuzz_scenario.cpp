// The scenario reader and the terrain reader on any bytes. A file that reads
// is then played for one silent computer turn (every controller given the
// default profile), so values the reader lets through — negative counts,
// extreme singles, any layout of owners — must not make the turn misbehave;
// and the save written after it must read back.
#include "ai/ai.h"
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "fuzz_common.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

#include <array>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::enterScratch();
    fuzzing::writeFile("fuzz.scn", data, size);
    // One machine and screen for the whole run: opening a screen clears a
    // frame of 300 KB, which would cost more than reading most inputs.
    static platform::HeadlessPlatform machine;
    static Console console(machine);
    static const std::array<TerrainType, 10> shippedTerrain = [] {
        GameState t;
        loadTerrain(t);
        return t.terrain;
    }();
    machine.setPollsBeforeStop(1);
    Game game(console);
    GameState& s = game.state;
    initConstants(s);
    initNewGame(s);
    try {
        loadScenario(s, "fuzz.scn");
    } catch (const FatalError&) {
        return 0;
    }
    // The same bytes as a terrain table; the shipped one when they do not read.
    try {
        loadTerrain(s, "fuzz.scn");
    } catch (const FatalError&) {
        s.terrain = shippedTerrain;
    }
    try {
        for (int e = 1; e <= s.empireCount; ++e) s.emp(e).controller = "default.ai";
        s.humanPlayers = 0;
        setInfoLevels(s);
        computeFrontDistance(s);
        recountAggregates(s);
        if (s.emp(s.currentEmpire).landCount > 0) {
            playComputerTurn(game);
            resolveTurn(game);
            endTurn(game);
        }
        writeScenario(s, "fuzz-out.scn", true);
    } catch (const FatalError&) {
        return 0;
    }
    // What the game writes, it reads back.
    GameState back;
    initConstants(back);
    try {
        loadScenario(back, "fuzz-out.scn");
    } catch (const FatalError& e) {
        std::fprintf(stderr, "the save does not read back: %s\n", e.what());
        std::abort();
    }
    if (back.empireCount != s.empireCount || back.turn != s.turn || back.emp(1).name != s.emp(1).name) std::abort();
    return 0;
}
