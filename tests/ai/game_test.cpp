// Whole games of computer players on the shipped scenarios.
#include "ai/ai.h"
#include "console/console.h"
#include "flow/computer_game.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> shippedScenarios() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.path().extension() == ".scn" && entry.path().filename().string().rfind("save", 0) != 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A game of computer players the way the turn cycle runs it, without the
// spectator screen. `reports` plays every computer turn as if a human were
// watching: the messages are printed and every wait gets a key.
class Arena {
public:
    explicit Arena(bool reports = false) : reports_(reports) {}
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};

    void start(const std::string& scenario, double clock) { startComputerGame(game, scenario, clock); }
    int living() { return countLivingEmpires(game.state); }
    // One empire's turn; false when the game is over.
    bool turn() {
        if (!beginComputerTurn(game)) return false;
        if (reports_) {
            game.state.humanPlayers = 1;
            platform.pushKeys(std::vector<std::string>(64, " "));
        }
        playComputerTurn(game);
        resolveTurn(game);
        endTurn(game);
        return true;
    }
    void play(int rounds) {
        while (game.state.turn <= rounds && turn()) {
        }
    }
    std::string save(const fs::path& file) {
        writeScenario(game.state, file.string(), true);
        return slurp(file);
    }

private:
    bool reports_;
};

class ComputerGames : public ::testing::Test {
protected:
    fs::path previous;
    fs::path out;
    void SetUp() override {
        previous = fs::current_path();
        out = fs::temp_directory_path() /
              ("vardan_games_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(out);
        fs::current_path(VARDAN_DATA_DIR);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(out);
    }
};

TEST_F(ComputerGames, EveryShippedScenarioPlaysToItsEndSilently) {
    const auto scenarios = shippedScenarios();
    ASSERT_FALSE(scenarios.empty());
    for (const std::string& scenario : scenarios) {
        SCOPED_TRACE(scenario);
        Arena arena;
        arena.start(scenario, 43210.5);
        arena.play(2000);
        const GameState& s = arena.game.state;
        EXPECT_TRUE(arena.living() == 1 || s.turn > 2000) << "stopped at round " << s.turn;
        // Nothing was printed, nothing waited.
        const std::uint8_t* px = arena.console.surface();
        EXPECT_TRUE(std::all_of(px, px + Console::kWidth * Console::kHeight, [](std::uint8_t c) { return c == 0; }));
        for (int e = 1; e <= s.empireCount; ++e) {
            const Empire& m = s.emp(e);
            if (m.landCount == 0) continue;
            EXPECT_GE(m.population, 1) << m.name;
            EXPECT_LE(m.soldiers, m.population) << m.name;
        }
    }
}

TEST_F(ComputerGames, SameClockSameGame) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena first, second;
        first.start(scenario, 1234.567);
        second.start(scenario, 1234.567);
        first.play(60);
        second.play(60);
        EXPECT_EQ(first.save(out / "first.scn"), second.save(out / "second.scn"));
        EXPECT_EQ(first.game.random.drawCount(), second.game.random.drawCount());
    }
}

TEST_F(ComputerGames, ReportsChangeNothing) {
    for (const std::string& scenario : shippedScenarios()) {
        SCOPED_TRACE(scenario);
        Arena silent, watched(true);
        silent.start(scenario, 777);
        watched.start(scenario, 777);
        silent.play(40);
        watched.play(40);
        EXPECT_EQ(silent.save(out / "silent.scn"), watched.save(out / "watched.scn"));
        EXPECT_EQ(silent.game.random.drawCount(), watched.game.random.drawCount());
    }
}

}  // namespace
