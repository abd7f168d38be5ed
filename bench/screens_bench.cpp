// The redraw of each information screen: every accepted key redraws a whole
// screen, so holding a key down must stay far below a frame's time.
#include "console/console.h"
#include "platform/headless/headless.h"
#include "screens/info_screens.h"
#include "state/game.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Nine empires on a striped map, all fully known, so every column is filled.
struct ScreensBench {
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};

    ScreensBench() {
        GameState& s = game.state;
        initConstants(s);
        initNewGame(s);
        s.empireCount = 9;
        s.currentEmpire = 1;
        s.terrain[1] = {"plains", 2, 2, 0.1f, 10};
        for (int e = 1; e <= 9; ++e) {
            Empire& em = s.emp(e);
            em.name = "Empire" + std::to_string(e);
            em.controller = "human";
            em.population = 20000 + 1000 * e;
            em.gold = 5000 - 1000 * e;
            em.taxRate = 0.15f;
            em.trust = 0.8f;
            em.ships = static_cast<std::int16_t>(e);
            for (int f = 1; f <= 6; ++f) em.science[static_cast<std::size_t>(f)] = 1.0f + 0.1f * float(e + f);
            s.infoLevel[static_cast<std::size_t>(e)] = 2;
            for (int o = 1; o <= 9; ++o)
                s.relation[static_cast<std::size_t>(e)][static_cast<std::size_t>(o)] =
                    static_cast<std::int16_t>(e == o ? 5 : 1 + (e + o) % 5);
        }
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 15; ++c) {
                Territory& t = s.cell(r, c);
                const bool sea = r == 1 || c == 1;
                t.terrain = sea ? 0 : 1;
                t.owner = t.originalOwner = static_cast<std::int16_t>(sea ? 0 : 1 + (r * 15 + c) % 9);
                t.army = sea ? 0 : 10;
                t.churches = sea ? 0 : 2;
            }
    }
};

void BM_ScienceRedraw(benchmark::State& state) {
    ScreensBench b;
    for (auto _ : state) drawScienceScreen(b.game);
}
BENCHMARK(BM_ScienceRedraw);

void BM_TreasuryRedraw(benchmark::State& state) {
    ScreensBench b;
    for (auto _ : state) drawTreasuryScreen(b.game);
}
BENCHMARK(BM_TreasuryRedraw);

void BM_DiplomacyRedraw(benchmark::State& state) {
    ScreensBench b;
    for (auto _ : state) drawDiplomacyScreen(b.game, 2);
}
BENCHMARK(BM_DiplomacyRedraw);

void BM_StatisticsRedraw(benchmark::State& state) {
    ScreensBench b;
    for (auto _ : state) drawStatisticsScreen(b.game);
}
BENCHMARK(BM_StatisticsRedraw);

void BM_HelpMenuRedraw(benchmark::State& state) {
    ScreensBench b;
    for (auto _ : state) drawHelpMenu(b.game);
}
BENCHMARK(BM_HelpMenuRedraw);

// The last page of the longest help text: the file is read from its start.
void BM_HelpPageRedraw(benchmark::State& state) {
    ScreensBench b;
    const std::string file = std::string(VARDAN_DATA_DIR) + "/dipl.hlp";
    for (auto _ : state) drawHelpPage(b.game, file, 69, 93);
}
BENCHMARK(BM_HelpPageRedraw);

}  // namespace
