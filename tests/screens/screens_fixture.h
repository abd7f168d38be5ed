// A small game for the screen tests: three empires on a tiny map, a headless
// machine, and snapshots of the screen as it stood before each scripted key.
#pragma once

#include "console/console.h"
#include "platform/headless/headless.h"
#include "state/game.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace screentest {

// The screen as the player saw it at one moment.
struct Snapshot {
    std::vector<std::string> rows;                  // [1..30], trailing blanks removed
    std::vector<std::array<int, 81>> colours;       // [1..30][1..80]
    std::vector<std::uint8_t> pixels;               // 640 × 480
    const std::string& row(int r) const { return rows[static_cast<std::size_t>(r)]; }
    // Columns first..last of a row (blank-padded).
    std::string text(int r, int first, int last) const {
        // The stored rows have lost their trailing blanks, so the row is filled up to 80 again
        // before cutting. Columns count from 1: columns 9 to 12 become offset 8, length 4.
        std::string s = rows[static_cast<std::size_t>(r)];
        s.resize(80, ' ');
        return s.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    }
    int colour(int r, int c) const { return colours[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
    int pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * 640 + x)]; }
};

// Copies text, colours and pixels out of the live console, so later drawing cannot change an
// earlier snapshot. Entry 0 of rows and colours stays empty, which lets the tests use the screen's
// own numbering from 1.
inline Snapshot snapshot(const Console& console) {
    Snapshot s;
    s.rows.resize(31);
    s.colours.resize(31);
    for (int r = 1; r <= 30; ++r) {
        s.rows[static_cast<std::size_t>(r)] = testsupport::screenLine(console, r);
        for (int c = 1; c <= 80; ++c)
            s.colours[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = testsupport::cellColour(console, r, c);
    }
    s.pixels.assign(console.surface(), console.surface() + 640 * 480);
    return s;
}

inline std::string dump(const Snapshot& s) {
    std::string out;
    for (int r = 1; r <= 30; ++r) out += s.row(r) + "\n";
    return out;
}

// Builds a fresh game for each test. A derived test adjusts game.state, queues keys, calls a
// screen function and reads shots.
class ScreenTest : public ::testing::Test {
protected:
    // The order of these three matters: members are built as declared, and the console needs the
    // platform, as the game needs the console.
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};
    std::vector<Snapshot> shots;  // shots[k - 1]: the screen before key k

    // Three empires; empire 1 plays. Empire 1 owns row 2 (5 cells), empire 2
    // row 3 (4 cells), empire 3 row 4 (3 cells); the rest is sea.
    ScreenTest() {
        // The general set-up runs first and the small game is written over it, so the values below
        // are the ones the tests see.
        GameState& s = game.state;
        initConstants(s);
        initNewGame(s);
        s.terrain[1] = {"plains", 2, 2, 0.1f, 10};
        s.empireCount = 3;
        s.currentEmpire = 1;
        s.turn = 4;
        const char* names[] = {"", "Saxony", "Francia", "Bavaria"};
        const int land[] = {0, 5, 4, 3};
        // Population, gold and ships grow with the empire number, so a figure drawn in the wrong
        // empire's column does not match.
        for (int e = 1; e <= 3; ++e) {
            Empire& em = s.emp(e);
            em.name = names[e];
            em.controller = e == 1 ? "human" : "default.ai";
            em.population = 10000 * e;
            em.gold = 1000 * e;
            em.taxRate = 0.2f;
            em.trust = 1.0f;
            em.ships = static_cast<std::int16_t>(2 * e);
            for (int f = 1; f <= 6; ++f) em.science[static_cast<std::size_t>(f)] = 1.0f;
            for (int c = 1; c <= land[e]; ++c) {
                Territory& t = s.cell(e + 1, c);
                t.owner = t.originalOwner = static_cast<std::int16_t>(e);
                t.terrain = 1;
                t.army = 10;
            }
            // Set by hand to agree with the cells just handed out.
            em.landCount = static_cast<std::int16_t>(land[e]);
        }
        for (int a = 1; a <= 3; ++a)
            for (int b = 1; b <= 3; ++b)
                setRelation(a, b, a == b ? alliance : neutrality);
        // Empire 1 knows itself fully and the two others not at all, until a test raises their
        // levels.
        s.infoLevel = {0, 2, 0, 0};
        // Runs once before each key is handed over, so shots gains one entry per key read, across
        // several screen calls in one test, until a test clears it.
        platform.onBeforeKey([this](std::size_t) { shots.push_back(snapshot(console)); });
    }

    // Writes both directions, so the relation table stays symmetric.
    void setRelation(int a, int b, int level) {
        game.state.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = static_cast<std::int16_t>(level);
        game.state.relation[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] = static_cast<std::int16_t>(level);
    }
    void keys(const std::vector<std::string>& k) { platform.pushKeys(k); }
    Snapshot now() const { return snapshot(console); }
    // Black means colour index 0 in every pixel of the surface.
    bool screenIsBlack() const {
        for (int i = 0; i < 640 * 480; ++i)
            if (console.surface()[i] != 0) return false;
        return true;
    }
};

// Arrow and page keys are two bytes, a zero and a scan code. The length must be given, because a
// string built from a plain literal would end at the zero and be empty.
inline const std::string kUp("\0H", 2), kDown("\0P", 2), kPageUp("\0I", 2), kPageDown("\0Q", 2),
    kLeft("\0K", 2), kEscape("\x1b");

}  // namespace screentest
