// The scenario reader and the terrain reader on any bytes. A file that reads
// is then played for one silent computer turn (every controller given the
// default profile), so values the reader lets through — negative counts,
// extreme singles, any layout of owners — must not make the turn misbehave.
#include "ai/ai.h"
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "fuzz_common.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::enterScratch();
    fuzzing::writeFile("fuzz.scn", data, size);
    platform::HeadlessPlatform machine;
    machine.setPollsBeforeStop(1);
    Console console(machine);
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
    fuzzing::writeFile("terrain.typ", data, size);
    bool terrainRead = true;
    try {
        loadTerrain(s);
    } catch (const FatalError&) {
        terrainRead = false;
    }
    std::filesystem::copy_file(VARDAN_DATA_DIR "/terrain.typ", "terrain.typ",
                               std::filesystem::copy_options::overwrite_existing);
    if (!terrainRead) loadTerrain(s);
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
    }
    return 0;
}
