// The eight demos in the browser, one module: the page names the program as
// the first argument (plasma, fluxa ... fluxe, demo, zumfa). One module for
// all of them is smaller than eight that each hold most of the same code.
#include "demos/plasma/plasma.h"
#include "demos/showcase/showcase.h"
#include "demos/vga/vga.h"
#include "demos/zoom/zoom.h"
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <exception>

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

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "";
    int status = 1;
    try {
        status = run(name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    web_program_ended(status);
    return status;
}
