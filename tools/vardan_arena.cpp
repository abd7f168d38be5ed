// vardan-arena: plays a game of computer players on the headless backend and
// prints how the empires fare, for tuning the AI profiles.
//
//   vardan-arena [--clock SECONDS] [--rounds N] [--every K] [--quiet] SCENARIO
//
// Runs in the current directory (the scenario, terrain.typ and the profiles
// are read from there), every empire played by its scenario controller ("human"
// becomes "default.ai"). Prints a line per empire every K rounds and the result.
#include "ai/ai.h"
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int living(GameState& s) {
    int n = 0;
    for (int e = 1; e <= s.empireCount; ++e)
        if (s.emp(e).landCount > 0) ++n;
    return n;
}

void report(GameState& s) {
    int wars = 0;
    for (int a = 1; a <= s.empireCount; ++a)
        for (int b = a + 1; b <= s.empireCount; ++b)
            if (s.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] == war) ++wars;
    std::printf("round %d: %d alive, %d wars\n", s.turn, living(s), wars);
    for (int e = 1; e <= s.empireCount; ++e) {
        const Empire& m = s.emp(e);
        if (m.landCount == 0) continue;
        std::printf("  %-12s land %3d pop %7d gold %8d soldiers %6d ships %4d tax %.2f morale %.2f trust %.2f"
                    " sci %.1f/%.1f/%.1f/%.1f/%.1f/%.1f\n",
                    m.name.c_str(), m.landCount, m.population, m.gold, m.soldiers, m.ships, m.taxRate, m.morale,
                    m.trust, m.science[1], m.science[2], m.science[3], m.science[4], m.science[5], m.science[6]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    double clock = 36000;
    int rounds = 2000;
    int every = 50;
    bool quiet = false;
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
        } else {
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
        initConstants(s);
        initNewGame(s);
        loadScenario(s, scenario);
        loadTerrain(s);
        for (int e = 1; e <= s.empireCount; ++e)
            if (s.emp(e).controller == "human") s.emp(e).controller = "default.ai";
        s.humanPlayers = 0;
        game.random.seedFromClock(clock);
        setInfoLevels(s);
        computeFrontDistance(s);
        while (s.turn <= rounds) {
            recountAggregates(s);
            s.livingEmpires = static_cast<std::int16_t>(living(s));
            if (s.livingEmpires <= 1) break;
            while (s.emp(s.currentEmpire).landCount == 0) advanceEmpire(game);
            setInfoLevels(s);
            const int before = s.turn;
            playComputerTurn(game);
            resolveTurn(game);
            endTurn(game);
            if (!quiet && s.turn != before && every > 0 && s.turn % every == 0) report(s);
        }
    } catch (const FatalError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.text.c_str(), e.fileLine().c_str());
        return 1;
    }
    recountAggregates(s);
    report(s);
    int winner = 0;
    if (living(s) == 1)
        for (int e = 1; e <= s.empireCount; ++e)
            if (s.emp(e).landCount > 0) winner = e;
    if (winner)
        std::printf("winner: %s (empire %d) in round %d\n", s.emp(winner).name.c_str(), winner, s.turn);
    else
        std::printf("no winner after %d rounds\n", rounds);
    return 0;
}
