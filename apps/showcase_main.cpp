// demo: the four-plasma showcase.
#include "demos/showcase/showcase.h"
#include "demos/vga/vga.h"
#include "demo_options.h"
#include "platform/sdl/sdl_platform.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    int status = 0;
    const auto options = demoOptions(argc, argv, "demo", "Four sine plasmas, one after the other",
                                     "A key cuts the running plasma short.", status);
    if (!options) return status;
    try {
        auto machine = platform::makeSdlPlatform("demo", *options);
        vga::Vga display(*machine);
        showcase::runShowcase(display);
        // On the old machine the title bar and credits stayed on the screen at
        // the prompt; a window would close over them, so it stays until a key.
        display.waitKey();
    } catch (const platform::ProgramStop&) {
        // The window was closed: end at once.
    } catch (const std::exception& e) {
        std::cerr << "demo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
