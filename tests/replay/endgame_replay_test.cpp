// Computer players only, watched through the spectator mode, to the victory
// screen and the best-results file: the whole program from key files.
#include "state/scenario.h"
#include "support/play_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using testsupport::kOpeningKeys;
using testsupport::PlayFolder;

// The duel with empire 1 handed to the computer too.
const std::string kWatchDuel = kOpeningKeys + "type duel.scn\n\\r\n1\n0\n";

struct Position {
    int currentEmpire;
    int turn;
};

Position positionIn(const std::string& saved) {
    std::istringstream in(saved);
    int empires = 0;
    Position p{};
    in >> empires >> p.currentEmpire >> p.turn;
    return p;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    return out;
}

}  // namespace

TEST(SpectatorReplay, NextTurnNextPlayerAndOtherKeys) {
    PlayFolder play;
    // Six rounds: the mode stops before the first empire of each new round.
    const std::string sixRounds = kWatchDuel + "repeat 6 N\n";
    ASSERT_EQ(play.replay(sixRounds, "--final-save a.scn"), 0) << play.dir.read("err.txt");
    const Position a = positionIn(play.dir.read("a.scn"));
    EXPECT_EQ(a.turn, 7);
    EXPECT_EQ(a.currentEmpire, 1);

    // Keys other than n, N, s and q are read and ignored; "n" plays one empire.
    ASSERT_EQ(play.replay(sixRounds + "x\nQ\n\\r\ny\nS\nn\n", "--final-save b.scn"), 0);
    const Position b = positionIn(play.dir.read("b.scn"));
    EXPECT_EQ(b.turn, 7);
    EXPECT_EQ(b.currentEmpire, 2);

    // "N" during round 7 runs to the first empire of round 8.
    ASSERT_EQ(play.replay(sixRounds + "n\nN\n", "--final-save c.scn"), 0);
    const Position c = positionIn(play.dir.read("c.scn"));
    EXPECT_EQ(c.turn, 8);
    EXPECT_EQ(c.currentEmpire, 1);
}

TEST(SpectatorReplay, SaveTakesTheNextFreeNameAndPlaysNoTurn) {
    PlayFolder play;
    play.dir.write("save1.scn", "an older game\r\n");
    ASSERT_EQ(play.replay(kWatchDuel + "repeat 3 N\ns\n", "--final-save final.scn"), 0)
        << play.dir.read("err.txt");
    EXPECT_EQ(play.dir.read("save1.scn"), "an older game\r\n");  // never overwritten
    ASSERT_TRUE(play.dir.exists("save2.scn"));
    // Saved where it stood, and still standing there: no turn was played.
    EXPECT_EQ(play.dir.read("save2.scn"), play.dir.read("final.scn"));
    const Position p = positionIn(play.dir.read("final.scn"));
    EXPECT_EQ(p.turn, 4);
    EXPECT_EQ(p.currentEmpire, 1);
}

// Plays the duel between computers to its end; the keys left over stop the
// music, pass the last wait and answer the closing question.
class DuelToVictory : public ::testing::Test {
protected:
    const std::string keys = kWatchDuel + "repeat 400 N\nn\n";
    const std::string options = "--clock 5000 --date 06-21-2026 --final-save final.scn";
};

TEST_F(DuelToVictory, TheRecordGoesToTheWinnersSlotWithItsProfile) {
    PlayFolder play;
    ASSERT_EQ(play.replay(keys, options), 0) << play.dir.read("err.txt");
    GameState s;
    initConstants(s);
    loadScenario(s, play.dir.path() + "/final.scn");
    int winner = 0;
    for (int e = 1; e <= s.empireCount; ++e) {
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (s.cell(r, c).owner == e) winner = e;
    }
    ASSERT_NE(winner, 0);
    const std::vector<std::string> before = lines(play.shipped("bestturn.txt"));
    const std::vector<std::string> after = lines(play.dir.read("bestturn.txt"));
    ASSERT_EQ(after.size(), before.size());  // the slots above the duel's two survive
    for (std::size_t slot = 1; slot <= after.size(); ++slot) {
        if (static_cast<int>(slot) == winner) {
            EXPECT_EQ(after[slot - 1], "\"" + s.emp(winner).name + "\"," + std::to_string(s.turn) + ",\"" +
                                           s.emp(winner).controller + "\",\"06-21-2026\"");
            EXPECT_NE(s.emp(winner).controller, "human");
        } else {
            EXPECT_EQ(after[slot - 1], before[slot - 1]) << "slot " << slot;
        }
    }
}

