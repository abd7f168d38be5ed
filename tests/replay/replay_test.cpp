// The whole program from key files, through vardan-replay, in a play folder
// holding the shipped data: motto, title, the scenario prompt, control
// selection and the first turn.
#include "state/scenario.h"
#include "support/play_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

using testsupport::PlayFolder;
const std::string& kOpening = testsupport::kOpeningKeys;

}  // namespace

TEST(Replay, EnterAtThePromptPlaysTheDefaultScenario) {
    PlayFolder play;
    const int status = play.replay(kOpening + "# scenario prompt\n\\r\n# control selection\n0\n",
                                   "--clock 3600 --date 03-15-1998 --shots shots --final-save final.scn");
    EXPECT_EQ(status, 0) << play.dir.read("err.txt");
    // Nothing has happened yet in the first turn: the state is the scenario's.
    EXPECT_EQ(play.dir.read("final.scn"), play.shipped("default.scn"));
    // One picture before each key taken.
    for (const char* shot : {"00001.png", "00002.png", "00003.png", "00004.png"})
        EXPECT_TRUE(play.dir.exists(std::string("shots/") + shot)) << shot;
    EXPECT_FALSE(play.dir.exists("shots/00005.png"));
    EXPECT_FALSE(play.dir.exists("save1.scn"));
}

TEST(Replay, ATypedScenarioAndControlToggles) {
    PlayFolder play;
    // Empire 2 to human and back, empire 1 to the computer and back, empire 2
    // to human again: two humans, so the first turn opens with its announcement.
    const int status = play.replay(kOpening + "type duel.scn\n\\r\n2\n2\n1\n1\n2\n0\n", "--final-save final.scn");
    EXPECT_EQ(status, 0) << play.dir.read("err.txt");
    std::string expected = play.shipped("duel.scn");
    const auto aggressive = expected.find("\r\naggressive.ai\r\n");
    ASSERT_NE(aggressive, std::string::npos);
    expected.replace(aggressive, 17, "\r\nhuman\r\n");
    EXPECT_EQ(play.dir.read("final.scn"), expected);
}

TEST(Replay, EndsWhenTheKeysRunOutWhereverTheProgramStands) {
    PlayFolder play;
    EXPECT_EQ(play.replay("# only the motto\nx\n", "--final-save final.scn"), 0);
    // No scenario yet: the state is written all the same, in the save form.
    const std::string final = play.dir.read("final.scn");
    EXPECT_EQ(final.substr(0, 5), " 0 \r\n");
    EXPECT_EQ(play.replay(""), 0);
}

TEST(Replay, AFatalErrorGivesStatusOne) {
    PlayFolder play;
    const int status = play.replay(kOpening + "type nosuch.scn\n\\r\n# hit any key\nx\n", "--final-save final.scn");
    EXPECT_EQ(status, 1);
    const std::string err = play.dir.read("err.txt");
    EXPECT_NE(err.find("File not found"), std::string::npos) << err;
    EXPECT_NE(err.find("nosuch.scn"), std::string::npos) << err;
    EXPECT_TRUE(play.dir.exists("final.scn"));
}

TEST(Replay, BadArgumentsAndKeyFiles) {
    PlayFolder play;
    EXPECT_EQ(play.replay("\\q\n"), 1);  // an unknown escape in the key file
    EXPECT_NE(play.dir.read("err.txt").find("keys.txt"), std::string::npos);
    EXPECT_EQ(play.replay("x\n", "--clock soon"), 2);
    EXPECT_EQ(play.replay("x\n", "--date 1998-03-15"), 2);
    EXPECT_EQ(play.replay("x\n", "--frobnicate"), 2);
}

TEST(Replay, EveryShippedScenarioPlaysAndTheSameClockGivesTheSameGame) {
    for (const char* scenario : {"default.scn", "duel.scn", "nine.scn"}) {
        SCOPED_TRACE(scenario);
        PlayFolder play;
        // Empire 1 to the computer too: the spectator mode plays on, one round per "N".
        const std::string keys = kOpening + "type " + scenario + "\n\\r\n1\n0\nrepeat 40 N\n";
        ASSERT_EQ(play.replay(keys, "--clock 1234.5 --final-save first.scn"), 0) << play.dir.read("err.txt");
        ASSERT_EQ(play.replay(keys, "--clock 1234.5 --final-save second.scn"), 0);
        ASSERT_EQ(play.replay(keys, "--clock 4321 --final-save other.scn"), 0);
        const std::string first = play.dir.read("first.scn");
        EXPECT_EQ(play.dir.read("second.scn"), first);
        EXPECT_NE(play.dir.read("other.scn"), first);
        GameState s;
        initConstants(s);
        loadScenario(s, "first.scn");  // what the game wrote, it reads back
        EXPECT_EQ(s.turn, 41);
        EXPECT_EQ(s.emp(1).controller, "default.ai");
    }
}

