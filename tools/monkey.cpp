// vardan-monkey: long random key sequences through the real program on the
// headless backend, with the rules of the game state checked after every turn.
//
//   vardan-monkey [--runs N] [--keys K] [--seed S] [--data DIR] [--keep] [--verbose]
//
// Run r opens scenario r of the cycle (the shipped *.scn files, then a random
// valid one) at the scenario prompt, hands a random few empires to humans at
// control selection and then types K random keys: map-screen commands, cursor
// and army moves, unit sizes, the information screens and their keys, the help
// viewer, saves, end of turn, and stray keys. The game runs through
// startNewGame() and startTurn() as the program runs them; after every turn
// the state is checked. When the keys run out, the state as it stands (in the
// middle of a turn) must still be in range, and every save written must read
// back. "Q" and the spectator's "q" lead to the closing question, which the
// next random "n" answers: the run ends there, with the farewell.
//
// On a fault the keys are written to monkey-fault.keys in the kept scratch
// directory: `vardan-replay --clock C monkey-fault.keys` there plays them again.
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "soak_common.h"
#include "state/invariants.h"
#include "state/scenario.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#ifndef VARDAN_DATA_DIR
#define VARDAN_DATA_DIR "data"
#endif

namespace fs = std::filesystem;

namespace {

struct Options : soak::CommonOptions {
    long runs = 8;
    long keys = 4000;
    Options() { data = VARDAN_DATA_DIR; }
};

const std::string kUp("\0H", 2), kDown("\0P", 2), kLeft("\0K", 2), kRight("\0M", 2);
const std::string kPageUp("\0I", 2), kPageDown("\0Q", 2);

// The keys a player could press, with how often the monkey presses them.
struct WeightedKeys {
    std::vector<std::string> keys;
    void add(const std::string& k, int weight) {
        for (int i = 0; i < weight; ++i) keys.push_back(k);
    }
    WeightedKeys() {
        for (char d = '1'; d <= '9'; ++d) add(std::string(1, d), 6);  // cursor moves, screen choices
        for (const std::string& a : {kUp, kDown, kLeft, kRight}) add(a, 10);  // armies, help scrolling
        add(kPageUp, 1);
        add(kPageDown, 1);
        for (const char* k : {"f", "c", "u", "m", "a", "n"}) add(k, 4);  // build
        for (const char* k : {"F", "C", "U", "M", "A", "N"}) add(k, 2);  // sell
        add("+", 4);
        add("-", 3);
        for (const char* k : {"s", "t", "d", "i", "h"}) add(k, 2);  // screens
        for (const char* k : {"T", "0", "g", "b", "e", "x", "\r", "\x1b", "\b", " "}) add(k, 1);
        add("E", 6);  // end of turn
    }
};

std::string escapeKey(const std::string& k) {
    std::string out;
    for (unsigned char c : k) {
        if (std::isalnum(c) || c == '+' || c == '-') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

void writeKeyFile(const std::vector<std::string>& keys, const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return;
    for (const std::string& k : keys) std::fprintf(f, "%s\n", escapeKey(k).c_str());
    std::fclose(f);
}

struct Totals {
    long runs = 0;
    long keys = 0;
    long turns = 0;
    long saves = 0;
    long faults = 0;
};

class Monkey {
public:
    explicit Monkey(const Options& o) : opt_(o), work_(o.data) {
        if (o.keep) work_.keep();
    }

    int run() {
        const auto start = std::chrono::steady_clock::now();
        const std::size_t shipped = work_.scenarios().size();
        for (long r = 0; r < opt_.runs; ++r) {
            const std::size_t slot = static_cast<std::size_t>(r) % (shipped + 1);
            const bool ok = playRun(r, slot < shipped ? work_.scenarios()[slot] : std::string());
            ++totals_.runs;
            if (!ok) {
                ++totals_.faults;
                work_.keep();
                break;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("monkey: %ld runs, %ld keys pressed, %ld turns, %ld saves read back, %ld faults, %.1f s\n",
                    totals_.runs, totals_.keys, totals_.turns, totals_.saves, totals_.faults, seconds);
        return totals_.faults == 0 ? 0 : 1;
    }

private:
    bool fail(long r, const std::string& scenario, double clock, const std::vector<std::string>& keys,
              const std::string& what, const std::vector<std::string>& faults = {}) {
        std::fflush(stdout);
        std::fprintf(stderr, "monkey: run %ld (%s, clock %.0f): %s\n", r, scenario.c_str(), clock, what.c_str());
        soak::printFaults(faults);
        writeKeyFile(keys, "monkey-fault.keys");
        return false;
    }

    bool playRun(long r, std::string scenario) {
        std::mt19937 rng(opt_.seed + static_cast<unsigned>(r));
        if (scenario.empty()) {
            // A random valid scenario, played on the shipped terrain and profiles.
            GameState s = soak::randomScenario(rng, work_.profiles());
            scenario = "random.scn";
            writeScenario(s, scenario, true);
        }
        const double clock = std::uniform_int_distribution<int>(0, 86399)(rng);

        std::vector<std::string> keys = {" ", " "};  // the motto, the title picture
        for (char c : scenario) keys.emplace_back(1, c);
        keys.emplace_back("\r");
        const int toggles = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int k = 0; k < toggles; ++k) keys.emplace_back(1, static_cast<char>('1' + rng() % 9));
        keys.emplace_back("0");
        static const WeightedKeys alphabet;
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.keys.size() - 1);
        for (long k = 0; k < opt_.keys; ++k) {
            // Now and then the closing question ("Q" on the map, "q" watching),
            // answered by the next random "n" (there is no "y").
            const unsigned rare = rng() % 8000;
            keys.push_back(rare == 0 ? "Q" : rare == 1 ? "q" : alphabet.keys[pick(rng)]);
        }

        platform::HeadlessPlatform machine;
        machine.setClock(clock);
        machine.setPollsBeforeStop(1);
        machine.pushKeys(keys);
        Console console(machine);
        Game game(console);
        GameState& s = game.state;
        long turns = 0;
        bool closing = false;
        try {
            initConstants(s);
            startNewGame(game);
            for (;;) {
                if (startTurn(game) != CycleStep::NextTurn) {
                    // As the program does: the closing question; a random
                    // "n" says goodbye (a "y" would start a new game, whose
                    // scenario name the monkey cannot type).
                    closing = true;
                    if (askNewGame(game)) startNewGame(game);
                    break;
                }
                ++turns;
                if (const auto faults = checkInvariants(s); !faults.empty())
                    return fail(r, scenario, clock, keys, "the state breaks the rules after a turn", faults);
            }
        } catch (const platform::ProgramStop&) {
            // The keys ran out: the normal end of a run.
        } catch (const FatalError& e) {
            return fail(r, scenario, clock, keys, std::string("the program ended: ") + e.what());
        } catch (const std::exception& e) {
            return fail(r, scenario, clock, keys, std::string("exception: ") + e.what());
        }
        const long pressed = static_cast<long>(keys.size() - machine.keysLeft());
        totals_.keys += pressed;
        totals_.turns += turns;
        if (const auto faults = checkStoredRanges(s); !faults.empty())
            return fail(r, scenario, clock, keys, "the state in the middle of a turn is out of range", faults);

        // Every save of the run must read back into a state in range.
        for (const auto& entry : fs::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("save", 0) != 0 || entry.path().extension() != ".scn") continue;
            GameState back;
            initConstants(back);
            initNewGame(back);
            try {
                loadScenario(back, name);
            } catch (const FatalError& e) {
                return fail(r, scenario, clock, keys, name + " does not read back: " + e.what());
            }
            if (const auto faults = checkStoredRanges(back); !faults.empty())
                return fail(r, scenario, clock, keys, name + " holds a state out of range", faults);
            ++totals_.saves;
            fs::remove(entry.path());
        }
        if (opt_.verbose)
            std::printf("run %ld %-12s %ld keys, %ld turns, turn %d%s\n", r, scenario.c_str(), pressed, turns, s.turn,
                        closing ? ", game over" : "");
        return true;
    }

    Options opt_;
    soak::WorkDirectory work_;
    Totals totals_;
};

int usage() {
    std::fprintf(stderr, "usage: vardan-monkey [--runs N] [--keys K] [--seed S] [--data DIR] [--keep] [--verbose]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--runs" && more) {
            o.runs = std::atol(argv[++i]);
        } else if (a == "--keys" && more) {
            o.keys = std::atol(argv[++i]);
        } else if (!soak::takeCommonOption(argc, argv, i, o)) {
            return usage();
        }
    }
    try {
        Monkey monkey(o);
        return monkey.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardan-monkey: %s\n", e.what());
        return 1;
    }
}
