// The computer player: one complete computer turn with its resolution in a
// mid-game state of the default scenario, and a whole game of computer players.
#include "console/console.h"
#include "flow/computer_game.h"
#include "platform/headless/headless.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Arena {
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};

    explicit Arena(const std::string& scenario, double clock = 50000) { startComputerGame(game, scenario, clock); }
    bool turn() { return playNextComputerTurn(game); }
};

struct InDataDir {
    fs::path previous = fs::current_path();
    InDataDir() { fs::current_path(VARDAN_DATA_DIR); }
    ~InDataDir() { fs::current_path(previous); }
};

void BM_ComputerTurnMidGame(benchmark::State& state) {
    InDataDir dir;
    Arena arena("default.scn");
    // Mid-game: forty rounds in, every empire still playing if it can.
    while (arena.game.state.turn < 40 && arena.turn()) {
    }
    const GameState midGame = arena.game.state;
    for (auto _ : state) {
        state.PauseTiming();
        arena.game.state = midGame;
        state.ResumeTiming();
        arena.turn();
        benchmark::DoNotOptimize(arena.game.state.emp(1).gold);
    }
}
BENCHMARK(BM_ComputerTurnMidGame)->Unit(benchmark::kMicrosecond);

void BM_AllComputerGame500Rounds(benchmark::State& state) {
    InDataDir dir;
    // The scenario with the most empires.
    std::string widest = "default.scn";
    int most = 0;
    for (const auto& entry : fs::directory_iterator(".")) {
        if (entry.path().extension() != ".scn") continue;
        Arena probe(entry.path().filename().string());
        if (probe.game.state.empireCount > most) {
            most = probe.game.state.empireCount;
            widest = entry.path().filename().string();
        }
    }
    state.SetLabel(widest);
    for (auto _ : state) {
        Arena arena(widest);
        while (arena.game.state.turn <= 500 && arena.turn()) {
        }
        benchmark::DoNotOptimize(arena.game.state.turn);
    }
}
BENCHMARK(BM_AllComputerGame500Rounds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
