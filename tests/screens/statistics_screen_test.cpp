/*
 * Compares the statistics screen with figures worked out by the economy code. One test fills in
 * distinctive values, opens the screen and checks the complete columns of the known empires and
 * the short column of the unknown one. The expected figures come from a copy of the state on which
 * the economy functions are run, with a few literal values beside them as anchors. The other tests
 * cover an empire without land and leaving by different keys.
 */
#include "console/numbers.h"
#include "resolution/economy.h"
#include "screens/screens.h"
#include "screens_fixture.h"

#include <cmath>

using namespace screentest;

namespace {

class StatisticsScreen : public ScreenTest {};

// Rounds to the nearest whole percent: 0.456 gives 45.6 + 0.5 = 46.1, cut to 46. formatNumber puts
// a blank before a number that is not negative, so the text is " 46 %".
std::string percentText(float x) { return formatNumber(std::int32_t(std::floor(double(x) * 100 + 0.5))) + " %"; }

TEST_F(StatisticsScreen, FullColumnsForKnownEmpiresLandAndTrustForAll) {
    GameState& s = game.state;
    s.infoLevel = {0, 2, 1, 0};
    s.emp(1).troopsAtSea = 3;
    s.emp(1).troopsEmbarked = 4;
    s.emp(2).trust = 0.456f;
    s.emp(3).trust = 0.25f;
    s.emp(2).gold = -300;
    s.cell(2, 1).forts = 2;
    s.cell(2, 2).churches = 3;
    s.emp(1).fortCount = 2;  // as the recount finds them
    s.emp(1).churchCount = 3;
    keys({"x"});
    showStatisticsScreen(game);
    // at() throws when no key was read, so a screen that never waited fails the test instead of
    // reading past the end.
    const Snapshot& shot = shots.at(0);

    const std::pair<int, const char*> labels[] = {
        {7, "Land"},    {8, "Sea"},      {9, "Popul."},  {10, "Money"},    {12, "Tax"},     {13, "Morale"},
        {14, "Trust"},  {16, "Forts"},   {17, "Church"}, {18, "Univer."},  {19, "Mills"},   {20, "Ships"},
        {22, "Peasant"}, {23, "Fisher"}, {24, "Worker"}, {25, "Merchant"}, {26, "Soldier"}, {27, "Embarked"},
        {28, "Unempl."}};
    for (const auto& [row, label] : labels) {
        std::string padded = label;
        padded.resize(8, ' ');
        EXPECT_EQ(shot.text(row, 1, 8), padded) << row;
        EXPECT_EQ(shot.colour(row, 1), row == 27 ? 8 : 7) << row;
    }
    // These rows separate the groups and must stay empty across the full width.
    for (int row : {11, 15, 21}) EXPECT_EQ(shot.row(row), "") << row;

    // The figures as the economy leaves them.
    GameState copy = s;
    // Run on the copy, so the state that the screen worked on stays as the screen left it.
    recountAggregates(copy);
    assignProfessions(copy);
    computeMorale(copy);
    for (int e : {1, 2}) {
        const Empire& em = copy.emp(e);
        // Columns are 8 wide and start behind the labels: 9 for empire 1 and 17 for empire 2.
        const int col = 8 * e + 1;
        const std::pair<int, std::string> rows[] = {
            {7, formatNumber(em.landCount) + " "},
            {8, percentText(em.navalShare)},
            {9, formatNumber(em.population) + " "},
            {10, formatNumber(em.gold) + " "},
            {12, percentText(em.taxRate)},
            {13, percentText(em.morale)},
            {14, percentText(em.trust)},
            {16, formatNumber(em.fortCount) + " "},
            {17, formatNumber(em.churchCount) + " "},
            {18, formatNumber(em.universityCount) + " "},
            {19, formatNumber(em.millCount) + " "},
            {20, formatNumber(em.ships) + " "},
            {22, formatNumber(em.peasants) + " "},
            {23, formatNumber(em.fishers) + " "},
            {24, formatNumber(em.workers) + " "},
            {25, formatNumber(em.merchants) + " "},
            {26, formatNumber(em.soldiers) + " "},
            {27, formatNumber(std::int32_t(em.troopsAtSea + em.troopsEmbarked)) + " "},
            {28, formatNumber(em.unemployed) + " "}};
        // Counts carry a trailing blank and percentages do not. Only as many characters are
        // compared as the expected text has.
        for (const auto& [row, text] : rows) {
            EXPECT_EQ(shot.text(row, col, col + int(text.size()) - 1), text) << "empire " << e << " row " << row;
            // The first column may hold the blank before the number, so the colour is read one
            // column further on.
            EXPECT_EQ(shot.colour(row, col + 1), s.empireColour[static_cast<std::size_t>(e)]) << row;
        }
    }
    EXPECT_EQ(shot.text(7, 9, 12), " 5  ");
    EXPECT_EQ(shot.text(14, 17, 21), " 46 %");
    EXPECT_EQ(shot.text(16, 9, 11), " 2 ");
    EXPECT_EQ(shot.text(17, 9, 11), " 3 ");
    EXPECT_EQ(shot.text(27, 9, 11), " 7 ");  // at sea and just embarked
    EXPECT_EQ(shot.text(10, 17, 21), "-300 ");

    // Bavaria, unknown: name, land and trust only.
    EXPECT_EQ(shot.text(5, 25, 31), "Bavaria");
    for (int row = 6; row <= 28; ++row) {
        // Row 7 is the land and row 14 the trust, 0.25 shown as 25 %. The other rows must be
        // blank, which also proves that no hidden figure slips through.
        const std::string want = row == 7 ? " 3" : row == 14 ? " 25 %" : "";
        std::string shown = shot.text(row, 25, 32);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(shown, want) << "row " << row;
    }
    EXPECT_TRUE(screenIsBlack());
}

TEST_F(StatisticsScreen, AnEliminatedEmpireKeepsItsColumn) {
    GameState& s = game.state;
    // Land is taken off the map and out of the stored count alike, leaving empire 3 with nothing;
    // name and a zero must still appear.
    for (int c = 1; c <= 3; ++c) s.cell(4, c) = Territory{};
    s.emp(3).landCount = 0;
    keys({"x"});
    showStatisticsScreen(game);
    EXPECT_EQ(shots[0].text(5, 25, 31), "Bavaria");
    EXPECT_EQ(shots[0].text(7, 25, 27), " 0 ");
}

TEST_F(StatisticsScreen, AnyKeyLeaves) {
    for (const std::string& key : std::vector<std::string>{kUp, "s", kEscape}) {
        keys({key});
        showStatisticsScreen(game);
        // The single key was read and the screen closed on it; had the screen wanted more, the
        // queue would not have sufficed.
        EXPECT_EQ(platform.keysLeft(), 0u);
        EXPECT_TRUE(screenIsBlack());
    }
}

}  // namespace
