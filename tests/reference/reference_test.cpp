// The reference player: it plays through the keys alone, the same game for
// the same clock, to a sane state.
#include "reference/reference_player.h"

#include "platform/headless/keyfile.h"
#include "state/scenario.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testsupport::ScratchDirectory;

namespace {

void copyShippedData(const ScratchDirectory& dir) {
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
}

reference::ReferenceSetup shortGame(const std::string& scenario, int rounds) {
    reference::ReferenceSetup s;
    s.scenario = scenario;
    s.rounds = rounds;
    s.clock = 40000;
    s.keepKeys = true;
    return s;
}

std::string saved(const ScratchDirectory& dir, const GameState& state, const std::string& name) {
    writeScenario(state, name, true);
    return dir.read(name);
}

}  // namespace

TEST(ReferencePlayer, KeyFilesReadBackToTheSameKeys) {
    const std::vector<std::string> keys = {" ", "\r", "\x1b", "\\", "#", "t", "T", "+", "-", "0", "9",
                                           std::string("\0H", 2), std::string("\0P", 2), std::string("\0K", 2),
                                           std::string("\0M", 2)};
    EXPECT_EQ(platform::parseKeyScript(reference::keyFileText(keys)), keys);
}

// The same clock gives the same keys and the same game; a replay of those
// keys on the real program ends in the same state, so the player acted
// through the keys and nothing else.
TEST(ReferencePlayer, PlaysTheSameGameForTheSameClockAndOnlyByKeys) {
    ScratchDirectory dir;
    copyShippedData(dir);
    for (const char* scenario : {"first.scn", "duel.scn"}) {
        const reference::ReferenceResult a = reference::playReferenceGame(shortGame(scenario, 8));
        const reference::ReferenceResult b = reference::playReferenceGame(shortGame(scenario, 8));
        EXPECT_EQ(a.keyList, b.keyList) << scenario;
        const std::string final = saved(dir, a.final, "a.scn");
        EXPECT_EQ(final, saved(dir, b.final, "b.scn")) << scenario;
        EXPECT_EQ(a.outcome, reference::Outcome::Undecided) << scenario;
        EXPECT_EQ(a.rounds, 9) << scenario;
        EXPECT_EQ(a.keys, static_cast<long>(a.keyList.size())) << scenario;

        dir.write("keys.txt", reference::keyFileText(a.keyList));
        const std::string command = std::string("'") + VARDAN_REPLAY_BIN +
                                    "' --clock 40000 --final-save replayed.scn keys.txt >out.txt 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("out.txt");
        EXPECT_EQ(dir.read("replayed.scn"), final) << scenario;
        // Another clock, another game.
        reference::ReferenceSetup other = shortGame(scenario, 8);
        other.clock = 40001;
        EXPECT_NE(saved(dir, reference::playReferenceGame(other).final, "c.scn"), final) << scenario;
    }
}

// After a few rounds of the first game: still the player's empire, out of
// debt, a tax the morale bears, more mills and churches than at the start,
// and no troops left in land without owner.
TEST(ReferencePlayer, ASaneEmpireAfterAShortGame) {
    ScratchDirectory dir;
    copyShippedData(dir);
    GameState start;
    loadScenario(start, "first.scn");
    const reference::ReferenceResult r = reference::playReferenceGame(shortGame("first.scn", 12));
    const GameState& s = r.final;
    const Empire& me = s.emp(1);
    EXPECT_EQ(me.controller, "human");
    EXPECT_GE(me.gold, 0);
    EXPECT_GT(me.taxRate, 0.1f);
    EXPECT_LE(me.taxRate, 0.3f);
    int land = 0, mills = 0, churches = 0, millsBefore = 0, churchesBefore = 0;
    for (int row = 1; row <= kMapSize; ++row)
        for (int column = 1; column <= kMapSize; ++column) {
            const Territory& t = s.cell(row, column);
            if (t.owner == 1) ++land, mills += t.mills, churches += t.churches;
            if (start.cell(row, column).owner == 1)
                millsBefore += start.cell(row, column).mills, churchesBefore += start.cell(row, column).churches;
            if (t.owner == 0) {
                EXPECT_EQ(t.incomingTroops, 0) << row << "," << column;
            }
        }
    EXPECT_GT(land, 0);
    EXPECT_GT(mills, millsBefore);
    EXPECT_GT(churches, churchesBefore);
}
