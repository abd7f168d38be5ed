/*
 * Checks the science screen in three parts: the table of levels, the lines for spending money, and
 * the bar chart at the bottom. The tests change the fixture's levels, investments and information
 * levels, run showScienceScreen with a few keys, and read characters, colours or single pixels
 * from the snapshots. Information levels decide which empires' figures and bars appear, while the
 * scale of the bars takes in hidden empires too. Spending is checked both on the redrawn screen
 * and in the state it leaves.
 */
#include "screens/screens.h"
#include "screens_fixture.h"

#include <cmath>

using namespace screentest;

namespace {

class ScienceScreen : public ScreenTest {};

TEST_F(ScienceScreen, TableOfKnownLevelsAndTheSpendingLines) {
    GameState& s = game.state;
    // This level also sets the spending limit in row 16. The expected limits fit 1000 x level
    // cubed, cut to a whole number: 1.2345 gives 1881, 1.5 gives 3375 and 1 gives 1000.
    s.emp(1).science[agriculture] = 1.2345f;  // cut, not rounded
    s.emp(1).science[trade] = 1.5f;
    s.emp(2).science[industry] = 2.0f;
    s.infoLevel[2] = 1;  // general information about Francia, none about Bavaria
    s.investment[3] = 500;
    keys({"x"});
    showScienceScreen(game);
    const Snapshot& shot = shots.at(0);

    EXPECT_EQ(shot.row(1).substr(0, 14), "VARDANEX 3.0.e") << dump(shot);
    const char* labels[] = {"Agricult", "Industry", "Trade", "Sailing", "Military", "Medicine"};
    for (int i = 0; i < 6; ++i) {
        std::string label = labels[i];
        label.resize(8, ' ');
        EXPECT_EQ(shot.text(7 + i, 1, 8), label);
        EXPECT_EQ(shot.colour(7 + i, 1), 7);
    }
    EXPECT_EQ(shot.text(5, 9, 30), "Saxony  Francia Bavari");
    EXPECT_EQ(shot.colour(5, 9), 2);
    EXPECT_EQ(shot.colour(5, 17), 4);
    EXPECT_EQ(shot.colour(5, 25), 1);
    EXPECT_EQ(shot.text(7, 9, 15), " 1.234 ");
    EXPECT_EQ(shot.text(9, 9, 14), " 1.5  ");
    EXPECT_EQ(shot.text(8, 17, 20), " 2  ");
    // Column 18, not 17: a number that is not negative starts with a blank, so its first digit is
    // one column further on.
    EXPECT_EQ(shot.colour(8, 18), 4);
    for (int r = 7; r <= 12; ++r) EXPECT_EQ(shot.text(r, 25, 32), "        ") << "row " << r;

    EXPECT_EQ(shot.row(14), "Your money: 1000");
    EXPECT_EQ(shot.colour(14, 1), 14);
    EXPECT_EQ(shot.row(15), "");
    // The right half starts at column 30, over whatever the left half left.
    auto line = [](std::string left, int field, int most) {
        // Padding to 29 puts the blank in column 30 and the digit in column 31. The letter comes
        // from the field number: 96 + 1 is "a" and 96 + 6 is "f".
        left.resize(29, ' ');
        return left + " " + std::to_string(field) + " = spend 100;  " + char(96 + field) +
               " = spend 1000  (max: " + std::to_string(most) + " )";
    };
    EXPECT_EQ(shot.row(16), line("Spent on agriculture: 0", 1, 1881));
    EXPECT_EQ(shot.row(18), line("Spent on trade: 500", 3, 3375));
    EXPECT_EQ(shot.row(21), line("Spent on medicine: 0", 6, 1000));
    EXPECT_EQ(shot.row(28),
              "    Agriculture   Industry      Trade       Sailing     Military    Medicine");
    EXPECT_TRUE(screenIsBlack()) << "the screen is left cleared";
}

TEST_F(ScienceScreen, SpendingKeysPayAndRedraw) {
    keys({"1", "1", "1", "a", "f", "6", "x"});
    showScienceScreen(game);
    // Three times 100 and once 1000. The total passes the limit of 1000 for level 1, and the
    // treasury goes below zero, yet neither stops the spending.
    EXPECT_EQ(game.state.investment[agriculture], 1300);
    EXPECT_EQ(game.state.investment[medicine], 1100);
    EXPECT_EQ(game.state.emp(1).gold, 1000 - 1300 - 1100);
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_EQ(shots[1].row(14), "Your money: 900");
    EXPECT_EQ(shots[4].text(16, 1, 27), "Spent on agriculture: 1300 ");
    // A shorter figure leaves no digits of the longer one behind.
    EXPECT_EQ(shots[6].row(14), "Your money:-1400");
}

TEST_F(ScienceScreen, LineTurnsRedAtExactlyTheMaximum) {
    GameState& s = game.state;
    s.investment[agriculture] = 999;   // max 1000 at level 1
    s.investment[industry] = 1000;
    s.investment[trade] = 1001;
    keys({"x"});
    showScienceScreen(game);
    // Each half of the line is probed, column 1 on the left and column 31 on the right. 999 keeps
    // colour 7; 1000 and 1001 give colour 4.
    EXPECT_EQ(shots[0].colour(16, 1), 7);
    EXPECT_EQ(shots[0].colour(16, 31), 7);
    EXPECT_EQ(shots[0].colour(17, 1), 4);
    EXPECT_EQ(shots[0].colour(17, 31), 4);
    EXPECT_EQ(shots[0].colour(18, 1), 4);
}

TEST_F(ScienceScreen, OtherKeysLeaveWithoutSpending) {
    // "0", "7" and "g" lie just outside the valid ranges 1 to 6 and a to f; "A" and "F" show that
    // upper case does not count.
    for (const std::string& key : std::vector<std::string>{"0", "7", "g", "A", "F", kUp, kEscape, "\r"}) {
        game.state.investment = {};
        game.state.emp(1).gold = 1000;
        keys({key});
        showScienceScreen(game);
        EXPECT_EQ(game.state.emp(1).gold, 1000) << "key " << key;
        for (int f = 1; f <= 6; ++f) EXPECT_EQ(game.state.investment[static_cast<std::size_t>(f)], 0);
        EXPECT_EQ(platform.keysLeft(), 0u);
    }
}

// The top pixel of a bar, or -1 when the column holds none.
int barTop(const Snapshot& shot, int x, int colour) {
    int top = -1;
    // Climbs from the foot of the chart at y = 430 and stops at the first pixel of another colour,
    // so only an unbroken bar standing on the foot is measured.
    for (int y = 430; y >= 300; --y)
        if (shot.pixel(x, y) == colour) top = y;
        else break;
    return top;
}

TEST_F(ScienceScreen, BarsScaledByTheHighestLevelOfAllEmpires) {
    GameState& s = game.state;
    s.infoLevel = {0, 2, 1, 0};
    s.emp(1).science[agriculture] = 1.0f;
    s.emp(2).science[sailing] = 1.5f;
    s.emp(3).science[military] = 3.0f;  // hidden, yet it sets the scale
    keys({"x"});
    showScienceScreen(game);
    // Refers into shots, which may move its elements when the next key adds a snapshot, so it is
    // used only before the screen is opened again.
    const Snapshot& shot = shots[0];
    // empire e, field f: x = 100 f + 5 e - 50; top = 430 - 90 L / 3
    EXPECT_EQ(barTop(shot, 55, 2), 400);
    EXPECT_EQ(barTop(shot, 60, 4), 400);
    EXPECT_EQ(barTop(shot, 360, 4), 385);  // Francia's sailing 1.5
    EXPECT_EQ(barTop(shot, 65, 1), -1);    // nothing of Bavaria
    EXPECT_EQ(barTop(shot, 465, 1), -1);
    // One pixel above the measured top is empty, so the bar is exactly as high as computed.
    EXPECT_EQ(shot.pixel(55, 399), 0);

    // The highest level anywhere reaches 90 pixels up.
    s.infoLevel = {0, 2, 1, 2};
    keys({"x"});
    showScienceScreen(game);
    // Bavaria is now known: 430 - 90 x 3 / 3 = 340.
    EXPECT_EQ(barTop(shots[1], 465, 1), 340);
}

TEST_F(ScienceScreen, AllLevelsZeroDrawsNoBars) {
    // With no level above zero the highest level is 0, which cannot serve as a divisor for the
    // scale.
    for (int e = 1; e <= 3; ++e) game.state.emp(e).science = {};
    keys({"x"});
    showScienceScreen(game);
    // ASSERT ends the test at the first wrong pixel instead of reporting thousands of them.
    for (int x = 0; x < 640; ++x)
        for (int y = 336; y <= 431; ++y) ASSERT_EQ(shots[0].pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(shots[0].text(7, 9, 11), " 0 ");
}

}  // namespace
