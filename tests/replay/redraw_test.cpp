// Screens that redraw only what changed must look exactly like their whole
// picture drawn again: whole games played twice in the shipped data, once as
// the game draws and once with every screen drawn whole, compared screen by
// screen before every key.
#include "console/console.h"
#include "console/fatal.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "platform/headless/keyfile.h"
#include "state/scenario.h"
#include "support/play_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The screen before each key (a 64-bit digest of its 307 200 bytes), and
// the game's final save.
struct Playback {
    std::vector<std::uint64_t> screens;
    std::string finalSave;
};

std::uint64_t digest(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}

// `prepare` runs in the play folder before the game starts, `beforeKey(n)`
// before key n is taken.
struct Hooks {
    std::function<void()> prepare;
    std::function<void(std::size_t)> beforeKey;
};

Playback play(const std::vector<std::string>& keys, bool wholeRedraws, const Hooks& hooks = {}) {
    const auto& prepare = hooks.prepare;
    testsupport::PlayFolder folder;
    if (prepare) prepare();
    Playback out;
    platform::HeadlessPlatform machine;
    machine.pushKeys(keys);
    machine.setClock(43200);
    machine.setDate({2020, 5, 1});
    machine.onBeforeKey([&](std::size_t n) {
        if (hooks.beforeKey) hooks.beforeKey(n);
        out.screens.push_back(digest(machine.frame(), std::size_t(Console::kWidth) * Console::kHeight));
    });
    Console console(machine);
    console.setWholeRedraws(wholeRedraws);
    Game game(console);
    try {
        runProgram(game);
    } catch (const FatalError& error) {
        try {
            reportFatal(console, error);
        } catch (const platform::ProgramStop&) {
        }
    } catch (const platform::ProgramStop&) {
    }
    out.screens.push_back(digest(machine.frame(), std::size_t(Console::kWidth) * Console::kHeight));
    writeScenario(game.state, "final.scn", true);
    out.finalSave = folder.dir.read("final.scn");
    return out;
}

void expectSameScreens(const std::vector<std::string>& keys, const std::string& what, const Hooks& hooks = {}) {
    const Playback changes = play(keys, false, hooks);
    const Playback whole = play(keys, true, hooks);
    ASSERT_EQ(changes.screens.size(), whole.screens.size()) << what;
    for (std::size_t k = 0; k < whole.screens.size(); ++k)
        ASSERT_EQ(changes.screens[k], whole.screens[k]) << what << ": the screen before key " << k + 1;
    EXPECT_EQ(changes.finalSave, whole.finalSave) << what;
}

std::vector<std::string> opening(const std::string& scenario) {
    std::vector<std::string> keys{" ", "t"};
    for (char c : scenario) keys.push_back(std::string(1, c));
    keys.push_back("\r");
    return keys;
}

}  // namespace

// All-computer games to their end on every shipped scenario, with saves and
// single turns on the way (a save changes the note between the captions).
TEST(WholeRedraws, SpectatorGamesLookTheSameAsWholePictures) {
    for (const char* scenario : {"duel.scn", "default.scn", "nine.scn"}) {
        std::vector<std::string> keys = opening(scenario);
        keys.insert(keys.end(), {"1", "0"});
        for (int round = 0; round < 1500; ++round) {
            keys.push_back(round % 97 == 5 ? "s" : round % 31 == 7 ? "n" : "N");
        }
        expectSameScreens(keys, scenario);
    }
}

// The spectator screen draws only the pictures that are shown (before a
// key), and what the others would have left: the ends of longer names on
// row 6 and the bars of debts below the charts. Names of every length and
// empires deep in debt, some of them paying it off on the way.
TEST(WholeRedraws, PicturesNobodySawLeaveWhatTheyWouldHave) {
    auto oddNine = [] {
        GameState s;
        initConstants(s);
        loadScenario(s, "nine.scn");
        const char* names[] = {"", "A", "Bretwaldas of the North", "Cy", "Dunmore Vale", "E",
                               "Farthest Marches", "Go", "Hy", "Iskander the Second"};
        const std::int32_t gold[] = {0, 500, -20000, 100, -300000, -6000, -2500, -90000, -12000, -40};
        for (int e = 1; e <= s.empireCount; ++e) {
            s.emp(e).name = names[e];
            s.emp(e).gold = gold[e];
        }
        // The richest at first by an army whose upkeep it cannot pay: the
        // top of the wealth chart falls during the first round, and the
        // debts' bars reach deeper than before it.
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (s.cell(r, c).owner == 1) s.cell(r, c).army = 3000;
        writeScenario(s, "odd.scn", true);
    };
    std::vector<std::string> keys = opening("odd.scn");
    keys.insert(keys.end(), {"1", "0"});
    std::vector<std::string> ending = keys;
    for (int round = 0; round < 400; ++round) keys.push_back(round % 53 == 9 ? "s" : round % 17 == 3 ? "n" : "N");
    expectSameScreens(keys, "odd.scn", {oddNine, {}});

    // A profile gone while the game ran on: the error stands over the
    // picture before that empire's turn, which nobody would have seen.
    for (int round = 0; round < 6; ++round) ending.push_back("N");
    ending.insert(ending.end(), {"x", "x"});
    const std::size_t lastRound = ending.size() - 2;
    auto removeProfile = [lastRound](std::size_t n) {
        if (n == lastRound) std::filesystem::remove("peaceful.ai");
    };
    expectSameScreens(ending, "odd.scn without peaceful.ai", {oddNine, removeProfile});

    // Won while running on: the victory screen and the closing question
    // clear what the pictures left; a new game's first picture has none of it.
    std::vector<std::string> again = opening("odd.scn");
    again.insert(again.end(), {"1", "0"});
    for (int round = 0; round < 600; ++round) again.push_back("N");
    again.push_back("y");
    const std::vector<std::string> next = opening("odd.scn");
    again.insert(again.end(), next.begin(), next.end());
    again.insert(again.end(), {"1", "0", "N", "N", "n", "N"});
    expectSameScreens(again, "odd.scn twice", {oddNine, {}});
}

// Human games of random keys: every command and screen of the map, with
// computer empires between the human turns.
TEST(WholeRedraws, HumanGamesLookTheSameAsWholePictures) {
    const std::vector<std::string> pool = {
        std::string("\0H", 2), std::string("\0P", 2), std::string("\0K", 2), std::string("\0M", 2),
        std::string("\0H", 2), std::string("\0P", 2), std::string("\0K", 2), std::string("\0M", 2),
        std::string("\0I", 2), std::string("\0Q", 2), "1", "2", "3", "4", "5", "6", "7", "8", "9",
        "f", "c", "u", "m", "a", "n", "F", "C", "U", "M", "A", "N", "+", "-", "+", "i", "t", "s", "d", "h",
        "\x1b", "\r", " ", "g", "E", "E", "E", "x", "0"};
    struct Game {
        const char* scenario;
        std::vector<std::string> control;
    };
    const Game games[] = {{"default.scn", {"0"}}, {"duel.scn", {"2", "0"}}, {"nine.scn", {"3", "0"}}};
    std::mt19937 random(18);
    for (const Game& g : games) {
        std::vector<std::string> keys = opening(g.scenario);
        keys.insert(keys.end(), g.control.begin(), g.control.end());
        for (int k = 0; k < 1500; ++k) keys.push_back(pool[random() % pool.size()]);
        expectSameScreens(keys, g.scenario);
    }
}
