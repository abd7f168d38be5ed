/*
 * Runs the spectator mode, in which computer empires play and a person watches, from scripted keys
 * and checks the state, the screen and the files it leaves. A test gives its keys to a
 * TestMachine, builds a Game on that machine's console, fills the state with setUpWatch and
 * changes what the case needs before m.run calls runSpectatorMode. The returned CycleStep leads on
 * to the next turn or to the closing question. Files are reached by relative paths, so tests that
 * touch them first create a ScratchDirectory, which becomes the working directory.
 */
#include "screens/screens.h"
#include "state/state.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::RunEnd;
using testsupport::ScratchDirectory;
using testsupport::TestMachine;

namespace {

// Three computer empires at turn 7; empire 2 has lost its land.
void setUpWatch(GameState& s) {
    initConstants(s);
    initNewGame(s);
    s.empireCount = 3;
    s.turn = 7;
    s.currentEmpire = 2;
    const char* names[] = {"", "Saxony", "Valdoria", "Kestrel March"};
    for (int e = 1; e <= 3; ++e) {
        Empire& em = s.emp(e);
        em.name = names[e];
        em.controller = "default.ai";
        em.landCount = e == 2 ? 0 : 1;
        em.population = e == 2 ? 0 : 1000;
        em.taxRate = 0.1f;
        em.trust = 0.5f;
        for (int f = 1; f <= kScienceFields; ++f) em.science[static_cast<std::size_t>(f)] = 1;
        for (int o = 1; o <= 3; ++o) s.relation[static_cast<std::size_t>(e)][static_cast<std::size_t>(o)] = e == o ? 5 : 2;
    }
    s.cell(2, 2) = Territory{1, 1, 1, 0, 0, 0, 0, 5, 0, 0, 0};
    s.cell(9, 9) = Territory{3, 3, 1, 0, 0, 0, 0, 5, 0, 0, 0};
    s.terrain[1] = TerrainType{"plains", 10, 2, 0.1f, 2};
    // This count is kept by hand and must agree with the land counts above: empires 1 and 3 live.
    // A test that takes land away has to adjust it too.
    s.livingEmpires = 2;
}

int countColour(const Console& con, int x0, int y0, int x1, int y1, int colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += con.pixel(x, y) == colour;
    return n;
}

}  // namespace

TEST(Spectator, WaitsIgnoringOtherKeysSavesAndQuits) {
    ScratchDirectory dir;
    // Only s and q act here. The capital Q does not quit, and x, Enter and a are read and dropped.
    TestMachine m({"x", "\r", "Q", "s", "a", "q"});
    Game game(m.console);
    setUpWatch(game.state);
    CycleStep step = CycleStep::NextTurn;
    ASSERT_EQ(m.run([&](Console&) { step = runSpectatorMode(game); }).end, RunEnd::Returned) << m.dump();
    EXPECT_EQ(step, CycleStep::ClosingQuestion);
    // The dead empire 2 was passed over; no turn was played.
    EXPECT_EQ(game.state.currentEmpire, 3);
    EXPECT_EQ(game.state.turn, 7);
    EXPECT_TRUE(dir.exists("save1.scn"));
    EXPECT_EQ(game.state.lastSaveFile, "save1.scn");
    EXPECT_EQ(m.platform.keysLeft(), 0u);

    EXPECT_EQ(testsupport::screenText(m.console, 5, 35, 43), "AI COMBAT");
    EXPECT_EQ(testsupport::screenText(m.console, 6, 25, 32), "Turn: 7 ");
    EXPECT_EQ(testsupport::screenText(m.console, 6, 45, 61), "Kestrel March    ");
    EXPECT_EQ(testsupport::cellColour(m.console, 6, 45), game.state.empireColour[3]);
    EXPECT_EQ(m.row(27), "Value of properties               save1.scn                Average science level");
    EXPECT_EQ(m.row(28), "                    n = next player      N = next turn");
    EXPECT_EQ(m.row(29), "                    s = save             q = quit");
    EXPECT_EQ(testsupport::screenText(m.console, 6, 63, 74), " max = 1    ");
}

TEST(Spectator, PassingTheLastEmpireAddsATurnAndNothingElse) {
    TestMachine m({"q"});
    Game game(m.console);
    setUpWatch(game.state);
    // Empires 2 and 3 swap roles, so the count of two living empires still holds. Starting on
    // empire 3, the mode passes the end of the list, returns to empire 1 and raises the turn from
    // 7 to 8.
    game.state.emp(3).landCount = 0;
    game.state.emp(2).landCount = 1;
    game.state.currentEmpire = 3;
    const auto draws = game.random.drawCount();
    ASSERT_EQ(m.run([&](Console&) { runSpectatorMode(game); }).end, RunEnd::Returned);
    EXPECT_EQ(game.state.currentEmpire, 1);
    EXPECT_EQ(game.state.turn, 8);
    EXPECT_EQ(game.random.drawCount(), draws);  // no uprising draws on this wrap
}

TEST(Spectator, NextTurnRunsWithoutStoppingUntilTheTurnGrows) {
    // The computer turns read their profile.
    ScratchDirectory dir;
    std::string profile;
    for (int i = 0; i < 36; ++i) profile += ".5\r\n";
    dir.write("default.ai", profile);
    TestMachine m({"N"});
    Game game(m.console);
    setUpWatch(game.state);
    CycleStep step = CycleStep::ClosingQuestion;
    ASSERT_EQ(m.run([&](Console&) { step = runSpectatorMode(game); }).end, RunEnd::Returned) << m.dump();
    EXPECT_EQ(step, CycleStep::NextTurn);
    EXPECT_EQ(game.state.spectatorStopTurn, 8.0f);
    // Later entries in turn 7 play on without reading a key.
    game.state.currentEmpire = 1;
    game.state.turn = 7;
    ASSERT_EQ(m.run([&](Console&) { step = runSpectatorMode(game); }).end, RunEnd::Returned);
    EXPECT_EQ(step, CycleStep::NextTurn);
}

