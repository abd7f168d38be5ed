// Start-up costs a player waits through: loading a scenario with its terrain,
// saving a game (written, flushed and renamed into place), drawing the title
// picture and the control-selection table.
#include "console/console.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "state/scenario.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch copy of data/ as the working directory, for the benchmark's life.
struct PlayCopy {
    // Initialised before the constructor body runs, so it holds the directory from before the
    // switch.
    fs::path previous = fs::current_path();
    fs::path dir;
    PlayCopy() {
        std::string tmpl = (fs::temp_directory_path() / "vardan-bench-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so the string must be writable and is
        // copied to dir only afterwards.
        if (!::mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
        // Switching comes after the copy, so a relative VARDAN_DATA_DIR still resolves against the
        // old directory.
        fs::current_path(dir);
    }
    ~PlayCopy() {
        // Leaves the scratch directory before deleting it. The error_code overload of remove_all
        // reports a failed removal through ec, as an exception escaping a destructor would end the
        // program.
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_LoadScenarioAndTerrain(benchmark::State& state) {
    // Must come before the loads, which use bare file names. Declared first, it is also destroyed
    // last.
    PlayCopy play;
    GameState s;
    initConstants(s);
    for (auto _ : state) {
        loadScenario(s, "nine.scn");
        loadTerrain(s);
        benchmark::DoNotOptimize(s.cell(8, 8).owner);
    }
}
BENCHMARK(BM_LoadScenarioAndTerrain)->Unit(benchmark::kMicrosecond);

void BM_SaveGame(benchmark::State& state) {
    PlayCopy play;
    GameState s;
    initConstants(s);
    initNewGame(s);
    loadScenario(s, "nine.scn");
    for (auto _ : state) {
        saveGame(s);
        state.PauseTiming();
        // Deleting the file just written and setting the counter back to 1 gives the following
        // saves the same starting point, without files piling up. Neither step is timed.
        fs::remove(s.lastSaveFile);
        s.saveCounter = 1;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMicrosecond);

void BM_TitlePicture(benchmark::State& state) {
    PlayCopy play;
    platform::HeadlessPlatform machine;
    Console console(machine);
    Game game(console);
    for (auto _ : state) {
        state.PauseTiming();
        // One key is queued per call, with the clock stopped, so the input queue is refilled on
        // every iteration.
        machine.pushKey("x");
        state.ResumeTiming();
        showTitlePicture(game);
    }
}
BENCHMARK(BM_TitlePicture)->Unit(benchmark::kMicrosecond);

void BM_ControlTable(benchmark::State& state) {
    PlayCopy play;
    platform::HeadlessPlatform machine;
    Console console(machine);
    Game game(console);
    initConstants(game.state);
    loadScenario(game.state, "nine.scn");
    for (auto _ : state) {
        state.PauseTiming();
        machine.pushKey("0");
        // Clears what the previous iteration drew, untimed, so each table starts on an empty
        // screen. The game state itself carries over.
        console.clearScreen();
        state.ResumeTiming();
        chooseControl(game);
    }
}
BENCHMARK(BM_ControlTable)->Unit(benchmark::kMicrosecond);

}  // namespace
