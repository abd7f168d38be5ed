// A small tournament of the shipped data, run by the tool as a modder runs
// it: the report, the chart and the table are made, and the figures do not
// depend on how many threads played the games.
#include "support/runner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testsupport::ScratchDirectory;

namespace {

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(LeagueTournament, MakesTheReportTheSameOnAnyNumberOfThreads) {
    ScratchDirectory dir;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    const std::string league = std::string("'") + VARDAN_LEAGUE_BIN + "' --tournament --games 2 --rounds 40";
    ASSERT_EQ(run(league + " --threads 3 --report many >out.txt 2>&1"), 0) << dir.read("out.txt");
    ASSERT_EQ(run(league + " --threads 1 --report one >/dev/null 2>&1"), 0);

    const std::string report = dir.read("many/league-report.md");
    for (const char* part : {"# League report", "## Games that end", "## Win rates", "### `duel.scn`",
                             "## Characters", "| `aggressive.ai` |", "Wilson 95 %"})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    // The tool prints the report it writes.
    EXPECT_EQ(dir.read("out.txt"), report);
    const std::string chart = dir.read("many/league-land.svg");
    EXPECT_EQ(chart.rfind("<svg", 0), 0u);
    EXPECT_NE(chart.find("<polygon"), std::string::npos);
    EXPECT_NE(chart.find("</svg>"), std::string::npos);
    // Four scenarios, fifteen pairs of the six profiles on each, six characters.
    const std::string table = dir.read("many/league-results.tsv");
    long rows = 0;
    for (char c : table) rows += c == '\n';
    EXPECT_EQ(rows, 2 + 4 + 4 * 15 + 6);

    // Threads change only the speed (the report names the command, which differs).
    EXPECT_EQ(dir.read("one/league-results.tsv"), table);
    EXPECT_EQ(dir.read("one/league-land.svg"), chart);
}

// A tournament played in three parts (as on three machines) and merged is the
// tournament of one machine, byte for byte: report, chart and table.
TEST(LeagueTournament, PartsMergedMakeTheReportOfOneMachine) {
    ScratchDirectory dir;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    const std::string league = std::string("'") + VARDAN_LEAGUE_BIN + "'";
    // One game of the reference player a profile and scenario keeps its games in the parts too.
    const std::string games =
        " --tournament --games 3 --rounds 60 --clock 777 --reference-games 1 --scenarios duel.scn,nine.scn";
    ASSERT_EQ(run(league + games + " --threads 2 --report one >one.txt 2>&1"), 0) << dir.read("one.txt");
    for (const char* part : {"1/3", "2/3", "3/3"})
        ASSERT_EQ(run(league + games + " --threads 1 --shard " + part + " --report part" + part[0] + " >part.txt 2>&1"), 0)
            << dir.read("part.txt");
    EXPECT_NE(dir.read("part.txt").find("part 3 of 3"), std::string::npos) << dir.read("part.txt");
    ASSERT_EQ(run(league + " --merge part2 part3 part1 --report merged >merged.txt 2>&1"), 0) << dir.read("merged.txt");
    for (const char* file : {"league-report.md", "league-land.svg", "league-results.tsv"})
        EXPECT_EQ(dir.read(std::string("merged/") + file), dir.read(std::string("one/") + file)) << file;
    EXPECT_EQ(dir.read("merged.txt"), dir.read("one.txt"));
    // The report quotes the command that decides the figures, not how it was spread.
    EXPECT_NE(dir.read("one/league-report.md")
                  .find("vardan-league --tournament --games 3 --rounds 60 --clock 777 --reference-games 1 --scenarios "
                        "duel.scn,nine.scn\n"),
              std::string::npos);

    // A missing part, and options that belong to the parts, are refused.
    EXPECT_EQ(run(league + " --merge part1 part2 >err.txt 2>&1"), 1);
    EXPECT_NE(dir.read("err.txt").find("part 3 of 3 is missing"), std::string::npos) << dir.read("err.txt");
    EXPECT_EQ(run(league + " --merge part1 part2 part3 --games 4 >err.txt 2>&1"), 2);
    EXPECT_EQ(run(league + games + " --shard 4/3 --report p >err.txt 2>&1"), 2);
    EXPECT_EQ(run(league + games + " --shard 1/3 >err.txt 2>&1"), 2);
}

TEST(LeagueTournament, RefusesAFolderWithoutScenarios) {
    ScratchDirectory dir;
    const std::string league = std::string("'") + VARDAN_LEAGUE_BIN + "' --tournament --games 1 >out.txt 2>&1";
    EXPECT_EQ(run(league), 2);
    EXPECT_NE(dir.read("out.txt").find("needs a scenario"), std::string::npos) << dir.read("out.txt");
}

TEST(LeagueTournament, AMissingProfileEndsWithTheGamesError) {
    ScratchDirectory dir;
    for (const char* name : {"duel.scn", "terrain.typ", "default.ai"})
        fs::copy_file(fs::path(VARDAN_DATA_DIR) / name, fs::path(dir.path()) / name);
    // The duel names aggressive.ai, which is not there.
    const std::string league = std::string("'") + VARDAN_LEAGUE_BIN + "' --tournament --games 2 --rounds 20 --threads 2 >out.txt 2>&1";
    EXPECT_EQ(run(league), 1);
    EXPECT_NE(dir.read("out.txt").find("File not found"), std::string::npos) << dir.read("out.txt");
    EXPECT_NE(dir.read("out.txt").find("aggressive.ai"), std::string::npos) << dir.read("out.txt");
}
