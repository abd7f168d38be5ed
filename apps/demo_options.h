// The demos' command line: --fullscreen, --window, --scale N, --help and
// --version. They read no settings file: each start is as the line says.
#pragma once

#include "desktop/command_line.h"
#include "platform/sdl/sdl_platform.h"

#include <cstdio>
#include <optional>
#include <string>

// The window options, or the exit status when the program is not to run.
// `name`: the program as built ("plasma"); it is installed, and so speaks of
// itself, as "vardan-plasma". `keys`: what the keys do to it.
inline std::optional<platform::SdlOptions> demoOptions(int argc, char** argv, const std::string& name,
                                                       const char* what, const char* keys, int& status) {
    const std::string program = "vardan-" + name;
    const auto cl = desktop::parseCommandLine(desktop::argumentsOf(argc, argv),
                                              {{"--fullscreen", false}, {"--window", false}, {"--scale", true}}, 0);
    using Outcome = desktop::ParsedCommandLine::Outcome;
    if (cl.outcome == Outcome::Help) {
        std::printf("usage: %s [OPTION]...\n"
                    "%s, a graphics demo of Vardanex, the game of the Middle Ages.\n"
                    "%s\n"
                    "\n"
                    "  --fullscreen    start in full screen\n"
                    "  --window        start in a window (the default)\n"
                    "  --scale N       a window N times 320 x 240 (1 to 8)\n"
                    "  --help          this help\n"
                    "  --version       the version\n"
                    "\n"
                    "Window keys: Alt+Enter or F11 full screen, F12 screenshot.\n",
                    program.c_str(), what, keys);
        status = 0;
        return std::nullopt;
    }
    if (cl.outcome == Outcome::Version) {
        status = desktop::printVersion(program);
        return std::nullopt;
    }
    if (cl.outcome == Outcome::Error) {
        status = desktop::usageError(program, cl.error);
        return std::nullopt;
    }
    platform::SdlOptions o;
    if (cl.has("--scale") && !desktop::parseWhole(cl.value("--scale"), 1, 8, o.scale)) {
        status = desktop::usageError(program, "--scale needs a whole number from 1 to 8");
        return std::nullopt;
    }
    for (const auto& opt : cl.options) {
        if (opt.first == "--fullscreen") o.fullscreen = true;
        if (opt.first == "--window") o.fullscreen = false;
    }
    o.windowClass = "vardanex-" + name;
    return o;
}
