// The help viewer on any bytes: the text opened from the menu, paged and
// scrolled both ways past its ends.
#include "console/console.h"
#include "console/fatal.h"
#include "fuzz_common.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::enterScratch();
    fuzzing::writeFile("about.hlp", data, size);
    platform::HeadlessPlatform machine;
    machine.setPollsBeforeStop(1);
    const std::string up("\0H", 2), down("\0P", 2), pageUp("\0I", 2), pageDown("\0Q", 2);
    machine.pushKeys({"1", pageDown, pageDown, down, down, pageDown, up, pageUp, pageUp, pageUp, up, "\x1b", "9"});
    Console console(machine);
    Game game(console);
    initConstants(game.state);
    game.state.empireCount = 1;
    game.state.currentEmpire = 1;
    try {
        showHelp(game);
    } catch (const FatalError&) {
    } catch (const platform::ProgramStop&) {
    }
    return 0;
}
