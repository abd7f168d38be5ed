// The eight demos in the browser: this file is compiled once per program with
// DEMO_PROGRAM set to its name (plasma, fluxa ... fluxe, demo, zumfa).
#include "demos/plasma/plasma.h"
#include "demos/showcase/showcase.h"
#include "demos/vga/vga.h"
#include "demos/zoom/zoom.h"
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <exception>

#ifndef DEMO_PROGRAM
#error "DEMO_PROGRAM must name the program"
#endif
#define DEMO_NAME_TEXT(x) #x
#define DEMO_NAME(x) DEMO_NAME_TEXT(x)

EM_JS(void, web_program_ended, (int status), { Module.vardanHost.ended(status); });

namespace {

int run(const char* name) {
    auto machine = platform::makeWebPlatform();
    vga::Vga display(*machine);
    if (std::strcmp(name, "demo") == 0) {
        showcase::runShowcase(display);
        // As on the desktop: the credits stay until a key.
        display.waitKey();
    } else if (std::strcmp(name, "zumfa") == 0) {
        zoom::runZumfa(display);
    } else {
        const auto program = plasma::programByName(name);
        if (!program) {
            std::fprintf(stderr, "%s: not a demo\n", name);
            return 1;
        }
        plasma::runPlasma(display, *program);
    }
    return 0;
}

}  // namespace

int main() {
    constexpr const char* name = DEMO_NAME(DEMO_PROGRAM);
    int status = 1;
    try {
        status = run(name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    web_program_ended(status);
    return status;
}
