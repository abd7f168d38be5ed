/*
 * Checks the treasury screen: the income and expense rows of the known empires, and the tax line,
 * where "t" and "T" change the rate. Expected figures come from the economy functions run on a
 * copy of the state, so the test checks placing and formatting rather than repeating the formulas.
 * The tax tests follow the rate through single presses, at both ends of its range and over a long
 * series. They look at the stored fraction as well as the shown percentage, because the two are
 * rounded differently.
 */
#include "console/numbers.h"
#include "resolution/economy.h"
#include "screens/screens.h"
#include "screens_fixture.h"

#include <cmath>

using namespace screentest;

namespace {

class TreasuryScreen : public ScreenTest {};

TEST_F(TreasuryScreen, RowsColumnsAndTheTaxLine) {
    GameState& s = game.state;
    s.infoLevel = {0, 2, 1, 0};
    s.emp(2).gold = -2500;
    keys({"x"});
    showTreasuryScreen(game);
    const Snapshot& shot = shots.at(0);

    const std::pair<int, const char*> labels[] = {
        {5, "FLOW OF"}, {6, "COINS:"},    {8, "Peasants"},  {9, "Fishers"}, {10, "Workers"},
        {11, "Merchant"}, {12, "Mills..."}, {14, "Interest"}, {16, "Forts"},  {17, "Churches"},
        {18, "Univers."}, {19, "Navy"},     {20, "Army"},     {22, "Total"},  {25, "TREASURY"}};
    for (const auto& [row, label] : labels) {
        std::string padded = label;
        padded.resize(8, ' ');
        EXPECT_EQ(shot.text(row, 1, 8), padded) << "row " << row;
        EXPECT_EQ(shot.colour(row, 1), 7);
    }
    // Only the label columns are tested here.
    for (int row : {7, 13, 15, 21, 23, 24, 26, 27}) EXPECT_EQ(shot.text(row, 1, 8), "        ") << row;

    // The figures are the economy's, each on its row in the empire's column.
    GameState copy = s;
    // The recount, the professions and the morale are brought up to date on the copy before
    // computeTreasuryFlow reads it.
    recountAggregates(copy);
    assignProfessions(copy);
    computeMorale(copy);
    for (int e : {1, 2}) {
        const TreasuryFlow f = computeTreasuryFlow(copy, e);
        const int col = 8 * e + 1;
        const std::pair<int, std::int32_t> rows[] = {
            {8, f.peasants}, {9, f.fishers},   {10, f.workers}, {11, f.merchants},  {12, f.mills},
            {14, f.interest}, {16, f.forts},   {17, f.churches}, {18, f.universities}, {19, f.navy},
            {20, f.army},     {22, f.total},   {25, copy.emp(e).gold}};
        for (const auto& [row, value] : rows) {
            const std::string text = formatNumber(value) + " ";
            EXPECT_EQ(shot.text(row, col, col + int(text.size()) - 1), text) << "empire " << e << " row " << row;
            EXPECT_EQ(shot.colour(row, col + 1), s.empireColour[static_cast<std::size_t>(e)]);
        }
    }
    // A negative amount has its minus sign in column 17, where the others have a blank.
    EXPECT_EQ(shot.text(25, 17, 22), "-2500 ");
    // Bavaria, unknown: its name alone.
    EXPECT_EQ(shot.text(5, 25, 31), "Bavaria");
    EXPECT_EQ(shot.colour(5, 25), 1);
    for (int row = 6; row <= 25; ++row) EXPECT_EQ(shot.text(row, 25, 32), "        ") << row;

    const std::string taxLine = "Tax rate: 20 %      Morale:" + formatNumber(int32_t(std::floor(double(copy.emp(1).morale) * 100 + 0.5))) +
                                " %      t = reduce tax      T = raise tax";
    EXPECT_EQ(shot.row(28), taxLine);
    // Column 1 belongs to the rate, in the current empire's colour; column 50 falls in the key
    // help, in colour 7.
    EXPECT_EQ(shot.colour(28, 1), 2);
    EXPECT_EQ(shot.colour(28, 50), 7);
    EXPECT_TRUE(screenIsBlack());
}

TEST_F(TreasuryScreen, TaxStopsAtZeroAndAtOne) {
    struct Case {
        float rate;
        std::string key;
        float after;
        std::string shown;
    };
    // A step is 0.01, so the last two cases would overshoot: 0.005 - 0.01 is below 0 and 0.995 +
    // 0.01 is above 1. The result must be exactly 0 or 1, not merely close.
    for (const Case& c : {Case{0.0f, "t", 0.0f, "Tax rate: 0 %"}, Case{1.0f, "T", 1.0f, "Tax rate: 100 %"},
                          Case{0.005f, "t", 0.0f, "Tax rate: 0 %"}, Case{0.995f, "T", 1.0f, "Tax rate: 100 %"}}) {
        // Empties the list so that shots[1] is the picture after this pass's key.
        shots.clear();
        game.state.emp(1).taxRate = c.rate;
        keys({c.key, "x"});
        showTreasuryScreen(game);
        EXPECT_EQ(game.state.emp(1).taxRate, c.after) << c.rate << " " << c.key;
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_EQ(shots[1].text(28, 1, int(c.shown.size())), c.shown);
    }
}

TEST_F(TreasuryScreen, EachPressMovesTheShownRateByOnePoint) {
    GameState& s = game.state;
    s.emp(1).taxRate = 0.07f;
    // From 7 % up by 30 to 37 %, then down by 12 to 25 %.
    std::vector<std::string> presses(30, "T");
    presses.insert(presses.end(), 12, "t");
    presses.push_back("x");
    keys(presses);
    showTreasuryScreen(game);

    float rate = 0.07f;
    for (std::size_t k = 0; k < presses.size() - 1; ++k) {
        // Repeats the screen's arithmetic: the single-precision 0.01 is widened and added, and the
        // sum is rounded back to single precision after each press. A plain 0.01 in double
        // precision could end on a different last bit.
        rate = float(double(rate) + (presses[k] == "T" ? double(0.01f) : -double(0.01f)));
        // k counts from 0: k = 0 gives 8, k = 29 gives 37, k = 30 gives 36 and k = 41 gives 25.
        const int expected = int(7 + (k < 30 ? int(k) + 1 : 30 - int(k - 29)));
        const std::string shown = "Tax rate:" + formatNumber(int32_t(expected)) + " %";
        EXPECT_EQ(shots[k + 1].text(28, 1, int(shown.size())), shown) << "after press " << k + 1;
    }
    // The steps are taken in single precision, so the stored fraction is
    // exactly the chain of rounded steps, not 0.25.
    EXPECT_EQ(s.emp(1).taxRate, rate);
}

TEST_F(TreasuryScreen, OtherKeysLeaveTheRateAlone) {
    for (const std::string& key : std::vector<std::string>{kUp, kLeft, "a", "x", "\r", kEscape}) {
        game.state.emp(1).taxRate = 0.2f;
        keys({key});
        showTreasuryScreen(game);
        // An exact comparison is right here, because the rate must not have been written with a
        // new value at all.
        EXPECT_EQ(game.state.emp(1).taxRate, 0.2f);
        EXPECT_EQ(platform.keysLeft(), 0u);
    }
}

TEST_F(TreasuryScreen, RedrawFollowsTheNewRate) {
    // Morale shown after a press is recomputed from the new rate.
    keys({"T", "T", "T", "T", "T", "x"});
    showTreasuryScreen(game);
    // Taken after the screen has closed, so it holds the rate raised from 20 to 25 %.
    GameState copy = game.state;
    recountAggregates(copy);
    assignProfessions(copy);
    computeMorale(copy);
    const std::string morale = "Morale:" + formatNumber(int32_t(std::floor(double(copy.emp(1).morale) * 100 + 0.5))) + " %";
    // Morale starts in column 21 as long as the rate has two digits: "Tax rate: 25 %" fills 14
    // columns and six blanks follow.
    EXPECT_EQ(shots.back().text(28, 21, 20 + int(morale.size())), morale);
    EXPECT_EQ(shots.back().text(28, 1, 13), "Tax rate: 25 ");
}

}  // namespace
