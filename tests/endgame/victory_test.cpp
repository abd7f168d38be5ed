/*
 * Checks the victory music by the tones it plays, and the victory screen by its text and by what
 * it does to bestturn.txt. setUpEnding leaves land to one empire, and showVictoryScreen, called
 * through m.run, names that empire and compares the turn with the record in its slot. The file has
 * to lie in the scratch folder before the run, or the run ends as fatal. In the key scripts k ends
 * the music at a key check, and z is left for the screen.
 */
#include "screens/screens.h"
#include "state/state.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <numeric>

using testsupport::RunEnd;
using testsupport::ScratchDirectory;
using testsupport::TestMachine;

namespace {

// Three empires; only `winner` still holds land.
void setUpEnding(GameState& s, int winner, int turn) {
    initConstants(s);
    initNewGame(s);
    s.empireCount = 3;
    s.turn = static_cast<std::int16_t>(turn);
    s.currentEmpire = 1;
    const char* names[] = {"", "Saxony", "Valdoria", "Kestrel March"};
    for (int e = 1; e <= 3; ++e) {
        s.emp(e).name = names[e];
        // Slot 1 is human and the rest computer players, so a new record shows the controller of
        // its winner.
        s.emp(e).controller = e == 1 ? "human" : "default.ai";
        s.emp(e).landCount = e == winner ? 4 : 0;
    }
    s.cell(3, 3).owner = static_cast<std::int16_t>(winner);
    s.cell(3, 3).terrain = 1;
}

// The tests compare whole files, so the quotes, the bare turn count and the CR LF ending must
// match the written form exactly.
std::string entryLine(const std::string& name, const std::string& turns, const std::string& controller,
                      const std::string& date) {
    return "\"" + name + "\"," + turns + ",\"" + controller + "\",\"" + date + "\"\r\n";
}

// The position of a line is the empire number. Three empires play, so the fourth line shows
// whether a rewrite keeps slots outside the game.
const std::string kFourSlots = entryLine("Old One", "30", "human", "01-01-1990") +
                               entryLine("Old Two", "30", "default.ai", "01-01-1990") +
                               entryLine("Old Three", "30", "human", "01-01-1990") +
                               entryLine("Old Four", "12", "war.ai", "02-02-1992");

// The start value must be 0.0: with an int 0 the running sum would be an int and lose its
// fractions.
double totalSeconds(const std::vector<platform::RecordedTone>& tones) {
    return std::accumulate(tones.begin(), tones.end(), 0.0,
                           [](double sum, const platform::RecordedTone& t) { return sum + t.seconds; });
}

}  // namespace

TEST(VictoryMusic, PlaysEveryStringWhenNoKeyIsPressed) {
    // 442 notes, all legato, and the closing quarter pause: at tempo 110 a
    // sixteenth lasts 60 / 110 / 4 seconds.
    TestMachine m;  // no key: every check finds the keyboard empty
    playVictoryMusic(m.console);
    const auto& tones = m.platform.tones();
    ASSERT_EQ(tones.size(), 443u);
    // At 60 / 110 / 4 = 0.13636 seconds a sixteenth, this total is 466.5 sixteenths, 4 of them the
    // closing pause.
    EXPECT_NEAR(totalSeconds(tones), 63.6136363636, 1e-6);
    EXPECT_EQ(tones.back().frequency, 0.0);  // the final pause
    EXPECT_NEAR(tones.back().seconds, 60.0 / 110, 1e-9);
}

TEST(VictoryMusic, KeyAtACheckStopsTheMusicAndIsSwallowed) {
    TestMachine m({"k", "z"});
    playVictoryMusic(m.console);
    // Strings 1 and 2 are played (16 sixteenths), then the first check finds "k".
    EXPECT_EQ(m.platform.tones().size(), 16u);
    // The check must remove k from the queue; if it only looked, k would be read here.
    EXPECT_EQ(m.console.readKey(), "z");
}

