/*
 * Drives the diplomacy screen with scripted keys and checks the text and colours it draws and what
 * it writes to the game state. A test sets relations, land and information levels, queues its
 * keys, calls showDiplomacyScreen, and then compares the snapshots with the state left behind. A
 * snapshot is taken before a key is read, so shots[k] shows the effect of the first k keys, and
 * the key that closes the screen has no picture after it. Spying prices come from relation and
 * land, so both are set before the screen opens.
 */
#include "console/numbers.h"
#include "screens/screens.h"
#include "screens_fixture.h"

using namespace screentest;

namespace {

class DiplomacyScreen : public ScreenTest {
protected:
    // Gives `empire` exactly `cells` territories, taken from the sea and its
    // own land in reading order.
    void giveLand(int empire, int cells) {
        // Cells of other empires are skipped, while sea and the empire's own cells are wiped
        // first. A smaller call after a larger one therefore takes land away again: 12 cells and
        // then 4 leave 4.
        int given = 0;
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 15; ++c) {
                Territory& t = game.state.cell(r, c);
                if (t.owner != 0 && t.owner != empire) continue;
                t = Territory{};
                if (given < cells) {
                    t.owner = t.originalOwner = static_cast<std::int16_t>(empire);
                    t.terrain = 1;
                    ++given;
                }
            }
        // Fails when the free cells run out. With the two other empires holding 5 and 4 of the 225
        // cells, 216 are available, enough for the 210 asked for below.
        ASSERT_EQ(given, cells);
        // The stored count is set together with the map, so the two agree whichever of them a
        // calculation reads.
        game.state.emp(empire).landCount = static_cast<std::int16_t>(cells);
    }
};

TEST_F(DiplomacyScreen, RelationTableAttitudesAndInformation) {
    GameState& s = game.state;
    setRelation(1, 2, war);
    setRelation(1, 3, tradeRelation);
    setRelation(2, 3, friendship);
    s.attitude[1][2] = -1;
    s.attitude[1][3] = 1;
    s.attitude[2][1] = 1;  // another empire's stance is not shown
    // Index 0 belongs to no empire. Row 24 shows level 2 as "full", 0 as "none" and 1 as
    // "general".
    s.infoLevel = {0, 2, 0, 1};
    keys({"x"});
    showDiplomacyScreen(game);
    const Snapshot& shot = shots.at(0);

    EXPECT_EQ(shot.row(5), "Diplomatic relations");
    EXPECT_EQ(shot.row(6), "--------------------");
    EXPECT_EQ(shot.text(7, 9, 31), "( 1 )   ( 2 )   ( 3 )  ");
    EXPECT_EQ(shot.text(8, 9, 31), "Saxony  Francia Bavaria");
    // Rows are the empires m, columns the empires h: symmetric, "ally" on
    // the diagonal.
    EXPECT_EQ(shot.row(10), "Saxony  ally    war     trade");
    EXPECT_EQ(shot.row(11), "Francia war     ally    friend");
    EXPECT_EQ(shot.row(12), "Bavaria trade   friend  ally");
    for (int m = 1; m <= 3; ++m) {
        EXPECT_EQ(shot.colour(9 + m, 1), s.empireColour[static_cast<std::size_t>(m)]);
        for (int h = 1; h <= 3; ++h) EXPECT_EQ(shot.colour(9 + m, 8 * h + 1), s.empireColour[static_cast<std::size_t>(h)]);
    }
    // The labels stand beside their values whatever the number of empires.
    EXPECT_EQ(shot.row(20).substr(0, 4), "Your");
    EXPECT_EQ(shot.row(21), "attitude  0       -       +");
    EXPECT_EQ(shot.row(23), "Your");
    EXPECT_EQ(shot.row(24), "Info    full    none    general");
    // The label takes the current empire's colour. The values stand at column 8 * m + 3, so column
    // 19 is Francia's and has colour 4.
    EXPECT_EQ(shot.colour(21, 1), 2);
    EXPECT_EQ(shot.colour(21, 19), 4);
    for (int row : {13, 14, 15, 16, 17, 18, 19, 22}) EXPECT_EQ(shot.row(row), "") << row;

    EXPECT_EQ(shot.row(26), "1-9 = choose target country (currently: Saxony)");
    // Column 41 is the first letter of the target's name, in that empire's colour; column 47 is
    // the closing bracket, back in colour 7.
    EXPECT_EQ(shot.colour(26, 41), 2);
    EXPECT_EQ(shot.colour(26, 47), 7);
    EXPECT_EQ(shot.row(27), "Change attitude:   + = positive,   - = negative,   0 = neutral");
    EXPECT_EQ(shot.row(28), "Spying:  g = general info (you already have)   f = full info (you already have)");
    EXPECT_TRUE(screenIsBlack());
}

