// vardan: the game in an SDL window.
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "platform/sdl/sdl_platform.h"

#include <cstdio>
#include <exception>
#include <memory>

int main() {
    std::unique_ptr<platform::Platform> machine;
    try {
        machine = platform::makeSdlPlatform("Vardanex");
        Console console(*machine);
        Game game(console);
        try {
            runProgram(game);
        } catch (const FatalError& error) {
            try {
                return reportFatal(console, error);
            } catch (const platform::ProgramStop&) {
                return 1;  // the window was closed on the error message
            }
        }
        return 0;
    } catch (const platform::ProgramStop&) {
        // The window was closed: the machine is switched off, nothing is saved.
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardan: %s\n", e.what());
        return 1;
    }
}