TEST(Replay, QuitThenTheClosingQuestion) {
    {
        // "Y" does not answer; "n" says goodbye and the program ends on its own:
        // the keys after it are never read.
        PlayFolder play;
        fs::create_directory(play.dir.path() + "/shots");
        EXPECT_EQ(play.replay(kOpening + "\\r\n0\nQ\nY\nn\nx\nx\n", "--shots shots"), 0);
        EXPECT_TRUE(play.dir.exists("shots/00007.png"));
        EXPECT_FALSE(play.dir.exists("shots/00008.png"));
    }
    {
        // "y" starts a new game from the motto; its first save does not
        // overwrite the save of the game before.
        PlayFolder play;
        EXPECT_EQ(play.replay(kOpening + "\\r\n0\ng\nQ\ny\n" + kOpening + "type duel.scn\n\\r\n0\ng\n",
                              "--final-save final.scn"),
                  0);
        EXPECT_TRUE(play.dir.exists("save1.scn"));
        EXPECT_TRUE(play.dir.exists("save2.scn"));
        EXPECT_EQ(play.dir.read("save1.scn"), play.shipped("default.scn"));
        EXPECT_EQ(play.dir.read("save2.scn"), play.shipped("duel.scn"));
        EXPECT_EQ(play.dir.read("final.scn"), play.shipped("duel.scn"));
    }
}

// The network host's hand-over at one keyboard: the turn ends as "E" ends it,
// and with no human left the computer plays on; the same file, the same game.
TEST(Replay, AHandOverGivesTheEmpireToTheComputer) {
    PlayFolder play;
    const std::string opening = kOpening + "\\r\n0\n";
    ASSERT_EQ(play.replay(opening + "E\nrepeat 20 \\s\n", "--clock 3600 --final-save ended.scn"), 0)
        << play.dir.read("err.txt");
    EXPECT_NE(play.dir.read("ended.scn").find("\r\nAldmark\r\nhuman\r\n"), std::string::npos);
    for (const char* name : {"first.scn", "second.scn"}) {
        ASSERT_EQ(play.replay(opening + "handover\nrepeat 20 \\s\n", std::string("--clock 3600 --final-save ") + name), 0)
            << play.dir.read("err.txt");
        const std::string saved = play.dir.read(name);
        EXPECT_NE(saved.find("\r\nAldmark\r\ndefault.ai\r\n"), std::string::npos) << name;
        EXPECT_EQ(saved.find("\r\nhuman\r\n"), std::string::npos) << name;
    }
    EXPECT_EQ(play.dir.read("first.scn"), play.dir.read("second.scn"));
    // Past its first turn: the computer played on from there.
    EXPECT_NE(play.dir.read("first.scn"), play.dir.read("ended.scn"));

    // Wherever in the turn it comes (inside a screen's prompt, at the
    // resolution's reports) the empire goes to the computer.
    for (const char* keys : {"t\nhandover\n", "t\n1\nhandover\n", "E\nhandover\n"}) {
        SCOPED_TRACE(keys);
        ASSERT_EQ(play.replay(opening + keys + "repeat 20 \\s\n", "--clock 3600 --final-save other.scn"), 0)
            << play.dir.read("err.txt");
        EXPECT_NE(play.dir.read("other.scn").find("\r\nAldmark\r\ndefault.ai\r\n"), std::string::npos);
    }
    // At a wait outside a human turn it is a key like any other.
    ASSERT_EQ(play.replay("\\s\nhandover\n\\r\n0\nE\nrepeat 20 \\s\n", "--clock 3600 --final-save startup.scn"), 0)
        << play.dir.read("err.txt");
    EXPECT_EQ(play.dir.read("startup.scn"), play.dir.read("ended.scn"));
}
