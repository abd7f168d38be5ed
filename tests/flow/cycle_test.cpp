// The turn cycle: turn order over dead empires, the wrap and its three draws,
// the announcement when several humans share the keyboard, the closing question.
#include "flow/flow.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testsupport::TestMachine;

const char* const kNames[] = {"", "Anglia", "Burgundia", "Castile", "Dania"};

// Four empires; the living ones own a few cells of row `e`, the dead none.
void fourEmpires(GameState& s, const std::vector<int>& living, const std::vector<int>& humans) {
    initConstants(s);
    initNewGame(s);
    s.empireCount = 4;
    s.turn = 7;
    for (int e = 1; e <= 4; ++e) {
        Empire& em = s.emp(e);
        em.name = kNames[e];
        em.controller = "default.ai";
        em.population = 1000;
        em.taxRate = 0.1f;
        em.trust = 1;
        for (int k = 1; k <= 6; ++k) em.science[k] = 1;
        for (int b = 1; b <= 4; ++b) {
            s.relation[e][b] = static_cast<std::int16_t>(e == b ? 5 : 2);
            s.attitude[e][b] = 1;
        }
    }
    for (int h : humans) s.emp(h).controller = "human";
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 15; ++c) s.cell(r, c).terrain = 1;
    for (int e : living) {
        for (int c = 1; c <= 3; ++c) s.cell(e, c).owner = s.cell(e, c).originalOwner = static_cast<std::int16_t>(e);
        s.emp(e).landCount = 3;  // as the recount finds it
    }
}

struct Announcement {
    bool seen = false;
    int row = 0, column = 0, colour = 0;
    std::string text;
};

// Records where "'s turn!" stood on the screen when a key was asked for.
void watchAnnouncement(TestMachine& m, Announcement& a) {
    m.platform.onBeforeKey([&m, &a](std::size_t) {
        for (int r = 1; r <= 30 && !a.seen; ++r) {
            const std::string line = testsupport::screenLine(m.console, r);
            const auto at = line.find("'s turn!");
            if (at == std::string::npos) continue;
            const auto start = line.find_first_not_of(' ');
            a = {true, r, static_cast<int>(start) + 1, testsupport::cellColour(m.console, r, static_cast<int>(start) + 1),
                 line.substr(start)};
        }
    });
}

}  // namespace

TEST(AdvanceEmpire, PassesOnAndWrapsWithThreeDraws) {
    TestMachine m;
    Game g(m.console);
    fourEmpires(g.state, {1, 2, 3, 4}, {1});
    g.random.seed(2024);
    Random reference;
    reference.seed(2024);

    g.state.currentEmpire = 2;
    advanceEmpire(g);
    EXPECT_EQ(g.state.currentEmpire, 3);
    EXPECT_EQ(g.state.turn, 7);
    EXPECT_EQ(g.random.drawCount(), 0u);
    for (int b = 1; b <= 4; ++b) {
        EXPECT_EQ(g.state.attitude[3][b], 0);  // the coming empire starts neutral
        EXPECT_EQ(g.state.attitude[2][b], 1);  // the others keep theirs
    }

    g.state.currentEmpire = 4;
    advanceEmpire(g);
    EXPECT_EQ(g.state.currentEmpire, 1);
    EXPECT_EQ(g.state.turn, 8);
    EXPECT_EQ(g.random.drawCount(), 3u);
    const float r1 = reference.randomUnit();
    const float r2 = reference.randomUnit();
    const float r3 = reference.randomUnit();
    EXPECT_EQ(g.state.uprisingEmpire, static_cast<float>(std::floor(double(r1) * 4) + 1));
    EXPECT_EQ(g.state.uprisingStrength, static_cast<float>(double(r2) * double(r3) * 10));
    EXPECT_GE(g.state.uprisingEmpire, 1.0f);
    EXPECT_LE(g.state.uprisingEmpire, 4.0f);
    for (int b = 1; b <= 4; ++b) EXPECT_EQ(g.state.attitude[1][b], 0);
}

TEST(EndTurn, ClearsInvestmentsAndMessageAndPassesTheTurn) {
    TestMachine m;
    Game g(m.console);
    fourEmpires(g.state, {1, 2, 3, 4}, {1});
    g.state.currentEmpire = 1;
    g.state.humanPlayers = 1;
    for (int k = 1; k <= 6; ++k) g.state.investment[k] = 100 * k;
    g.state.message = "Cost: 700     ";
    endTurn(g);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(g.state.investment[k], 0);
    EXPECT_EQ(g.state.message, "Welcome, Majesty.");
    EXPECT_EQ(g.state.currentEmpire, 2);
}

