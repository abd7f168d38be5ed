// vardan-soak: games of computer players, one after another, on every shipped
// scenario and on random valid ones, with the rules of the game state checked
// after every turn.
//
//   vardan-soak [--games N] [--rounds R] [--seed S] [--data DIR] [--keep] [--verbose]
//
// Game g plays scenario g of the cycle (the shipped *.scn files, then a random
// scenario with a random terrain table and random AI profiles) with the
// random generator seeded from S + g, to its victory or R rounds. Every turn
// runs through startTurn() as the program runs it when nobody plays (the
// spectator mode told to run on), then the state is checked; every 25 turns a
// save is written and read back and must give the same stored fields. A game
// that ends in victory passes through the victory screen and the rewrite of
// the best results, which must stay readable for nine empires.
//
// Exit status 0 when nothing was found; 1 with a report on stderr (the
// offending state kept as soak-fault.scn in the kept scratch directory).
#include "console/console.h"
#include "console/fatal.h"
#include "console/textfile.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "soak_common.h"
#include "state/invariants.h"
#include "state/scenario.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#ifndef VARDAN_DATA_DIR
#define VARDAN_DATA_DIR "data"
#endif

namespace {

struct Options : soak::CommonOptions {
    long games = 30;
    int rounds = 150;
    Options() { data = VARDAN_DATA_DIR; }
};

struct Totals {
    long games = 0;
    long victories = 0;
    long empireTurns = 0;
    long roundTrips = 0;
    long faults = 0;
};

int livingEmpires(const GameState& s) {
    int n = 0;
    for (int e = 1; e <= s.empireCount; ++e)
        if (s.emp(e).landCount > 0) ++n;
    return n;
}

// The best-results file must still hold an entry for every slot.
bool bestResultsReadable(std::string& why) {
    try {
        TextFile f = TextFile::openRead("bestturn.txt");
        for (int e = 1; e <= kMaxEmpires; ++e) {
            f.readString();
            f.readSingle();
            f.readString();
            f.readString();
        }
        return true;
    } catch (const FatalError& e) {
        why = e.what();
        return false;
    }
}

// Saves the state and reads it back: the stored fields must survive.
std::vector<std::string> roundTrip(const GameState& s) {
    writeScenario(s, "soak-roundtrip.scn", true);
    GameState back = s;
    loadScenario(back, "soak-roundtrip.scn");
    return soak::storedDifferences(s, back);
}

class Soak {
public:
    explicit Soak(const Options& o) : opt_(o), work_(o.data) {
        if (o.keep) work_.keep();
    }

