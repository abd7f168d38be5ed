// vardan in the browser: the game on the web backend, in the game folder the
// page prepared (the browser's IndexedDB, seeded with the shipped files).
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstdio>
#include <exception>

EM_JS(void, web_program_ended, (int status), { Module.vardanHost.ended(status); });

namespace {

int play() {
    auto machine = platform::makeWebPlatform();
    Console console(*machine);
    Game game(console);
    // As the desktop's default: the game at every human turn in autosave.scn,
    // which reaches IndexedDB before the turn goes on (its fsync waits for
    // the flush), so a closed tab plays on from "autosave".
    game.autosave = true;
    try {
        runProgram(game);
    } catch (const FatalError& error) {
        return reportFatal(console, error);
    }
    return 0;
}

}  // namespace

int main() {
    int status = 1;
    try {
        status = play();
    } catch (const platform::ProgramStop&) {
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardan: %s\n", e.what());
    }
    web_program_ended(status);
    return status;
}
