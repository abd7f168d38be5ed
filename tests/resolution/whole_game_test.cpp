// Two players at one keyboard play a game to its end: the turn cycle, the map
// screen's commands, the resolutions and the victory screen.
#include "flow/flow.h"
#include "resolution/resolution.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

using testsupport::RunEnd;
using testsupport::ScratchDirectory;
using testsupport::TestMachine;

namespace {

// Arda holds two hill cells with an army of 50 at the map centre; Brin holds
// the plains cell to the east, with no garrison and a handful of people.
void setUpDuel(GameState& s) {
    initConstants(s);
    initNewGame(s);
    s.empireCount = 2;
    s.turn = 1;
    s.currentEmpire = 1;
    s.terrain[1] = TerrainType{"plains", 1.0f, 1.0f, 0.2f, 2.0f};
    s.terrain[2] = TerrainType{"hills", 2.0f, 2.0f, 0.5f, 6.0f};
    const char* names[] = {"", "Arda", "Brin"};
    for (int e = 1; e <= 2; ++e) {
        Empire& x = s.emp(e);
        x.name = names[e];
        x.controller = "human";
        x.gold = 1000;
        x.trust = 1;
        x.taxRate = 0.05f;
        for (int f = 1; f <= kScienceFields; ++f) x.science[std::size_t(f)] = 1;
        for (int o = 1; o <= 2; ++o) s.relation[e][o] = std::int16_t(e == o ? 5 : 2);
    }
    s.emp(1).population = 300;
    s.emp(2).population = 10;
    for (int c : {7, 8}) {
        Territory& t = s.cell(8, c);
        t.owner = t.originalOwner = 1;
        t.terrain = 2;
        t.churches = 5;
    }
    s.cell(8, 8).army = 50;
    Territory& b = s.cell(8, 9);
    b.owner = b.originalOwner = 2;
    b.terrain = 1;
    b.churches = 1;
}

void add(std::vector<std::string>& keys, const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(key);
}

}  // namespace

TEST(WholeGame, TwoHumansPlayToTheVictory) {
    ScratchDirectory dir;
    dir.write("bestturn.txt", "\"Old One\",30,\"human\",\"01-01-1990\"\r\n\"Old Two\",30,\"human\",\"01-01-1990\"\r\n");
    // "x" is no command: as many as needed answer the "'s turn!" screens and
    // the key waits of the reports; the map screen ignores the rest.
    std::vector<std::string> keys;
    for (int e = 1; e <= 2; ++e) {  // turn 1: both end their turns at once
        add(keys, "x");
        add(keys, "E");
        add(keys, "x", 30);
    }
    add(keys, "x");  // turn 2: Arda sends twenty soldiers east
    add(keys, "+", 4);
    add(keys, std::string("\0M", 2));
    add(keys, "E");
    add(keys, "x", 30);
    TestMachine m(keys);
    Game game(m.console);
    setUpDuel(game.state);
    game.random.seed(7);
    std::vector<CycleStep> steps;
    const auto result = m.run([&](Console&) {
        setInfoLevels(game.state);
        computeFrontDistance(game.state);
        CycleStep step;
        while ((step = startTurn(game)) == CycleStep::NextTurn) steps.push_back(step);
    });
    ASSERT_EQ(result.end, RunEnd::Returned) << m.dump();
    const GameState& s = game.state;
    EXPECT_EQ(steps.size(), 3u);  // three turns played, then the victory screen
    EXPECT_EQ(s.turn, 2);
    EXPECT_EQ(s.cell(8, 9).owner, 1);
    EXPECT_EQ(s.cell(8, 9).originalOwner, 2);
    EXPECT_EQ(s.cell(8, 8).army, 30);
    EXPECT_EQ(s.emp(2).landCount, 0);
    EXPECT_EQ(testsupport::screenText(m.console, 14, 4, 14), "VARDANEX!!!");
    EXPECT_EQ(m.row(5), "        Eternal glory to the victorious leader of Arda, the most");
    EXPECT_EQ(dir.read("bestturn.txt"),
              "\"Arda\",2,\"human\",\"03-15-1998\"\r\n\"Old Two\",30,\"human\",\"01-01-1990\"\r\n");
}
