// vardan-replay: the game on the headless backend, driven by a key file, in
// the current directory. It stops when the keys run out (exit status 0) or the
// program ends (status 1 after a fatal error).
//
//   vardan-replay [--clock SECONDS] [--date MM-DD-YYYY] [--shots DIR]
//                 [--final-save FILE] [--wav FILE] [--autosave] [--turns] KEYFILE
//
// --shots DIR writes the screen, just before each key is taken, as DIR/00001.png,
// DIR/00002.png, ... (the folder is made when missing); --final-save FILE writes the game state as it stands when
// the run ends, however it ends, in the form of a save file; --wav FILE writes
// every tone the run played as a WAV file, to listen to; --turns tells on
// stderr how many empire-turns the run played to their end, computer and
// human (the benches divide by it).
#include "console/console.h"
#include "console/fatal.h"
#include "desktop/command_line.h"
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

const char* const kHelp =
    "usage: vardan-replay [OPTION]... KEYFILE\n"
    "Plays the game on a headless machine in the current folder, with the keys\n"
    "of KEYFILE, and stops when the keys run out (exit status 0) or the game ends\n"
    "(status 1 after a fatal error). Reads no settings: a run depends only on the\n"
    "folder, the clock and the keys.\n"
    "\n"
    "  --clock SECONDS      the clock's seconds since midnight at the start\n"
    "  --date MM-DD-YYYY    today's date\n"
    "  --shots DIR          the screen before each key, as DIR/00001.png, ...\n"
    "  --final-save FILE    the game state when the run ends, as a save file\n"
    "  --wav FILE           every tone of the run, as a WAV file\n"
    "  --autosave           write autosave.scn at every human turn, as vardan does\n"
    "  --turns              tell on stderr how many empire-turns the run played\n"
    "  --help               this help\n"
    "  --version            the version\n"
    "\n"
    "Key files: one key per line; \\r Enter, \\e Escape, \\b Backspace, \\s blank,\n"
    "\\xHH any byte (\\x00H Up, \\x00P Down, \\x00K Left, \\x00M Right);\n"
    "'repeat N KEY'; 'type TEXT'; 'click X Y' (a mouse click on the screen's\n"
    "pixel X, Y); 'handover' (a network host gave the playing empire to the\n"
    "computer); '#' comments.\n";

int usage(const std::string& why) { return desktop::usageError("vardan-replay", why); }

// The empty test is needed because strtod reads "" as 0 and leaves end on the terminator, which
// would pass for midnight. Writing !(v >= 0) instead of v < 0 also turns away NaN. Fractions pass,
// so "86399.5" is accepted and "86400" is not.
std::optional<double> parseClock(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 0) || v >= 86400) return std::nullopt;
    return v;
}

std::optional<platform::Date> parseDate(const std::string& text) {
    int m = 0, d = 0, y = 0;
    char tail = 0;
    // The trailing %c only matches when something follows the year, which makes the count 4:
    // "1-02-1999x" has ten characters but is refused, while "01-02-1999" gives exactly 3.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%2d-%2d-%4d%c", &m, &d, &y, &tail) != 3) return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1) return std::nullopt;
    return platform::Date{y, m, d};
}

}  // namespace

int main(int argc, char** argv) {
    const auto cl = desktop::parseCommandLine(desktop::argumentsOf(argc, argv),
                                              {{"--clock", true},
                                               {"--date", true},
                                               {"--shots", true},
                                               {"--wav", true},
                                               {"--final-save", true},
                                               {"--autosave", false},
                                               {"--turns", false}},
                                              1);
    using Outcome = desktop::ParsedCommandLine::Outcome;
    if (cl.outcome == Outcome::Help) return std::fputs(kHelp, stdout) < 0 ? 1 : 0;
    if (cl.outcome == Outcome::Version) return desktop::printVersion("vardan-replay");
    if (cl.outcome == Outcome::Error) return usage(cl.error);
    std::optional<double> clock;
    std::optional<platform::Date> date;
    const std::string shots = cl.value("--shots"), finalSave = cl.value("--final-save"), wav = cl.value("--wav");
    if (cl.has("--clock") && !(clock = parseClock(cl.value("--clock"))))
        return usage("--clock needs seconds since midnight (0 to 86399)");
    if (cl.has("--date") && !(date = parseDate(cl.value("--date")))) return usage("--date needs a date MM-DD-YYYY");
    for (const char* named : {"--shots", "--wav", "--final-save"})
        if (cl.has(named) && cl.value(named).empty()) return usage(std::string(named) + " needs a name");
    if (cl.operands.empty()) return usage("no key file");
    const std::string keyFile = cl.operands[0];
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
        game.autosave = cl.has("--autosave");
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
        if (cl.has("--turns")) {
            const auto& played = game.played;
            std::fprintf(stderr, "vardan-replay: %llu empire-turns played (%llu computer, %llu human)\n",
                         static_cast<unsigned long long>(played.computer + played.human),
                         static_cast<unsigned long long>(played.computer),
                         static_cast<unsigned long long>(played.human));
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
