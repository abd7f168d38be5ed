// plasma, fluxa, fluxb, fluxc, fluxd, fluxe: this file is compiled once per
// program with PLASMA_PROGRAM set to the program's name.
#include "demos/plasma/plasma.h"
#include "demos/vga/vga.h"
#include "demo_options.h"
#include "platform/sdl/sdl_platform.h"

#include <exception>
#include <iostream>

#ifndef PLASMA_PROGRAM
#error "PLASMA_PROGRAM must name the program (plasma, fluxa ... fluxe)"
#endif
#define PLASMA_NAME_TEXT(x) #x
#define PLASMA_NAME(x) PLASMA_NAME_TEXT(x)

int main(int argc, char** argv) {
    constexpr const char* name = PLASMA_NAME(PLASMA_PROGRAM);
    const auto program = plasma::programByName(name);
    if (!program) {
        std::cerr << name << ": not a plasma program\n";
        return 1;
    }
    int status = 0;
    const auto options = demoOptions(argc, argv, name, "A sine plasma", "Any key ends it.", status);
    if (!options) return status;
    try {
        auto machine = platform::makeSdlPlatform(name, *options);
        vga::Vga display(*machine);
        plasma::runPlasma(display, *program);
    } catch (const platform::ProgramStop&) {
        // The window was closed: end at once.
    } catch (const std::exception& e) {
        std::cerr << name << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