TEST(Spectator, OneLivingEmpireGoesToTheVictoryScreen) {
    ScratchDirectory dir;
    // One record for each of the three empires, all at 99 turns, so a victory in turn 7 replaces
    // the one in slot 3.
    dir.write("bestturn.txt", std::string("\"A\",99,\"human\",\"01-01-1990\"\r\n") +
                                  "\"B\",99,\"human\",\"01-01-1990\"\r\n\"C\",99,\"human\",\"01-01-1990\"\r\n");
    TestMachine m({"k", "z"});
    Game game(m.console);
    setUpWatch(game.state);
    game.state.emp(1).landCount = 0;
    game.state.livingEmpires = 1;
    CycleStep step = CycleStep::NextTurn;
    ASSERT_EQ(m.run([&](Console&) { step = runSpectatorMode(game); }).end, RunEnd::Returned) << m.dump();
    EXPECT_EQ(step, CycleStep::ClosingQuestion);
    // The winning computer player's profile is recorded as the controller.
    EXPECT_NE(dir.read("bestturn.txt").find("\"Kestrel March\",7,\"default.ai\",\"03-15-1998\"\r\n"),
              std::string::npos);
}

TEST(Spectator, ChartsScaleToTheLargestValueAndDebtPointsDown) {
    TestMachine m({"q"});
    Game game(m.console);
    setUpWatch(game.state);
    GameState& s = game.state;
    s.emp(1).gold = -1000;  // property value -1000: a bar 60 pixels below the base line
    s.emp(3).gold = 4000;
    s.emp(3).soldiers = 4;  // + 4 × 150 = 4600, the maximum
    // Empire 3's other fields stay at 1. An average of 2 over six fields comes from (7 + 5 × 1) /
    // 6.
    s.emp(3).science[1] = 7;
    ASSERT_EQ(m.run([&](Console&) { runSpectatorMode(game); }).end, RunEnd::Returned);
    const Console& con = m.console;
    // The property bar of empire e includes x = 10 × e + 20, so 50 belongs to empire 3 and 30 to
    // empire 1. The base line is y = 400 and the maximum takes 300 pixels, so row 99 is already
    // background.
    EXPECT_EQ(con.pixel(50, 100), s.empireColour[3]);  // the maximum reaches y = 100
    EXPECT_EQ(con.pixel(50, 99), 0);
    EXPECT_EQ(con.pixel(30, 460), s.empireColour[1]);  // 400 + 300 × 1000 / 4600 = 465.2
    EXPECT_EQ(con.pixel(30, 465), s.empireColour[1]);
    EXPECT_EQ(con.pixel(30, 466), 0);
    // Science: empire 3 averages 2, empire 1 averages 1: half the height.
    EXPECT_EQ(con.pixel(530, 100), s.empireColour[3]);
    // An average of 1 against a maximum of 2 gives 300 × 1 / 2 = 150 pixels, so the bar starts at
    // 400 - 150 = 250.
    EXPECT_EQ(con.pixel(510, 250), s.empireColour[1]);
    EXPECT_EQ(con.pixel(510, 249), 0);
    EXPECT_EQ(testsupport::screenText(con, 6, 1, 18), " max = 4600 gold  ");
}

TEST(Spectator, ChartsWithAZeroMaximumDrawNoBars) {
    TestMachine m({"q"});
    Game game(m.console);
    setUpWatch(game.state);
    for (int e = 1; e <= 3; ++e) game.state.emp(e).science.fill(0);
    // A debt does not raise the maximum, so it stays 0 and cannot serve as a divisor; even the
    // downward bar is left out.
    game.state.emp(1).gold = -50;
    ASSERT_EQ(m.run([&](Console&) { runSpectatorMode(game); }).end, RunEnd::Returned);
    for (int e = 1; e <= 3; ++e) {
        const int colour = game.state.empireColour[static_cast<std::size_t>(e)];
        EXPECT_EQ(countColour(m.console, 10 * e + 20, 100, 10 * e + 20, 479, colour), 0) << e;
        EXPECT_EQ(countColour(m.console, 10 * e + 500, 100, 10 * e + 500, 400, colour), 0) << e;
    }
}

TEST(Spectator, AFailedSaveSaysSoWhereTheSaveNameStands) {
    ScratchDirectory dir;
    dir.write("default.ai", "");
    // A working directory that no longer exists: nothing can be written there.
    std::filesystem::create_directory("gone");
    // POSIX lets an empty folder be removed while a process stands in it; creating files by
    // relative path then fails.
    std::filesystem::current_path("gone");
    std::filesystem::remove(dir.path() + "/gone");
    TestMachine m({"s", "q"});
    Game game(m.console);
    setUpWatch(game.state);
    game.state.lastSaveFile = "save3.scn";
    ASSERT_EQ(m.run([&](Console&) { runSpectatorMode(game); }).end, RunEnd::Returned) << m.dump();
    std::filesystem::current_path(dir.path());
    const std::string row = m.row(27);
    // The message starts at offset 34, where the save name would stand, and must end before the
    // caption at offset 59, which leaves 25 characters.
    EXPECT_EQ(row.substr(34, 13), "Save failed: ") << row;
    EXPECT_EQ(row.substr(59), "Average science level");  // the caption is left whole
    EXPECT_EQ(game.state.lastSaveFile, "save3.scn");
    EXPECT_EQ(game.state.turn, 7);
}
