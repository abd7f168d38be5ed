// The economy operations and one map-screen redraw on the default scenario
// (or, where the data files are missing, a built state of the same size).
// Budget: the four economy operations together well under 50 us; a redraw
// under 0.5 ms.
#include "console/console.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "state/game.h"
#include "state/scenario.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The values assigned here depend only on constants and loop indices. Unlike the file-based path
// in defaultScenario, this one leaves infoLevel as the init calls set it.
GameState builtState() {
    GameState s;
    initConstants(s);
    initNewGame(s);
    s.empireCount = 6;
    s.currentEmpire = 1;
    s.turn = 1;
    for (int t = 1; t <= 9; ++t) s.terrain[t] = {"land", float(t), float(t % 3), 0.1f * t, float(t + 1)};
    // The sum makes relations symmetric and the modulus keeps them within 1 to 5. Two different
    // empires can also get the diagonal's 5: 1 and 3 give 1 + 4 % 5 = 5.
    for (int a = 0; a <= kMaxEmpires; ++a)
        for (int b = 0; b <= kMaxEmpires; ++b) s.relation[a][b] = a == b ? 5 : 1 + (a + b) % 5;
    for (int e = 1; e <= 6; ++e) {
        Empire& m = s.emp(e);
        m.name = "Empire";
        m.population = 50000 * e;
        // Runs from -1000 for empire 1 through 0 to 4000 for empire 6, so debt and surplus both
        // occur.
        m.gold = 1000 * e - 2000;
        m.ships = static_cast<std::int16_t>(e);
        m.taxRate = 0.2f;
        m.trust = 0.8f;
        for (int f = 1; f <= kScienceFields; ++f) m.science[f] = 1.5f;
    }
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& t = s.cell(r, c);
            if (r < 3 || c < 3) continue;  // sea
            // Integer division groups cells into patches of up to three rows by five columns, and
            // the modulus keeps owners within 1 to 6: row 7, column 11 gives 1 + (2 + 2) % 6 = 5.
            t.owner = static_cast<std::int16_t>(1 + (r / 3 + c / 5) % 6);
            t.originalOwner = t.owner;
            t.terrain = static_cast<std::int16_t>(1 + (r * c) % 9);
            t.army = static_cast<std::int16_t>(r + c);
            t.churches = 1;
        }
    return s;
}

GameState defaultScenario() {
    const std::filesystem::path dir = VARDAN_DATA_DIR;
    if (!std::filesystem::exists(dir / "default.scn") || !std::filesystem::exists(dir / "terrain.typ"))
        return builtState();
    const std::filesystem::path previous = std::filesystem::current_path();
    // The scenario is opened by a bare file name, so the process-wide working directory has to be
    // the data directory until both loads are done.
    std::filesystem::current_path(dir);
    GameState s;
    initConstants(s);
    initNewGame(s);
    loadTerrain(s);
    loadScenario(s, "default.scn");
    std::filesystem::current_path(previous);
    for (int e = 1; e <= s.empireCount; ++e) s.infoLevel[e] = s.relation[s.currentEmpire][e] == 5 ? 2 : 0;
    return s;
}

// The state is not reset between iterations: each pass starts from what the previous one left.
void BM_EconomyOperations(benchmark::State& state) {
    GameState s = defaultScenario();
    for (auto _ : state) {
        recountAggregates(s);
        assignProfessions(s);
        computeMorale(s);
        benchmark::DoNotOptimize(computeTreasuryFlow(s, s.currentEmpire).total);
    }
}
BENCHMARK(BM_EconomyOperations);

void BM_Recount(benchmark::State& state) {
    GameState s = defaultScenario();
    for (auto _ : state) {
        recountAggregates(s);
        benchmark::DoNotOptimize(s.emp(1).tradeArea);
    }
}
BENCHMARK(BM_Recount);

void BM_Morale(benchmark::State& state) {
    GameState s = defaultScenario();
    // Recounting and assigning professions happen once, outside the loop, so only computeMorale is
    // timed.
    recountAggregates(s);
    assignProfessions(s);
    for (auto _ : state) {
        computeMorale(s);
        benchmark::DoNotOptimize(s.emp(1).morale);
    }
}
BENCHMARK(BM_Morale);

void BM_MapScreenRedraw(benchmark::State& state) {
    platform::HeadlessPlatform machine;
    Console console(machine);
    Game game(console);
    game.state = defaultScenario();
    recountAggregates(game.state);
    assignProfessions(game.state);
    for (auto _ : state) {
        drawMapScreen(game);
        // Reads one pixel, x 300 and y 200 on the 640-wide surface, to keep the drawing
        // observable.
        benchmark::DoNotOptimize(console.surface()[640 * 200 + 300]);
    }
}
BENCHMARK(BM_MapScreenRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