TEST(VictoryScreen, ShowsBannersAndEulogy) {
    ScratchDirectory dir;
    dir.write("bestturn.txt", kFourSlots);
    TestMachine m({"k", "z"});
    Game game(m.console);
    setUpEnding(game.state, 2, 40);
    const auto result = m.run([&](Console&) { showVictoryScreen(game); });
    ASSERT_EQ(result.end, RunEnd::Returned) << m.dump();
    EXPECT_EQ(m.row(5), "        Eternal glory to the victorious leader of Valdoria, the most");
    EXPECT_EQ(m.row(6), "    magnificent emperor in history, who brought us unity, peace and wealth!");
    EXPECT_EQ(testsupport::screenText(m.console, 14, 4, 14), "VARDANEX!!!");
    EXPECT_EQ(testsupport::screenText(m.console, 15, 1, 14), "   -----------");
    EXPECT_EQ(testsupport::screenText(m.console, 14, 61, 71), "VARDANEX!!!");
    EXPECT_EQ(testsupport::screenText(m.console, 15, 61, 71), "-----------");
    EXPECT_EQ(m.row(26), "   (The vicious oppressor shall burn in the flames of hell forever, for all");
    EXPECT_EQ(m.row(27), "                    the sorrow and misery he caused us!)");
    // Columns count from 1: eight spaces come before Eternal, so its first letter is in column 9.
    EXPECT_EQ(testsupport::cellColour(m.console, 5, 9), 15);
    EXPECT_EQ(testsupport::cellColour(m.console, 26, 5), 8);
    EXPECT_EQ(dir.read("bestturn.txt"), kFourSlots);  // 40 turns beat no record
}

TEST(VictoryScreen, BestResultsOfTheWinnersSlot) {
    struct Case {
        int winner;
        int turn;
        bool recorded;
    };
    // Slots 1 to 3 hold 30 turns each, so a result is recorded when the turn is at most 30.
    const Case cases[] = {
        {2, 30, true},   // a tie with the record counts as a new record
        {2, 31, false},  // one more turn leaves the file as it was
        {3, 7, true},    // slot 3's record, whatever the empire is called
        {1, 29, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "winner " << c.winner << " in " << c.turn << " turns");
        // Each case needs its own folder and file, since a recorded case rewrites the slots.
        ScratchDirectory dir;
        dir.write("bestturn.txt", kFourSlots);
        TestMachine m({"k", "z"});
        Game game(m.console);
        setUpEnding(game.state, c.winner, c.turn);
        ASSERT_EQ(m.run([&](Console&) { showVictoryScreen(game); }).end, RunEnd::Returned);
        if (!c.recorded) {
            EXPECT_EQ(dir.read("bestturn.txt"), kFourSlots);
            continue;
        }
        const Empire& w = game.state.emp(c.winner);
        std::string expected;
        const std::string old[] = {entryLine("Old One", "30", "human", "01-01-1990"),
                                   entryLine("Old Two", "30", "default.ai", "01-01-1990"),
                                   entryLine("Old Three", "30", "human", "01-01-1990")};
        for (int slot = 1; slot <= 3; ++slot) {
            // Only the winner's line changes. The expected date is fixed, so the match depends on
            // the test machine not giving the real date.
            expected += slot == c.winner ? entryLine(w.name, std::to_string(c.turn), w.controller, "03-15-1998")
                                         : old[slot - 1];
        }
        // Slot 4 belongs to a larger scenario: it survives the rewrite.
        expected += entryLine("Old Four", "12", "war.ai", "02-02-1992");
        EXPECT_EQ(dir.read("bestturn.txt"), expected);
        EXPECT_EQ(game.state.bestResult[static_cast<std::size_t>(c.winner)].turns, float(c.turn));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"bestturn.txt"});  // no temporary left behind
    }
}

TEST(VictoryScreen, MissingOrShortBestResultsFileIsReported) {
    {
        ScratchDirectory dir;
        TestMachine m({"k", "z", "q"});
        Game game(m.console);
        setUpEnding(game.state, 1, 5);
        const auto result = m.run([&](Console&) { showVictoryScreen(game); });
        EXPECT_EQ(result.end, RunEnd::Fatal);
        EXPECT_EQ(result.fatalText, "File not found");
        EXPECT_EQ(result.fatalFileLine.rfind("bestturn.txt", 0), 0u);
    }
    {
        ScratchDirectory dir;
        // One line is too few for three empires, so reading runs out at the second.
        dir.write("bestturn.txt", entryLine("Old One", "30", "human", "01-01-1990"));
        TestMachine m({"k", "z", "q"});
        Game game(m.console);
        setUpEnding(game.state, 1, 5);
        const auto result = m.run([&](Console&) { showVictoryScreen(game); });
        EXPECT_EQ(result.end, RunEnd::Fatal);
        EXPECT_EQ(result.fatalText, "Input past end of file");
        // Five turns would beat the 30 in slot 1, yet the file keeps its old text: reading has to
        // be complete before anything is written.
        EXPECT_EQ(dir.read("bestturn.txt"), entryLine("Old One", "30", "human", "01-01-1990"));
    }
}
