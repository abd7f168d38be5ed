// zumfa: the endless circle zoom.
#include "demos/vga/vga.h"
#include "demos/zoom/zoom.h"
#include "demo_options.h"
#include "platform/sdl/sdl_platform.h"

#include <exception>
#include <iostream>

// Runs the zoom on a VGA display over an SDL machine; a closed window still exits with 0, a
// standard exception with 1.
int main(int argc, char** argv) {
    int status = 0;
    const auto options = demoOptions(argc, argv, "zumfa", "An endless zoom into circles made of circles",
                                     "After its title page, Esc ends it.", status);
    // Without options the run ends before a window opens, with the status demoOptions left.
    if (!options) return status;
    try {
        auto machine = platform::makeSdlPlatform("zumfa", *options);
        // Declared after the machine it draws on, so it is destroyed first, also when an exception
        // unwinds.
        vga::Vga display(*machine);
        zoom::runZumfa(display);
    } catch (const platform::ProgramStop&) {
        // The window was closed: end at once.
    } catch (const std::exception& e) {
        std::cerr << "zumfa: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