TEST(StartTurn, DeadEmpiresArePassedOver) {
    struct Case {
        const char* what;
        std::vector<int> living;
        std::vector<int> humans;
        int from;  // the empire whose turn ends
        int to;
        int turnAdded;
        unsigned draws;
    };
    const std::vector<Case> cases = {
        {"empire 3 is gone: 2 hands over to 4", {1, 2, 4}, {1, 4}, 2, 4, 0, 0},
        {"4 and 1 are gone: the wrap passes over both", {2, 3}, {2, 3}, 3, 2, 1, 3},
        {"all alive: 4 wraps to 1", {1, 2, 3, 4}, {1, 4}, 4, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine m({"\r"});
        Game g(m.console);
        fourEmpires(g.state, c.living, c.humans);
        g.state.currentEmpire = static_cast<std::int16_t>(c.from);
        g.state.humanPlayers = static_cast<std::int16_t>(c.humans.size());
        g.random.seed(99);
        Announcement seen;
        watchAnnouncement(m, seen);
        // The turn ends, the next one starts: the announcement takes the one
        // key and the map screen then waits for keys that never come.
        const auto result = m.run([&](Console&) {
            endTurn(g);
            startTurn(g);
        });
        EXPECT_EQ(result.end, testsupport::RunEnd::KeysRanOut);
        EXPECT_EQ(g.state.currentEmpire, c.to);
        EXPECT_EQ(g.state.turn, 7 + c.turnAdded);
        EXPECT_EQ(g.random.drawCount(), c.draws);
        // Two humans: the coming one is announced on a cleared screen at row
        // 3 × e, column 6 × e, in the empire's colour.
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.text, std::string(kNames[c.to]) + "'s turn!");
        EXPECT_EQ(seen.row, 3 * c.to);
        EXPECT_EQ(seen.column, 6 * c.to);
        EXPECT_EQ(seen.colour, g.state.empireColour[c.to]);
    }
}

TEST(StartTurn, OneHumanGetsNoAnnouncement) {
    TestMachine m({"x"});
    Game g(m.console);
    fourEmpires(g.state, {1, 2, 3, 4}, {2});
    g.state.currentEmpire = 2;
    Announcement seen;
    watchAnnouncement(m, seen);
    m.run([&](Console&) { startTurn(g); });
    EXPECT_FALSE(seen.seen);
    EXPECT_EQ(g.state.humanPlayers, 1);
    EXPECT_EQ(g.state.livingEmpires, 4);
}

TEST(AskNewGame, OnlyLowerCaseYAndNAnswer) {
    {
        TestMachine m({"Y", "N", std::string("\0H", 2), "\r", " ", "y", "n"});
        Game g(m.console);
        std::string question;
        m.platform.onBeforeKey([&](std::size_t n) {
            if (n == 1) question = testsupport::screenText(m.console, 14, 24, 57);
        });
        bool again = false;
        m.run([&](Console&) { again = askNewGame(g); });
        EXPECT_TRUE(again);
        EXPECT_EQ(question, "Would you like to play a new game?");
        EXPECT_EQ(m.platform.keysLeft(), 1u);  // the "n" after the "y" is not read
        EXPECT_EQ(g.random.drawCount(), 0u);
    }
    {
        TestMachine m({"Y", "n"});
        Game g(m.console);
        g.random.seed(7);
        Random reference;
        reference.seed(7);
        bool again = true;
        m.run([&](Console&) { again = askNewGame(g); });
        EXPECT_FALSE(again);
        // Colour, row and column are drawn in this order, rounded half to even.
        const int colour = static_cast<int>(std::nearbyint(double(reference.randomUnit()) * 14 + 1));
        const int row = static_cast<int>(std::nearbyint(double(reference.randomUnit()) * 28 + 1));
        const int column = static_cast<int>(std::nearbyint(double(reference.randomUnit()) * 74 + 1));
        EXPECT_EQ(testsupport::screenText(m.console, row, column, column + 3), "BYE!");
        EXPECT_EQ(testsupport::cellColour(m.console, row, column), colour);
        EXPECT_EQ(testsupport::screenLine(m.console, 14), "");  // the question was cleared
    }
}

TEST(StartTurn, TheLastEmpireStandingEndsInTheVictoryScreen) {
    // With a human the victory screen follows at once; with none the
    // spectator mode begins and ends there too. Either way the record of the
    // winner's slot is set and the closing question is due.
    for (bool human : {true, false}) {
        SCOPED_TRACE(human ? "a human plays" : "computers only");
        testsupport::ScratchDirectory dir;
        std::string best;
        for (int e = 1; e <= 9; ++e) best += "\"Nobody yet\",999,\"nobody\",\"01-01-2000\"\r\n";
        dir.write("bestturn.txt", best);
        TestMachine m({"x", "x", "x", "x"});
        Game g(m.console);
        fourEmpires(g.state, {3}, human ? std::vector<int>{1} : std::vector<int>{});
        g.state.currentEmpire = 1;
        CycleStep step = CycleStep::NextTurn;
        const auto result = m.run([&](Console&) { step = startTurn(g); });
        ASSERT_EQ(result.end, testsupport::RunEnd::Returned) << result.fatalText;
        EXPECT_EQ(step, CycleStep::ClosingQuestion);
        EXPECT_EQ(g.state.livingEmpires, 1);
        const std::string written = dir.read("bestturn.txt");
        EXPECT_NE(written.find("\"Castile\",7,\"default.ai\""), std::string::npos) << written;
    }
}