TEST_F(DuelToVictory, TheTurnsCountedAreThoseOfTheGameNotOfTheKeys) {
    // Keys go on after the victory (the music, the last wait, the closing
    // question): they play no turn. Both empires live until the game is won,
    // so the turns are the rounds before the last and the empires before the
    // one that stands current.
    PlayFolder play;
    ASSERT_EQ(play.replay(keys + "repeat 30 n\n", options + " --turns"), 0) << play.dir.read("err.txt");
    const Position end = positionIn(play.dir.read("final.scn"));
    const int turns = 2 * (end.turn - 1) + end.currentEmpire - 1;
    EXPECT_LT(turns, 2 * 400);
    EXPECT_EQ(play.dir.read("err.txt"), "vardan-replay: " + std::to_string(turns) + " empire-turns played (" +
                                            std::to_string(turns) + " computer, 0 human)\n");
}

TEST(Replay, TheTurnsOfARunAreCountedByWhoPlayedThem) {
    struct Case {
        const char* what;
        std::string keys;
        const char* told;
    };
    const Case cases[] = {
        {"no turn played", kOpeningKeys + "\\r\n0\n", "0 empire-turns played (0 computer, 0 human)"},
        // Empire 1's turn, then the seven computers' until it is empire 1's again.
        {"one human round", kOpeningKeys + "\\r\n0\nE\nrepeat 40 \\s\n", "8 empire-turns played (7 computer, 1 human)"},
        {"one empire of the spectator", kWatchDuel + "repeat 6 N\nn\n", "13 empire-turns played (13 computer, 0 human)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFolder play;
        ASSERT_EQ(play.replay(c.keys, "--turns"), 0);
        EXPECT_EQ(play.dir.read("err.txt"), std::string("vardan-replay: ") + c.told + "\n");
    }
}

TEST_F(DuelToVictory, ATieReplacesTheRecordOneTurnMoreLeavesIt) {
    // Where and when the game is won, from a first run.
    PlayFolder first;
    ASSERT_EQ(first.replay(keys, options), 0);
    GameState s;
    initConstants(s);
    loadScenario(s, first.dir.path() + "/final.scn");
    const std::vector<std::string> won = lines(first.dir.read("bestturn.txt"));
    const std::vector<std::string> shipped = lines(first.shipped("bestturn.txt"));
    std::size_t slot = 0;
    while (slot < won.size() && won[slot] == shipped[slot]) ++slot;
    ASSERT_LT(slot, won.size());

    for (int margin : {0, -1}) {
        SCOPED_TRACE(margin == 0 ? "a tie" : "one turn more than the record");
        PlayFolder play;
        std::vector<std::string> records = shipped;
        records[slot] = "\"Old Hand\"," + std::to_string(s.turn + margin) + ",\"human\",\"01-01-1990\"";
        std::string file;
        for (const std::string& line : records) file += line + "\r\n";
        play.dir.write("bestturn.txt", file);
        ASSERT_EQ(play.replay(keys, options), 0);
        EXPECT_EQ(play.dir.read("bestturn.txt"), margin == 0 ? first.dir.read("bestturn.txt") : file);
    }
}

TEST(Replay, TheTunesOfARunCanBeListenedTo) {
    PlayFolder play;
    // Straight to the closing question: "n" says BYE with the farewell tune.
    ASSERT_EQ(play.replay(kOpeningKeys + "\\r\n0\nQ\nn\n", "--wav run.wav"), 0) << play.dir.read("err.txt");
    const std::string wav = play.dir.read("run.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // The beep of the first turn (a quarter second) and the farewell tune at
    // tempo 255: about 1.7 seconds of 16-bit mono at 44.1 kHz.
    const double seconds = double(wav.size() - 44) / (2 * 44100);
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 3.0);
}
