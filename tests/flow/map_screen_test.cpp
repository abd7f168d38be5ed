// The map screen as the player sees it: text read back from the pixels of the
// headless screen, and pixel checks of the map, the cursor and the flags.
#include "console/numbers.h"
#include "flow/flow.h"
#include "resolution/economy.h"
#include "support/runner.h"
#include "support/screen.h"
#include "support/state_builder.h"

#include <gtest/gtest.h>

#include <string>

using fixture::own;
using fixture::ownBlock;
using testsupport::cellColour;
using testsupport::screenText;

namespace {

// Empire 1 (green) holds a 3 x 3 block at rows 5..7, columns 5..7, of plains
// with one hill; empire 2 (red) a block at rows 10..12, columns 10..12.
struct MapScreen : ::testing::Test {
    testsupport::TestMachine machine;
    Game game{machine.console};
    GameState& s = game.state;

    MapScreen() {
        s = fixture::makeState(2);
        s.emp(1).name = "Albion";
        s.emp(2).name = "Burgund";
        ownBlock(s, 5, 5, 7, 7, 1);
        own(s, 6, 6, 1, fixture::kHills);
        ownBlock(s, 10, 10, 12, 12, 2);
        s.turn = 7;
        s.infoLevel[1] = 2;
    }

    void cursor(int row, int column) {
        s.cursorRow = static_cast<std::int16_t>(row);
        s.cursorColumn = static_cast<std::int16_t>(column);
    }
    std::string text(int row, int first, int last) const { return screenText(machine.console, row, first, last); }
    // The panel from column 59 to the right edge, without trailing blanks.
    std::string panel(int row) const {
        std::string line = text(row, 59, 80);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    int pixel(int x, int y) const { return machine.console.pixel(x, y); }
};

TEST_F(MapScreen, LegendTurnLineAndGold) {
    s.emp(1).gold = -250;
    drawMapScreen(game);
    const char* legend[] = {
        "Empires", "-------", "i = Information", "t = Treasury", "s = Science", "d = Diplomacy", "",
        "Territories", "-----------", "Examine: numbers", "Move army: arrows", "Build:", " f = Fort",
        " c = Church", " u = University", " m = Mills, Mines", "      Mints...", " a = Army", " n = Navy",
        "Sell/Destroy:", " F, C, U, M, A, N", "",
    };
    for (int i = 0; i < 22; ++i) {
        const std::string expected = legend[i];
        // Columns 19 on belong to the map.
        EXPECT_EQ(text(5 + i, 1, 18), expected + std::string(18 - expected.size(), ' ')) << "row " << 5 + i;
        if (!expected.empty()) {
            const int first = static_cast<int>(expected.find_first_not_of(' ')) + 1;
            EXPECT_EQ(cellColour(machine.console, 5 + i, first), 7) << "row " << 5 + i;
        }
    }
    std::string unitLine = "Military unit size:         + = increase,  - = decrease";
    unitLine.replace(19, 4, " 1  ");  // the unit size is printed over the blanks
    EXPECT_EQ(text(27, 1, 55), unitLine);
    EXPECT_EQ(text(28, 1, 70), "E = End turn,   g = save Game,   h = Help,   Q = Quit     Gold:-250   ");
    EXPECT_EQ(cellColour(machine.console, 28, 60), 14);
    EXPECT_EQ(text(5, 29, 45), "Albion's turn: 7 ");
    EXPECT_EQ(cellColour(machine.console, 5, 29), 2);
    EXPECT_EQ(text(25, 59, 75), "Welcome, Majesty.");
}

TEST_F(MapScreen, LongMessageIsCutAtTheEndOfItsLine) {
    s.message = "Save failed: Permission denied";
    drawMapScreen(game);
    EXPECT_EQ(text(25, 59, 80), "Save failed: Permissio");
    EXPECT_EQ(text(26, 1, 18), std::string(18, ' '));
    EXPECT_EQ(text(27, 1, 19), "Military unit size:");
}

TEST_F(MapScreen, LongNamesStayInTheirAreas) {
    s.emp(1).name = "The Most Serene Republic of Albion";
    s.terrain[fixture::kPlains].name = "rolling green plains";
    cursor(5, 5);
    drawMapScreen(game);
    EXPECT_EQ(text(9, 61, 80), "The Most Serene Repu");
    EXPECT_EQ(text(10, 1, 13), "d = Diplomacy");  // not overwritten by a wrapped name
    EXPECT_EQ(text(12, 59, 80), "Terrain: rolling green");
    EXPECT_EQ(text(5, 29, 58), "The Most Serene Repu's turn: 7");
}

TEST_F(MapScreen, ATurnLineThatJustFitsKeepsTheWholeName) {
    // Twenty characters, the eight of "'s turn:" and " 7" fill columns 29..58;
    // only the number's trailing blank falls under the panel's title.
    s.emp(1).name = "Kingdom of Lotharing";
    drawMapScreen(game);
    EXPECT_EQ(text(5, 29, 58), "Kingdom of Lotharing's turn: 7");
    EXPECT_EQ(text(5, 59, 72), "Territory info");
}

TEST_F(MapScreen, LocationShowsColumnThenRow) {
    cursor(12, 3);
    drawMapScreen(game);
    EXPECT_EQ(text(7, 59, 78), "Location: 3  12     ");
    EXPECT_EQ(panel(5), "Territory info");
    EXPECT_EQ(panel(6), "--------------");
}

TEST_F(MapScreen, OwnLandCellShowsEverything) {
    cursor(6, 6);
    Territory& c = s.cell(6, 6);
    c.forts = 2;
    c.churches = 1;
    c.universities = 3;
    c.mills = 1;
    c.army = 40;
    c.incomingTroops = 5;
    recountAggregates(s);  // as at the start of the turn: the food capacity
    drawMapScreen(game);
    EXPECT_EQ(panel(8), "Province of...");
    EXPECT_EQ(panel(9), "  Albion");
    EXPECT_EQ(panel(10), "Original owner:");
    EXPECT_EQ(panel(11), "  Albion");
    EXPECT_EQ(panel(12), "Terrain: hills");
    EXPECT_EQ(cellColour(machine.console, 12, 59), 6);
    EXPECT_EQ(panel(13), "  food: 5");
    EXPECT_EQ(panel(14), "  resources: 1");
    EXPECT_EQ(panel(15), "  defence bonus: 50 %");
    EXPECT_EQ(panel(16), "Forts: 2");
    EXPECT_EQ(panel(17), "Churches: 1");
    EXPECT_EQ(panel(18), "Universities: 3");
    EXPECT_EQ(panel(19), "Mills, etc.: 1");
    EXPECT_EQ(panel(20), "Army: 40");
    // Tax .1, full trust, nobody unemployed, one church for 588 people:
    // .8 * (1 + 20 / 588) rounds to 83 %.
    EXPECT_EQ(panel(21), "Morale: 83 %");
    EXPECT_EQ(panel(22), "Reinforcement: 5");
    for (int row = 16; row <= 22; ++row) EXPECT_EQ(cellColour(machine.console, row, 59), 2) << "row " << row;
    EXPECT_EQ(panel(23), "");
}

TEST_F(MapScreen, DefenceBonusInPercent) {
    cursor(5, 5);
    drawMapScreen(game);
    EXPECT_EQ(text(15, 61, 79), "defence bonus: 25 %");
    EXPECT_EQ(cellColour(machine.console, 15, 61), 10);
}

TEST_F(MapScreen, ForeignCellWithoutDetailsShowsLabelsAlone) {
    cursor(11, 11);  // in the middle of empire 2's block, far from empire 1
    s.cell(11, 11).forts = 4;
    s.cell(11, 11).army = 30;
    s.cell(11, 11).incomingTroops = 12;  // empire 1's attackers
    drawMapScreen(game);
    EXPECT_EQ(s.detailsVisible, 0);
    EXPECT_EQ(panel(9), "  Burgund");
    EXPECT_EQ(panel(16), "Forts:");
    EXPECT_EQ(panel(17), "Churches:");
    EXPECT_EQ(panel(18), "Universities:");
    EXPECT_EQ(panel(19), "Mills, etc.:");
    EXPECT_EQ(panel(20), "Army:");
    EXPECT_EQ(panel(21), "Morale:");
    EXPECT_EQ(cellColour(machine.console, 16, 59), 4);
    EXPECT_EQ(panel(22), "Attackers: 12");
    EXPECT_EQ(cellColour(machine.console, 22, 59), 2);

    // With full information about its owner the same cell shows its figures.
    s.infoLevel[2] = 2;
    drawMapScreen(game);
    EXPECT_EQ(panel(16), "Forts: 4");
    EXPECT_EQ(panel(20), "Army: 30");
}

TEST_F(MapScreen, SeaCellPanel) {
    // First a land cell, so that the sea panel must erase its rows.
    cursor(6, 6);
    drawMapScreen(game);
    s.emp(1).troopsAtSea = 3;
    s.emp(1).troopsEmbarked = 2;
    s.emp(1).ships = 9;
    cursor(2, 2);
    drawMapScreen(game);
    EXPECT_EQ(text(7, 59, 78), "Location: 2  2      ");
    for (int row : {8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19})
        EXPECT_EQ(panel(row), "") << "row " << row;
    EXPECT_EQ(panel(12), "Terrain: sea");
    EXPECT_EQ(cellColour(machine.console, 12, 59), 1);
    EXPECT_EQ(panel(20), "Army: 3");
    EXPECT_EQ(panel(21), "Morale:");
    EXPECT_EQ(panel(22), "Just embarked: 2");
    EXPECT_EQ(panel(23), "Navy: 9");
    for (int row = 20; row <= 23; ++row) EXPECT_EQ(cellColour(machine.console, row, 59), 2) << "row " << row;

    // Back on land, the navy line is blanked again.
    cursor(5, 5);
    drawMapScreen(game);
    EXPECT_EQ(panel(23), "");
}

TEST_F(MapScreen, UnitSizeGreyAtOneColouredAbove) {
    struct Case {
        int index;
        const char* text;
        int colour;
    };
    const Case cases[] = {{1, " 1  ", 7}, {2, " 2  ", 2}, {7, " 100  ", 2}};
    for (const Case& c : cases) {
        s.unitSizeIndex = static_cast<std::int16_t>(c.index);
        drawMapScreen(game);
        const std::string shown = text(27, 20, 19 + static_cast<int>(std::string(c.text).size()));
        EXPECT_EQ(shown, c.text) << "index " << c.index;
        EXPECT_EQ(cellColour(machine.console, 27, 21), c.colour) << "index " << c.index;
        EXPECT_EQ(cellColour(machine.console, 27, 33), 7);  // the legend stays grey
    }
}

TEST_F(MapScreen, MapCursorRingEyeAndFlags) {
    cursor(7, 6);  // plains, with plains left and right
    drawMapScreen(game);
    const int x = 20 * 6;
    const int y = 20 * 7;
    // The cell's own frame and, one pixel further out, the cursor ring, drawn
    // over the neighbours' terrain.
    EXPECT_EQ(pixel(x + 130, y + 90), 0);
    EXPECT_EQ(pixel(x + 129, y + 90), 0);
    EXPECT_EQ(pixel(x + 151, y + 90), 0);
    EXPECT_EQ(pixel(x + 140, y + 79), 0);
    EXPECT_EQ(pixel(x + 140, y + 101), 0);
    EXPECT_EQ(pixel(x + 128, y + 90), 10);  // the neighbour's plains beyond the ring
    EXPECT_EQ(pixel(x + 152, y + 90), 10);
    // The same place beside a cell without the cursor is terrain.
    EXPECT_EQ(pixel(x + 151, y - 20 + 90), 10);

    // The eye: x + 135 .. x + 146, y + 84 .. y + 90.
    EXPECT_EQ(pixel(x + 135, y + 84), 10);  // transparent corner
    EXPECT_EQ(pixel(x + 139, y + 84), 0);   // outline
    EXPECT_EQ(pixel(x + 140, y + 85), 15);  // white
    EXPECT_EQ(pixel(x + 139, y + 87), 6);   // brown centre
    EXPECT_EQ(pixel(x + 135, y + 87), 0);
    EXPECT_EQ(pixel(x + 146, y + 87), 0);
    EXPECT_EQ(pixel(x + 140, y + 90), 0);
    EXPECT_EQ(pixel(x + 147, y + 87), 10);  // just right of the eye
    EXPECT_EQ(pixel(x + 140, y + 91), 10);  // just below it
    EXPECT_EQ(pixel(x + 140, y + 83), 10);  // just above it

    // Owner flags in the lower right corners: a black box and the colour.
    const int fx = 20 * 11;
    const int fy = 20 * 11;
    EXPECT_EQ(pixel(fx + 145, fy + 97), 0);
    EXPECT_EQ(pixel(fx + 147, fy + 95), 0);
    EXPECT_EQ(pixel(fx + 146, fy + 96), 4);
    EXPECT_EQ(pixel(fx + 149, fy + 99), 4);
    EXPECT_EQ(pixel(fx + 144, fy + 97), 10);
    EXPECT_EQ(pixel(20 * 5 + 147, 20 * 5 + 97), 2);  // empire 1 is green
    // The sea has no flag.
    EXPECT_EQ(pixel(20 * 1 + 147, 20 * 1 + 97), 1);

    // The map spans x 150..450, y 100..400; the message frame is grey.
    EXPECT_EQ(pixel(150, 100), 0);
    EXPECT_EQ(pixel(450, 400), 0);
    EXPECT_EQ(pixel(455, 390), 7);
    EXPECT_EQ(pixel(639, 390), 7);
    EXPECT_EQ(pixel(500, 380), 7);
    EXPECT_EQ(pixel(500, 404), 7);
}

// The map is put row by row; drawn cell by cell, frame, terrain, flag box
// and flag, it must look exactly the same: every pixel of the map's square
// and a border around it, over a patterned surface.
void drawMapCellByCell(Game& g) {
    Console& con = g.console;
    const GameState& s = g.state;
    for (int row = 1; row <= kMapSize; ++row) {
        for (int column = 1; column <= kMapSize; ++column) {
            const Territory& cell = s.cell(row, column);
            const int x = 20 * column;
            const int y = 20 * row;
            con.drawLine(x + 130, y + 80, x + 150, y + 100, 0, Shape::Box);
            const int terrain = toInt16(double(s.terrain[static_cast<std::size_t>(cell.terrain)].colour));
            con.drawLine(x + 131, y + 81, x + 149, y + 99, terrain, Shape::FilledBox);
            if (cell.owner != 0) {
                con.drawLine(x + 145, y + 95, x + 150, y + 100, 0, Shape::Box);
                const int flag = s.empireColour[static_cast<std::size_t>(cell.owner)];
                con.drawLine(x + 146, y + 96, x + 150, y + 100, flag, Shape::FilledBox);
            }
        }
    }
}

TEST(MapDrawing, RowByRowLooksLikeCellByCell) {
    struct Case {
        const char* name;
        void (*setUp)(GameState&);
    };
    const Case cases[] = {
        {"all sea, no owners", [](GameState&) {}},
        {"every cell owned, the edges too",
         [](GameState& s) {
             for (int r = 1; r <= kMapSize; ++r)
                 for (int c = 1; c <= kMapSize; ++c) own(s, r, c, 1 + (r * 3 + c) % 3, 1 + (r + c) % 2);
         }},
        {"the corners and a few cells",
         [](GameState& s) {
             own(s, 1, 1, 1);
             own(s, 1, kMapSize, 2, fixture::kHills);
             own(s, kMapSize, 1, 3);
             own(s, kMapSize, kMapSize, 1, fixture::kHills);
             own(s, 8, 8, 2);
             own(s, kMapSize, 7, 3);
             own(s, 7, kMapSize, 3);
         }},
        {"colours past 15 and below 0, a rounded terrain colour",
         [](GameState& s) {
             s.terrain[fixture::kHills].colour = 21.5f;
             s.terrain[0].colour = -3;
             s.empireColour[2] = 17;
             s.empireColour[3] = -2;
             ownBlock(s, 10, 10, kMapSize, kMapSize, 2, fixture::kHills);
             ownBlock(s, 2, 2, 4, 4, 3);
         }},
    };
    for (const Case& t : cases) {
        testsupport::TestMachine rows, cells;
        for (testsupport::TestMachine* m : {&rows, &cells})
            for (int y = 90; y <= 410; ++y)
                for (int x = 140; x <= 460; ++x) m->console.plot(x, y, (x * 5 + y * 3) % 16);
        Game byRows{rows.console};
        byRows.state = fixture::makeState(3);
        t.setUp(byRows.state);
        Game byCells{cells.console};
        byCells.state = byRows.state;
        drawMap(byRows);
        drawMapCellByCell(byCells);
        for (int y = 90; y <= 410; ++y)
            for (int x = 140; x <= 460; ++x)
                ASSERT_EQ(rows.console.pixel(x, y), cells.console.pixel(x, y)) << t.name << " at " << x << "," << y;
    }
}

}  // namespace
