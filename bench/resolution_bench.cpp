// The end-of-turn resolution on its own: every empire of the default
// scenario resolved in turn, with attacks on every foreign neighbour of the
// current empire, silently (computer players) and with its reports printed.
// Budget: a silent resolution well under 100 us.
#include "console/console.h"
#include "platform/headless/headless.h"
#include "resolution/resolution.h"
#include "state/game.h"
#include "state/scenario.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

GameState scenario() {
    const std::filesystem::path dir = VARDAN_DATA_DIR;
    GameState s;
    initConstants(s);
    initNewGame(s);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    loadTerrain(s);
    loadScenario(s, "default.scn");
    std::filesystem::current_path(previous);
    for (int e = 1; e <= s.empireCount; ++e) s.emp(e).controller = "default.ai";
    s.humanPlayers = 0;
    return s;
}

// Sends one soldier of the current empire into every foreign cell next to it.
void prepareAttacks(GameState& s) {
    const int cur = s.currentEmpire;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& t = s.cell(r, c);
            if (t.owner == 0 || t.owner == cur) continue;
            const bool nextToCur = (r > 1 && s.cell(r - 1, c).owner == cur) || (r < kMapSize && s.cell(r + 1, c).owner == cur) ||
                                   (c > 1 && s.cell(r, c - 1).owner == cur) || (c < kMapSize && s.cell(r, c + 1).owner == cur);
            if (nextToCur) t.incomingTroops = 1;
        }
}

void runResolutions(benchmark::State& state, bool watched) {
    if (!std::filesystem::exists(std::filesystem::path(VARDAN_DATA_DIR) / "default.scn")) {
        state.SkipWithError("no default.scn");
        return;
    }
    platform::HeadlessPlatform machine;
    Console console(machine);
    Game game(console);
    const GameState start = scenario();
    game.random.seed(12345);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.state = start;
        game.state.currentEmpire = std::int16_t(next % start.empireCount + 1);
        ++next;
        prepareAttacks(game.state);
        if (watched) {
            game.state.emp(game.state.currentEmpire).controller = "human";
            game.state.humanPlayers = 1;
            while (machine.keysLeft() < 200) machine.pushKey("x");
        }
        state.ResumeTiming();
        resolveTurn(game);
        benchmark::DoNotOptimize(game.state.emp(1).population);
    }
}

void BM_ResolveTurnSilent(benchmark::State& state) { runResolutions(state, false); }
BENCHMARK(BM_ResolveTurnSilent)->Unit(benchmark::kMicrosecond);

void BM_ResolveTurnWithReports(benchmark::State& state) { runResolutions(state, true); }
BENCHMARK(BM_ResolveTurnWithReports)->Unit(benchmark::kMicrosecond);

}  // namespace
