// vardan-reference: the reference player (tools/reference/reference_player.h)
// on a scenario, against the scenario's computer players or one profile for
// all of them: how often a plain human strategy wins there.
//
//   vardan-reference [--games N] [--rounds R] [--clock C] [--threads T]
//                    [--opponent PROFILE] [--empire E] [--keys FILE]
//                    [--final-save FILE] SCENARIO
//
// Runs in the current folder, as the game does. Game g runs on a machine
// whose clock starts at C + g (so it is seeded from it). --keys and
// --final-save write the keys and the final state of the first game: with
// the files of the folder, `vardan-replay --clock C FILE` plays it again to
// that state (with --opponent, only in a folder whose scenario names that
// profile for the other empires).
#include "league/league_stats.h"
#include "reference/reference_player.h"

#include "console/fatal.h"
#include "desktop/command_line.h"
#include "resolution/economy.h"
#include "state/scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vardan-reference [--games N] [--rounds R] [--clock C] [--threads T] [--opponent PROFILE]\n"
    "                        [--empire E] [--keys FILE] [--final-save FILE] [--trace] SCENARIO\n";

int usage(const std::string& why) {
    std::fputs(kUsage, stderr);
    return desktop::usageError("vardan-reference", why);
}

// One line per empire at each of the reference player's turns.
void traceTurn(const GameState& live) {
    GameState s = live;
    recountAggregates(s);
    assignProfessions(s);
    computeMorale(s);
    std::printf("round %d\n", s.turn);
    for (int e = 1; e <= s.empireCount; ++e) {
        if (s.emp(e).landCount == 0) continue;
        const TreasuryFlow f = computeTreasuryFlow(s, e);
        const Empire& m = s.emp(e);
        std::printf("  %d %-8s land %3d people %7d soldiers %6d ships %5d gold %8d tax %2.0f%% morale %3.0f%% "
                    "flow %7d (taxes %6d mills %5d interest %6d upkeep %7d) agri %.2f mil %.2f rel %d\n",
                    e, m.name.c_str(), m.landCount, m.population, m.soldiers, m.ships, m.gold,
                    100 * double(m.taxRate), 100 * double(m.morale), f.total, f.peasants + f.fishers + f.workers + f.merchants,
                    f.mills, f.interest, f.forts + f.churches + f.universities + f.navy + f.army,
                    double(m.science[agriculture]), double(m.science[military]), int(s.relation[1][static_cast<std::size_t>(e)]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    int games = 1, rounds = 200, empire = 1;
    double clock = 43200;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::string opponent, keysFile, finalSave;
    bool trace = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto text = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        auto number = [&]() { const std::string t = text(); return t.empty() ? -1.0 : std::atof(t.c_str()); };
        if (a == "--help" || a == "-h") {
            std::printf("%s"
                        "Plays the reference player, a plain human strategy that plays through the\n"
                        "keys alone, as empire E (1) of SCENARIO in the current folder, against the\n"
                        "scenario's computer players or PROFILE for all of them, N games (1) of at\n"
                        "most R rounds (200), game g on a clock starting at C + g (43200), on T\n"
                        "threads (all cores). Prints how each game ended and the share won, with\n"
                        "its 95 %% interval. --keys and --final-save write the first game's keys\n"
                        "(a key file for vardan-replay --clock C) and its final state; --trace the\n"
                        "empires' figures at each of its turns.\n",
                        kUsage);
            return 0;
        }
        if (a == "--version") return desktop::printVersion("vardan-reference");
        if (a == "--games") games = int(number());
        else if (a == "--rounds") rounds = int(number());
        else if (a == "--clock") clock = number();
        else if (a == "--threads") threads = unsigned(std::max(0.0, number()));
        else if (a == "--empire") empire = int(number());
        else if (a == "--opponent") opponent = text();
        else if (a == "--keys") keysFile = text();
        else if (a == "--trace") trace = true;
        else if (a == "--final-save") finalSave = text();
        else if (!a.empty() && a[0] == '-') return usage("unknown option '" + a + "'");
        else args.push_back(a);
    }
    if (args.size() != 1) return usage("one scenario, please");
    if (games < 1 || rounds < 1 || !(clock >= 0) || clock + games > 86400 || threads < 1 || empire < 1 ||
        empire > kMaxEmpires)
        return usage("wrong numbers");
    std::vector<reference::ReferenceSetup> setups;
    for (int g = 0; g < games; ++g) {
        reference::ReferenceSetup s;
        s.scenario = args[0];
        s.opponent = opponent;
        s.empire = empire;
        s.clock = clock + g;
        s.rounds = rounds;
        s.keepKeys = g == 0 && !keysFile.empty();
        if (trace && g == 0) s.onTurn = traceTurn;
        setups.push_back(s);
    }
    std::vector<reference::ReferenceResult> results;
    try {
        results = reference::playReferenceGames(setups, threads);
    } catch (const FatalError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.text.c_str(), e.fileLine().c_str());
        return 1;
    }
    long won = 0, lost = 0;
    std::vector<double> wonRounds;
    for (int g = 0; g < games; ++g) {
        const auto& r = results[static_cast<std::size_t>(g)];
        const char* how = r.outcome == reference::Outcome::Won ? "won" : r.outcome == reference::Outcome::Lost ? "lost" : "undecided";
        if (r.outcome == reference::Outcome::Won) ++won, wonRounds.push_back(r.rounds);
        if (r.outcome == reference::Outcome::Lost) ++lost;
        if (games <= 50)
            std::printf("game %d (clock %g): %s in round %d, %ld keys\n", g, clock + g, how, r.rounds, r.keys);
    }
    const league::Interval iv = league::wilson(won, games);
    std::printf("%s%s%s: the reference player won %ld of %d (%.0f %%, 95 %% interval %.0f-%.0f %%), lost %ld, "
                "%ld undecided after %d rounds; mean round of its victories %.1f\n",
                args[0].c_str(), opponent.empty() ? "" : " against ", opponent.c_str(), won, games,
                100.0 * won / games, 100 * iv.low, 100 * iv.high, lost, games - won - lost, rounds,
                league::mean(wonRounds));
    if (!keysFile.empty()) {
        std::ofstream f(keysFile, std::ios::binary);
        f << reference::keyFileText(results.front().keyList);
        if (!f) return std::fprintf(stderr, "vardan-reference: cannot write %s\n", keysFile.c_str()), 1;
    }
    if (!finalSave.empty()) {
        try {
            writeScenario(results.front().final, finalSave, true);
        } catch (const FatalError& e) {
            std::fprintf(stderr, "vardan-reference: %s: %s\n", finalSave.c_str(), e.text.c_str());
            return 1;
        }
    }
    return 0;
}
