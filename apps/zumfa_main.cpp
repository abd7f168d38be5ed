// zumfa: the endless circle zoom.
#include "demos/vga/vga.h"
#include "demos/zoom/zoom.h"
#include "platform/sdl/sdl_platform.h"

#include <exception>
#include <iostream>

int main() {
    try {
        auto machine = platform::makeSdlPlatform("zumfa");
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
