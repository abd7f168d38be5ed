// vardan-arena: plays a game of computer players on the headless backend and
// prints how the empires fare, for tuning the AI profiles.
//
//   vardan-arena [--clock SECONDS] [--rounds N] [--every K] [--quiet] [--summary] SCENARIO
//
// Runs in the current directory (the scenario, terrain.typ and the profiles
// are read from there), every empire played by its scenario controller ("human"
// becomes "default.ai"). Prints a line per empire every K rounds and the result;
// --summary prints one line instead: the result, the peak population, the
// rounds with a war going on and the cells that changed hands.
#include "ai/ai.h"
#include "console/console.h"
#include "console/fatal.h"
#include "flow/computer_game.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

#include <cstdio>
#include <array>
#include <cstdlib>
#include <string>

namespace {

// Prints the land counts and soldiers as they stand and doesn't recount them; the final call in
// main recounts first. Wars are counted for a below b, so a war between 2 and 5 counts once.
void report(GameState& s) {
    int wars = 0;
    for (int a = 1; a <= s.empireCount; ++a)
        for (int b = a + 1; b <= s.empireCount; ++b)
            if (s.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] == war) ++wars;
    std::printf("round %d: %d alive, %d wars\n", s.turn, countLivingEmpires(s), wars);
    for (int e = 1; e <= s.empireCount; ++e) {
        const Empire& m = s.emp(e);
        // Empires without land are out of the game and get no line.
        if (m.landCount == 0) continue;
        std::printf("  %-12s land %3d pop %7d gold %8d soldiers %6d ships %4d tax %.2f morale %.2f trust %.2f"
                    " sci %.1f/%.1f/%.1f/%.1f/%.1f/%.1f\n",
                    m.name.c_str(), m.landCount, m.population, m.gold, m.soldiers, m.ships, m.taxRate, m.morale,
                    m.trust, m.science[1], m.science[2], m.science[3], m.science[4], m.science[5], m.science[6]);
    }
}

// playComputerTurn step by step, printing what the computer decided.
void tracedTurn(Game& game) {
    // The steps share the AiTurn t: the assessments and the need map are worked out in it before
    // armies move and gold is spent, and the line printed at the end reads its results. Changing
    // the order would let a step work from figures not yet filled in.
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    const AiProfile p = loadAiProfile(s.emp(cur).controller);
    recountAggregates(s);
    assignProfessions(s);
    searchTaxRate(s, p);
    AiTurn t;
    assessEmpires(game, p, t);
    assessSeaThreat(s, p, t);
    buildNeedMap(game, p, t);
    moveArmies(s, t);
    embarkAndLand(game, t);
    // Read after the landings and just before spending, so the two gold figures in the trace show
    // the effect of spendGold alone.
    const std::int32_t goldBefore = s.emp(cur).gold;
    spendGold(game, p, t);
    std::printf("r%d %-10s tax %.2f gold %7d->%7d target %d best %7.2f coal %d enemy %.0f ally %.0f |", s.turn,
                s.emp(cur).name.c_str(), s.emp(cur).taxRate, goldBefore, s.emp(cur).gold, t.target, t.bestCost,
                t.coalition, t.enemyValue, t.allianceBlocValue);
    // One group for each empire, the current one included: number, relation, attitude with its
    // sign, attack cost. Relation 2, attitude -1 and cost 3.5 for empire 4 print as "
    // 4:2/-1/3.50".
    for (int e = 1; e <= s.empireCount; ++e)
        std::printf(" %d:%d/%+d/%.2f", e, s.relation[static_cast<std::size_t>(cur)][static_cast<std::size_t>(e)],
                    s.attitude[static_cast<std::size_t>(cur)][static_cast<std::size_t>(e)], t.attackCost[static_cast<std::size_t>(e)]);
    std::printf("\n");
}

}  // namespace

