// The shipped profiles beside default.ai have a character one can measure:
// in all-computer games on default.scn against default.ai, the merchant keeps
// better relations with its neighbours and the scholar learns more. Measured
// at round 100 over 20 games with vardan-league, as docs/modding.md reports
// (there over 100 whole games, with the win rates).
#include "support/runner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using testsupport::ScratchDirectory;

namespace {

struct Row {
    double science = 0;
    double relation = 0;
};

// Runs the league and reads the two profile rows of its table.
std::pair<Row, Row> league(const std::string& profile) {
    ScratchDirectory dir;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    const std::string command = "cd '" + dir.path() + "' && '" + VARDAN_LEAGUE_BIN +
                                "' --games 20 --rounds 100 --sample 100 default.scn " + profile +
                                " default.ai >out.txt 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("out.txt");
    std::istringstream out(dir.read("out.txt"));
    std::string line;
    std::pair<Row, Row> rows;
    while (std::getline(out, line)) {
        std::istringstream l(line);
        std::string name, bar;
        double wins, mean, land, forts, soldiers, ships, gold;
        std::string rate;
        Row r;
        if (!(l >> name >> wins >> rate >> mean >> bar >> land >> forts >> soldiers >> ships >> r.science >> gold >>
              r.relation))
            continue;
        (name == profile ? rows.first : rows.second) = r;
    }
    EXPECT_GT(rows.first.science, 0) << dir.read("out.txt");
    EXPECT_GT(rows.second.science, 0) << dir.read("out.txt");
    return rows;
}

}  // namespace

TEST(ProfileCharacter, TheMerchantKeepsBetterRelations) {
    const auto [merchant, standard] = league("merchant.ai");
    EXPECT_GT(merchant.relation, standard.relation + 0.1);
}

TEST(ProfileCharacter, TheScholarLearnsMore) {
    const auto [scholar, standard] = league("scholar.ai");
    EXPECT_GT(scholar.science, standard.science + 0.1);
}
