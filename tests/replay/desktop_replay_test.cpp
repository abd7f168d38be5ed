// The desktop program's additions seen through whole runs: the mouse on the
// map, the autosave and the scenario prompt's ".scn".
#include "support/play_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::PlayFolder;
const std::string& kOpening = testsupport::kOpeningKeys;
const std::string kToTheMap = kOpening + "\\r\n0\n";  // default.scn, the controls as they are

}  // namespace

TEST(DesktopReplay, AClickOnTheMapIsTheCursorKeysThatGoThere) {
    // From the first cursor cell [8][8]: [8][4] is four steps left; [5][11]
    // then three up-right and four right. A click off the map does nothing.
    PlayFolder clicked, typed;
    ASSERT_EQ(clicked.replay(kToTheMap + "click 215 250\nclick 355 185\nclick 10 10\nf\nx\n",
                             "--shots shots --final-save final.scn"),
              0)
        << clicked.dir.read("err.txt");
    ASSERT_EQ(typed.replay(kToTheMap + "type 4444\ntype 9996666\nf\nx\n", "--shots shots --final-save final.scn"), 0);
    EXPECT_EQ(clicked.dir.read("final.scn"), typed.dir.read("final.scn"));
    // The screen before the last key: after the clicks' keys and the fort.
    EXPECT_EQ(clicked.dir.read("shots/00009.png"), typed.dir.read("shots/00017.png"));
    EXPECT_NE(clicked.dir.read("shots/00009.png"), clicked.dir.read("shots/00005.png"));
}

TEST(DesktopReplay, AutosaveAtTheHumanTurnChangesNothingElse) {
    PlayFolder plain, saving;
    const std::string keys = kToTheMap + "t\n";
    ASSERT_EQ(plain.replay(keys, "--shots shots --final-save final.scn"), 0);
    ASSERT_EQ(saving.replay(keys, "--autosave --shots shots --final-save final.scn"), 0)
        << saving.dir.read("err.txt");
    EXPECT_FALSE(plain.dir.exists("autosave.scn"));
    // The game at the start of the turn, in the save form; nothing else of the
    // run differs: the same screens, the same state (no draw was taken).
    EXPECT_EQ(saving.dir.read("autosave.scn"), saving.shipped("default.scn"));
    EXPECT_EQ(saving.dir.read("final.scn"), plain.dir.read("final.scn"));
    for (const char* shot : {"00004.png", "00005.png"})
        EXPECT_EQ(saving.dir.read(std::string("shots/") + shot), plain.dir.read(std::string("shots/") + shot)) << shot;
    EXPECT_FALSE(saving.dir.exists("save1.scn"));
    for (const auto& e : std::filesystem::directory_iterator(saving.dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "autosave.scn" || name.find("autosave") == std::string::npos) << "left behind: " << name;
    }

    // The autosave plays on at the prompt, named without its ".scn"; a later
    // turn replaces it.
    saving.dir.write("default.scn", "not a scenario any more\r\n");
    ASSERT_EQ(saving.replay(kOpening + "type autosave\n\\r\n0\n", "--autosave --final-save again.scn"), 0)
        << saving.dir.read("err.txt");
    EXPECT_EQ(saving.dir.read("again.scn"), saving.dir.read("final.scn"));
}

TEST(DesktopReplay, AFailedAutosaveIsSaidOnceAndPlayGoesOn) {
    PlayFolder play;
    std::filesystem::create_directory(std::filesystem::path(play.dir.path()) / "autosave.scn");
    // Two humans: two human turns start (each with its announcement), the
    // resolution's reports take blanks.
    const std::string keys = kOpening + "\\r\n2\n0\n\\s\nE\nrepeat 40 \\s\nE\nrepeat 40 \\s\n";
    ASSERT_EQ(play.replay(keys, "--autosave --final-save final.scn"), 0);
    const std::string err = play.dir.read("err.txt");
    const auto first = err.find("autosave.scn not written");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("autosave.scn not written", first + 1), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(play.dir.path()) / "autosave.scn"));
    EXPECT_NE(play.dir.read("final.scn"), play.shipped("default.scn"));  // the turns were played
}

TEST(DesktopReplay, ANameWithoutScnOpensTheScenario) {
    PlayFolder play;
    ASSERT_EQ(play.replay(kOpening + "type duel\n\\r\n0\n", "--final-save final.scn"), 0) << play.dir.read("err.txt");
    EXPECT_EQ(play.dir.read("final.scn"), play.shipped("duel.scn"));
    // A name that exists is opened as typed, even when "<name>.scn" exists too.
    play.dir.write("duel", play.shipped("default.scn"));
    ASSERT_EQ(play.replay(kOpening + "type duel\n\\r\n0\n", "--final-save final.scn"), 0);
    EXPECT_EQ(play.dir.read("final.scn"), play.shipped("default.scn"));
    // Neither: the prescribed "File not found".
    EXPECT_EQ(play.replay(kOpening + "type nosuch\n\\r\n\\s\n"), 1);
    EXPECT_NE(play.dir.read("err.txt").find("File not found"), std::string::npos);
}