    int run() {
        const auto start = std::chrono::steady_clock::now();
        const std::size_t shipped = work_.scenarios().size();
        for (long g = 0; g < opt_.games; ++g) {
            const std::size_t slot = static_cast<std::size_t>(g) % (shipped + 1);
            const bool ok = slot < shipped ? playGame(g, work_.scenarios()[slot], false) : playGame(g, "", true);
            ++totals_.games;
            if (!ok) {
                ++totals_.faults;
                work_.keep();
                break;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("soak: %ld games (%ld won, the rest stopped at %d rounds), %ld empire-turns, "
                    "%ld save round trips, %ld invariant failures, %.1f s\n",
                    totals_.games, totals_.victories, opt_.rounds, totals_.empireTurns, totals_.roundTrips,
                    totals_.faults, seconds);
        return totals_.faults == 0 ? 0 : 1;
    }

private:
    bool fail(Game& game, long g, const std::string& scenario, const std::string& what,
              const std::vector<std::string>& faults = {}) {
        std::fflush(stdout);
        std::fprintf(stderr, "soak: game %ld (%s, seed %u), turn %d, empire %d: %s\n", g, scenario.c_str(),
                     opt_.seed + static_cast<unsigned>(g), game.state.turn, game.state.currentEmpire, what.c_str());
        soak::printFaults(faults);
        try {
            writeScenario(game.state, "soak-fault.scn", true);
        } catch (const FatalError&) {
        }
        return false;
    }

    bool playGame(long g, std::string scenario, bool random) {
        std::mt19937 rng(opt_.seed + static_cast<unsigned>(g));
        if (random) {
            // A fresh table and fresh characters for the computer players.
            soak::writeRandomTerrain(rng, "terrain.typ");
            std::vector<std::string> profiles = work_.profiles();
            for (int k = 1; k <= 3; ++k) {
                const std::string name = "random" + std::to_string(k) + ".ai";
                soak::writeRandomProfile(rng, name);
                profiles.push_back(name);
            }
            GameState s = soak::randomScenario(rng, profiles);
            scenario = "random" + std::to_string(g) + ".scn";
            writeScenario(s, "random.scn", true);
            std::rename("random.scn", scenario.c_str());
        } else {
            copyShippedTerrain();
        }

        platform::HeadlessPlatform machine;
        machine.setPollsBeforeStop(1);
        Console console(machine);
        Game game(console);
        GameState& s = game.state;
        const int startTurnNumber = [&] {
            try {
                initConstants(s);
                initNewGame(s);
                loadScenario(s, scenario);
                loadTerrain(s);
                return int(s.turn);
            } catch (const FatalError& e) {
                fail(game, g, scenario, std::string("the scenario does not load: ") + e.what());
                return -1;
            }
        }();
        if (startTurnNumber < 0) return false;
        if (random) std::remove(scenario.c_str());
        if (const auto faults = checkStoredRanges(s); !faults.empty())
            return fail(game, g, scenario, "the generated scenario breaks the rules", faults);
        for (int e = 1; e <= s.empireCount; ++e) s.emp(e).controller = controllerFor(s.emp(e).controller);
        game.random.seed(opt_.seed + static_cast<unsigned>(g));
        setInfoLevels(s);
        computeFrontDistance(s);

        long turns = 0;
        int rounds = 0;
        const auto started = std::chrono::steady_clock::now();
        try {
            for (;;) {
                recountAggregates(s);
                const int living = livingEmpires(s);
                // Rounds are counted here: the turn number stops at 32767.
                if (living <= 1 || rounds >= opt_.rounds) {
                    if (living == 1) {
                        // The music stops at the first key, the screen waits for the second.
                        machine.pushKeys({" ", " "});
                        if (startTurn(game) != CycleStep::ClosingQuestion)
                            return fail(game, g, scenario, "the victory screen did not end the game");
                        ++totals_.victories;
                        std::string why;
                        if (!bestResultsReadable(why))
                            return fail(game, g, scenario, "the best results no longer read: " + why);
                    }
                    break;
                }
                // The spectator told to run on: no key is read between turns.
                s.spectatorStopTurn = 1e9f;
                const int before = s.currentEmpire;
                if (startTurn(game) != CycleStep::NextTurn)
                    return fail(game, g, scenario, "the turn cycle stopped with empires left");
                ++turns;
                ++totals_.empireTurns;
                if (s.currentEmpire <= before) ++rounds;
                if (s.humanPlayers != 0) return fail(game, g, scenario, "a human player appeared");
                if (const auto faults = checkInvariants(s); !faults.empty())
                    return fail(game, g, scenario, "the state breaks the rules after a turn", faults);
                if (turns % 25 == 0) {
                    ++totals_.roundTrips;
                    if (const auto diff = roundTrip(s); !diff.empty())
                        return fail(game, g, scenario, "a save does not read back as written", diff);
                }
            }
        } catch (const FatalError& e) {
            return fail(game, g, scenario, std::string("the program ended: ") + e.what());
        } catch (const platform::ProgramStop&) {
            return fail(game, g, scenario, "the program waited for a key");
        } catch (const std::exception& e) {
            return fail(game, g, scenario, std::string("exception: ") + e.what());
        }
        if (opt_.verbose)
            std::printf("game %ld %-14s %ld turns, reached turn %d, %d left, %.2f s\n", g, scenario.c_str(), turns,
                        s.turn, livingEmpires(s),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (!opt_.verbose && (g + 1) % 100 == 0)
            std::printf("soak: %ld games, %ld empire-turns so far\n", g + 1, totals_.empireTurns);
        std::fflush(stdout);
        return true;
    }

    // Every empire to a computer player; "human" becomes the default profile.
    static std::string controllerFor(const std::string& c) { return c == "human" ? "default.ai" : c; }

    void copyShippedTerrain() {
        const std::string from = opt_.data + "/terrain.typ";
        std::FILE* in = std::fopen(from.c_str(), "rb");
        std::FILE* out = std::fopen("terrain.typ", "wb");
        if (in && out) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
        }
        if (in) std::fclose(in);
        if (out) std::fclose(out);
    }

    Options opt_;
    soak::WorkDirectory work_;
    Totals totals_;
};

int usage() {
    std::fprintf(stderr, "usage: vardan-soak [--games N] [--rounds R] [--seed S] [--data DIR] [--keep] [--verbose]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--games" && more) {
            o.games = std::atol(argv[++i]);
        } else if (a == "--rounds" && more) {
            o.rounds = std::atoi(argv[++i]);
        } else if (!soak::takeCommonOption(argc, argv, i, o)) {
            return usage();
        }
    }
    try {
        Soak soak(o);
        return soak.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardan-soak: %s\n", e.what());
        return 1;
    }
}