TEST_F(DiplomacyScreen, SpyingPricesAndWhatTheyBuy) {
    GameState& s = game.state;
    giveLand(2, 12);
    setRelation(1, 2, war);
    s.emp(1).gold = 5000;
    keys({"2", "g", "g", "f", "f", "x"});
    showDiplomacyScreen(game);
    ASSERT_EQ(shots.size(), 6u);
    // War counts as relation 1 in the price: (5 - 1)^2 x 12 x 10 = 1920.
    EXPECT_EQ(s.spyCost[2], 1920);
    EXPECT_EQ(shots[1].row(26), "1-9 = choose target country (currently: Francia)");
    EXPECT_EQ(shots[1].row(28), "Spying:  g = general info ( 960  gold)   f = full info ( 1920  gold)");
    // "g": half price, general information.
    EXPECT_EQ(shots[2].row(28), "Spying:  g = general info (you already have)   f = full info ( 960  gold)");
    // substr counts from 0, so offset 16 is column 17, where Francia's column begins.
    EXPECT_EQ(shots[2].row(24).substr(16, 7), "general");
    // A second "g" costs nothing; "f" then costs the other half.
    EXPECT_EQ(shots[3].row(28), shots[2].row(28));
    EXPECT_EQ(shots[4].row(28), "Spying:  g = general info (you already have)   f = full info (you already have)");
    EXPECT_EQ(shots[4].row(24).substr(16, 4), "full");
    EXPECT_EQ(s.infoLevel[2], 2);
    // Two halves of 1920 are paid; the repeated "g" and the repeated "f" add nothing.
    EXPECT_EQ(s.emp(1).gold, 5000 - 960 - 960);
}

TEST_F(DiplomacyScreen, FullInformationAtOnceCostsTheWholePrice) {
    GameState& s = game.state;
    struct Case {
        int relation;
        int cells;
        int level;
        // What a single "f" takes. Friendship with 4 cells gives 1 x 4 x 10 = 40 at level 0, but
        // at level 1 only the remaining half, 20.
        std::int32_t paid;
    };
    // (5 - relation)^2 x land x 10; nothing more once full information is held.
    for (const Case& c : {Case{war, 12, 0, 1920}, Case{neutrality, 4, 0, 360}, Case{tradeRelation, 4, 0, 160},
                          Case{friendship, 4, 0, 40}, Case{friendship, 4, 1, 20}, Case{neutrality, 4, 2, 0},
                          Case{alliance, 4, 0, 0}}) {
        giveLand(2, c.cells);
        setRelation(1, 2, c.relation);
        s.infoLevel[2] = static_cast<std::int16_t>(c.level);
        // The price is charged in full even when the treasury cannot cover it: the war case pays
        // 1920 out of 100 and leaves -1820.
        s.emp(1).gold = 100;
        keys({"2", "f", "x"});
        showDiplomacyScreen(game);
        EXPECT_EQ(s.emp(1).gold, 100 - c.paid) << c.relation << "/" << c.level;
        // The level ends at 2 even where the price is 0, as in the alliance case.
        EXPECT_EQ(s.infoLevel[2], 2);
    }
}

