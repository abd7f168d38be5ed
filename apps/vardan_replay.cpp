// vardan-replay: the game on the headless backend, driven by a key file, in
// the current directory. It stops when the keys run out (exit status 0) or the
// program ends (status 1 after a fatal error).
//
//   vardan-replay [--clock SECONDS] [--date MM-DD-YYYY] [--shots DIR]
//                 [--final-save FILE] [--wav FILE] KEYFILE
//
// --shots DIR writes the screen, just before each key is taken, as DIR/00001.png,
// DIR/00002.png, ... (the folder is made when missing); --final-save FILE writes the game state as it stands when
// the run ends, however it ends, in the form of a save file; --wav FILE writes
// every tone the run played as a WAV file, to listen to.
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "platform/headless/keyfile.h"
#include "platform/png.h"
#include "state/scenario.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "vardan-replay: %s\n"
                 "usage: vardan-replay [--clock SECONDS] [--date MM-DD-YYYY] [--shots DIR]\n"
                 "                     [--final-save FILE] [--wav FILE] KEYFILE\n",
                 why);
    return 2;
}

std::optional<double> parseClock(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 0) || v >= 86400) return std::nullopt;
    return v;
}

std::optional<platform::Date> parseDate(const std::string& text) {
    int m = 0, d = 0, y = 0;
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%2d-%2d-%4d%c", &m, &d, &y, &tail) != 3) return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1) return std::nullopt;
    return platform::Date{y, m, d};
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<double> clock;
    std::optional<platform::Date> date;
    std::string shots, finalSave, wav, keyFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--clock") {
            const char* v = value();
            if (!v || !(clock = parseClock(v))) return usage("--clock needs seconds since midnight (0 to 86399)");
        } else if (arg == "--date") {
            const char* v = value();
            if (!v || !(date = parseDate(v))) return usage("--date needs a date MM-DD-YYYY");
        } else if (arg == "--shots") {
            const char* v = value();
            if (!v) return usage("--shots needs a directory");
            shots = v;
        } else if (arg == "--wav") {
            const char* v = value();
            if (!v) return usage("--wav needs a file name");
            wav = v;
        } else if (arg == "--final-save") {
            const char* v = value();
            if (!v) return usage("--final-save needs a file name");
            finalSave = v;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage(("unknown option " + arg).c_str());
        } else if (keyFile.empty()) {
            keyFile = arg;
        } else {
            return usage("only one key file");
        }
    }
    if (keyFile.empty()) return usage("no key file");
    if (!shots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(shots, ec);
        if (ec || !std::filesystem::is_directory(shots)) return usage(("cannot make the folder " + shots).c_str());
    }

    try {
        platform::HeadlessPlatform machine;
        machine.pushKeys(platform::readKeyFile(keyFile));
        if (clock) machine.setClock(*clock);
        if (date) machine.setDate(*date);
        if (!shots.empty()) {
            machine.onBeforeKey([&machine, shots](std::size_t n) {
                char name[32];
                std::snprintf(name, sizeof name, "/%05zu.png", n);
                if (!platform::writePng(shots + name, machine))
                    std::fprintf(stderr, "vardan-replay: cannot write %s%s\n", shots.c_str(), name);
            });
        }
        Console console(machine);
        Game game(console);
        int status = 0;
        try {
            runProgram(game);
        } catch (const FatalError& error) {
            try {
                status = reportFatal(console, error);
            } catch (const platform::ProgramStop&) {
                status = 1;
            }
        } catch (const platform::ProgramStop&) {
            status = 0;  // the keys ran out
        }
        if (!finalSave.empty()) {
            try {
                writeScenario(game.state, finalSave, true);
            } catch (const FatalError& error) {
                std::fprintf(stderr, "vardan-replay: %s: %s\n", finalSave.c_str(), error.text.c_str());
                return 1;
            }
        }
        if (!wav.empty() && !machine.writeWav(wav)) {
            std::fprintf(stderr, "vardan-replay: cannot write %s\n", wav.c_str());
            return 1;
        }
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardan-replay: %s\n", e.what());
        return 1;
    }
}
