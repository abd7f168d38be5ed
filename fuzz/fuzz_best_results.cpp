// The best-results file on any bytes: read by control selection for nine
// empires and shown on its table, then read and rewritten by the victory
// screen of a two-empire game (which must carry over what it can of the
// higher slots).
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "fuzz_common.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "screens/screens.h"
#include "state/scenario.h"

namespace {

void runWith(int empires, const std::uint8_t* data, std::size_t size, bool victory) {
    fuzzing::writeFile("bestturn.txt", data, size);
    platform::HeadlessPlatform machine;
    machine.setPollsBeforeStop(1);
    Console console(machine);
    Game game(console);
    GameState& s = game.state;
    initConstants(s);
    initNewGame(s);
    s.empireCount = static_cast<std::int16_t>(empires);
    s.currentEmpire = 1;
    s.turn = 5;
    for (int e = 1; e <= empires; ++e) {
        s.emp(e).name = "Empire " + std::to_string(e);
        s.emp(e).controller = "default.ai";
    }
    s.cell(1, 1) = Territory{1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0};
    try {
        if (victory) {
            recountAggregates(s);
            machine.pushKeys({" ", " "});
            showVictoryScreen(game);
        } else {
            machine.pushKeys({"0"});
            chooseControl(game);
        }
    } catch (const FatalError&) {
    } catch (const platform::ProgramStop&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::enterScratch();
    runWith(9, data, size, false);
    runWith(2, data, size, true);
    return 0;
}