TEST_F(DiplomacyScreen, AnAllyCostsNothingAndIsAlreadyKnown) {
    setRelation(1, 3, alliance);
    game.state.infoLevel[3] = 2;
    keys({"3", "x"});
    showDiplomacyScreen(game);
    // Alliance is relation 5, so the factor (5 - 5)^2 makes the price 0 whatever the land.
    EXPECT_EQ(game.state.spyCost[3], 0);
    EXPECT_EQ(shots[1].row(28), "Spying:  g = general info (you already have)   f = full info (you already have)");
}

TEST_F(DiplomacyScreen, AttitudeKeysSetTheCurrentEmpiresStanceTowardTheTarget) {
    GameState& s = game.state;
    keys({"3", "-", "2", "+", "x"});
    showDiplomacyScreen(game);
    EXPECT_EQ(s.attitude[1][3], -1);
    EXPECT_EQ(s.attitude[1][2], 1);
    EXPECT_EQ(shots.back().row(21), "attitude  0       +       -");
    keys({"2", "0", "x"});
    showDiplomacyScreen(game);
    EXPECT_EQ(s.attitude[1][2], 0);
    // A stance is one-sided: setting empire 1's view of empire 2 leaves the opposite entry alone,
    // unlike a relation, which is kept symmetric.
    EXPECT_EQ(s.attitude[2][1], 0);
}

TEST_F(DiplomacyScreen, TargetStartsAtOneAndDigitsAboveTheEmpiresAreIgnored) {
    GameState& s = game.state;
    keys({"3", "x"});
    showDiplomacyScreen(game);
    // Reopened: the target is empire 1 again. "4" and "9" are no empires of
    // this game: the screen stays, and "+" still acts on empire 1.
    shots.clear();
    keys({"4", "9", "+", "x"});
    showDiplomacyScreen(game);
    EXPECT_EQ(shots[0].row(26), "1-9 = choose target country (currently: Saxony)");
    EXPECT_EQ(s.attitude[1][1], 1);
    EXPECT_EQ(s.attitude[1][4], 0);
    EXPECT_EQ(s.attitude[1][9], 0);
    // An empty queue shows that neither "4" nor "9" closed the screen, since the keys after them
    // were read too.
    EXPECT_EQ(platform.keysLeft(), 0u);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[3].row(21), "attitude  +       0       0");
}

TEST_F(DiplomacyScreen, OtherKeysLeave) {
    for (const std::string& key : std::vector<std::string>{"a", "G", "F", kUp, kEscape, "\r"}) {
        game.state.emp(1).gold = 1000;
        // Francia is chosen first because it is still unknown (level 0) and has a price. Were "G"
        // or "F" taken as a spying key, gold and level would both change.
        keys({"2", key});
        showDiplomacyScreen(game);
        EXPECT_EQ(platform.keysLeft(), 0u);
        EXPECT_EQ(game.state.emp(1).gold, 1000);
        EXPECT_EQ(game.state.infoLevel[2], 0);
    }
}

TEST_F(DiplomacyScreen, SpyPriceIsHeldAtTheSixteenBitLimit) {
    GameState& s = game.state;
    setRelation(1, 2, war);
    setRelation(1, 3, war);
    s.emp(2).landCount = 204;  // 32640: still fits
    s.emp(3).landCount = 225;  // 36000: held at 32767
    // Called directly, without opening the screen, so landCount alone can be set to sizes the map
    // does not hold.
    computeSpyCosts(game);
    EXPECT_EQ(s.spyCost[2], 32640);
    EXPECT_EQ(s.spyCost[3], 32767);
}

TEST_F(DiplomacyScreen, HalfOfTheHeldPriceIsWhatIsShownAndPaid) {
    GameState& s = game.state;
    giveLand(3, 210);  // at war: 33600, held at 32767
    setRelation(1, 3, war);
    s.emp(1).gold = 0;
    keys({"3", "g", "x"});
    showDiplomacyScreen(game);
    // Half of 32767 is cut to 16383. The halving comes after the limit: half of the unlimited
    // 33600 would be 16800.
    EXPECT_EQ(shots[1].row(28), "Spying:  g = general info ( 16383  gold)   f = full info ( 32767  gold)");
    EXPECT_EQ(s.emp(1).gold, -16383);
}

}  // namespace