// Returns 0 after a finished run with or without a winner, 1 on a fatal error and 2 when no
// scenario is given.
int main(int argc, char** argv) {
    double clock = 36000;
    int rounds = 2000;
    int every = 50;
    bool quiet = false;
    bool summary = false;
    bool trace = false;
    std::string scenario;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--clock" && i + 1 < argc) {
            clock = std::atof(argv[++i]);
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (a == "--every" && i + 1 < argc) {
            every = std::atoi(argv[++i]);
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--summary") {
            // The summary is meant to be the only line, so it silences the periodic reports too.
            summary = quiet = true;
        } else {
            // The last argument that reaches this branch is the scenario.
            scenario = a;
        }
    }
    if (scenario.empty()) {
        std::fprintf(stderr, "usage: vardan-arena [--clock S] [--rounds N] [--every K] [--quiet] SCENARIO\n");
        return 2;
    }
    platform::HeadlessPlatform platform;
    Console console(platform);
    Game game(console);
    GameState& s = game.state;
    try {
        startComputerGame(game, scenario, clock);
        long peakPopulation = 0;
        int warRounds = 0;
        long conquests = 0;
        // One pass is the turn of one empire, not a whole round; s.turn moves on only when a round
        // is complete, so the limit counts rounds.
        while (s.turn <= rounds) {
            // Cells are numbered from 1 by (r - 1) * 15 + c, so row 15, column 15 lands on 225 and
            // slot 0 stays unused. Both the size and the factor 15 have to change if kMapSize
            // grows.
            std::array<std::int16_t, 226> owners{};
            for (int r = 1; r <= kMapSize; ++r)
                for (int c = 1; c <= kMapSize; ++c) owners[static_cast<std::size_t>((r - 1) * 15 + c)] = s.cell(r, c).owner;
            // A false result ends the game before the round limit.
            if (!beginComputerTurn(game)) break;
            const int before = s.turn;
            if (trace) {
                tracedTurn(game);
            } else {
                playComputerTurn(game);
            }
            resolveTurn(game);
            endTurn(game);
            // Compares with the owners before this empire's turn. Any change of owner counts, also
            // to or from nobody, but a cell that changes twice within one turn counts at most
            // once.
            for (int r = 1; r <= kMapSize; ++r)
                for (int c = 1; c <= kMapSize; ++c)
                    if (owners[static_cast<std::size_t>((r - 1) * 15 + c)] != s.cell(r, c).owner) ++conquests;
            // The figures below are taken once for each round, when the turn number has changed,
            // and not after each empire's turn.
            if (s.turn != before) {
                long population = 0;
                bool atWar = false;
                for (int a = 1; a <= s.empireCount; ++a) {
                    population += s.emp(a).population;
                    // Relations of empires that have lost all their land are ignored, so an old
                    // war with a dead empire doesn't count.
                    for (int b = 1; b <= s.empireCount; ++b)
                        if (a != b && s.emp(a).landCount > 0 && s.emp(b).landCount > 0 &&
                            s.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] == war)
                            atWar = true;
                }
                if (population > peakPopulation) peakPopulation = population;
                // Adds one for the round, however many wars are going on.
                if (atWar) ++warRounds;
            }
            // An interval of 0 or less turns the reports off, and testing it first keeps the
            // remainder from dividing by zero. With 50, reports come at rounds 50, 100 and so on.
            if (!quiet && s.turn != before && every > 0 && s.turn % every == 0) report(s);
        }
        if (summary) {
            // The winner is found by landCount, so the totals are brought up to date after the
            // last turn.
            recountAggregates(s);
            int winner = 0;
            // A winner exists only when a single empire is alive; the loop then finds the one with
            // land. Empires are numbered from 1, so 0 can stand for no winner.
            if (countLivingEmpires(s) == 1)
                for (int e = 1; e <= s.empireCount; ++e)
                    if (s.emp(e).landCount > 0) winner = e;
            std::printf("%-12s clock %9.1f  %s round %5d  alive %d  peak pop %8ld  war rounds %5d  conquests %6ld\n",
                        scenario.c_str(), clock, winner ? "WIN " : "none", s.turn, countLivingEmpires(s), peakPopulation,
                        warRounds, conquests);
            return 0;
        }
    } catch (const FatalError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.text.c_str(), e.fileLine().c_str());
        return 1;
    }
    // Reached only without --summary. The recount has to come before the report and the search for
    // the winner, as both read landCount.
    recountAggregates(s);
    report(s);
    int winner = 0;
    if (countLivingEmpires(s) == 1)
        for (int e = 1; e <= s.empireCount; ++e)
            if (s.emp(e).landCount > 0) winner = e;
    if (winner)
        std::printf("winner: %s (empire %d) in round %d\n", s.emp(winner).name.c_str(), winner, s.turn);
    else
        std::printf("no winner after %d rounds\n", rounds);
    return 0;
}
