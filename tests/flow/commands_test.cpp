// The player's commands, played from key scripts on the headless backend.
#include "flow/flow.h"
#include "platform/headless/keyfile.h"
#include "support/runner.h"
#include "support/screen.h"
#include "support/state_builder.h"

#include <gtest/gtest.h>

#include <string>

using fixture::own;
using fixture::ownBlock;

namespace {

const std::string kBlank20(20, ' ');

// Empire 1 holds rows 5..7, columns 5..7 (plains: resources 2); empire 2
// the cells right of it, column 8; the rest is sea. The cursor starts on
// [6][6] with unit size 1.
struct Commands : ::testing::Test {
    testsupport::TestMachine machine;
    Game game{machine.console};
    GameState& s = game.state;

    // The message line as the last command left it, taken just before the
    // next key (the final "E" blanks the message again).
    std::string message;

    Commands() {
        machine.platform.onBeforeKey([this](std::size_t) { message = s.message; });
        s = fixture::makeState(2);
        ownBlock(s, 5, 5, 7, 7, 1);
        ownBlock(s, 5, 8, 7, 8, 2);
        s.infoLevel[1] = 2;
        cursor(6, 6);
    }
    void cursor(int row, int column) {
        s.cursorRow = static_cast<std::int16_t>(row);
        s.cursorColumn = static_cast<std::int16_t>(column);
    }
    void unitSize(int index) { s.unitSizeIndex = static_cast<std::int16_t>(index); }
    // Plays the keys of the script, then "E".
    MapExit play(const std::string& script) {
        machine.platform.pushKeys(platform::parseKeyScript(script));
        machine.platform.pushKey("E");
        return runMapScreen(game);
    }
    std::string panel(int row) const {
        std::string line = testsupport::screenText(machine.console, row, 59, 80);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    Territory& at(int row, int column) { return s.cell(row, column); }
    Empire& me() { return s.emp(1); }
};

TEST_F(Commands, CursorKeysInKeypadLayout) {
    struct Case {
        int row, column;
        const char* key;
        int toRow, toColumn;
    };
    const Case cases[] = {
        {8, 8, "5", 8, 8},   {8, 8, "8", 7, 8},   {8, 8, "2", 9, 8},    {8, 8, "4", 8, 7},
        {8, 8, "6", 8, 9},   {8, 8, "1", 9, 7},   {8, 8, "3", 9, 9},    {8, 8, "7", 7, 7},
        {8, 8, "9", 7, 9},   {1, 15, "9", 1, 15}, {1, 8, "9", 1, 9},    {1, 8, "7", 1, 7},
        {15, 1, "1", 15, 1}, {15, 8, "1", 15, 7}, {8, 15, "3", 9, 15},  {8, 1, "4", 8, 1},
        {1, 1, "8", 1, 1},   {15, 15, "2", 15, 15},
    };
    for (const Case& c : cases) {
        cursor(c.row, c.column);
        play(c.key);
        EXPECT_EQ(s.cursorRow, c.toRow) << c.key << " from " << c.row << "," << c.column;
        EXPECT_EQ(s.cursorColumn, c.toColumn) << c.key << " from " << c.row << "," << c.column;
    }
}

TEST_F(Commands, ArmyMovesByUnitSizeOntoLand) {
    unitSize(3);  // 5
    at(6, 6).army = 7;
    at(6, 7).army = 7;
    play("\\x00M");  // right, onto an own cell
    EXPECT_EQ(at(6, 6).army, 2);
    EXPECT_EQ(at(6, 7).incomingTroops, 5);
    play("\\x00M");  // 2 < 5: nothing
    EXPECT_EQ(at(6, 6).army, 2);
    EXPECT_EQ(at(6, 7).incomingTroops, 5);
    // The troops that arrived do not move on; the cell's own army does.
    play("6\n\\x00M");
    EXPECT_EQ(at(6, 7).army, 2);
    EXPECT_EQ(at(6, 7).incomingTroops, 5);
    EXPECT_EQ(at(6, 8).incomingTroops, 5);
    EXPECT_EQ(s.cursorColumn, 7);
    // What the player sees: the foreign cell shows its attackers.
    play("6");
    EXPECT_EQ(panel(22), "Attackers: 5");
    play("4");
    EXPECT_EQ(panel(22), "Reinforcement: 5");
}

TEST_F(Commands, ArmyOnlyFromOwnCellsAndNotOffTheMap) {
    at(6, 8).army = 9;  // empire 2's
    cursor(6, 8);
    play("\\x00K");
    EXPECT_EQ(at(6, 8).army, 9);
    EXPECT_EQ(at(6, 7).incomingTroops, 0);
    // An own cell on the top edge: up does nothing.
    own(s, 1, 4, 1).army = 3;
    cursor(1, 4);
    play("\\x00H");
    EXPECT_EQ(at(1, 4).army, 3);
    EXPECT_EQ(me().troopsEmbarked, 0);
}

TEST_F(Commands, EmbarkingNeedsFreeShips) {
    me().ships = 3;
    me().troopsAtSea = 2;
    at(5, 6).army = 5;
    cursor(5, 6);
    unitSize(2);
    play("\\x00H");  // up: the sea
    EXPECT_EQ(message, "Not enough ships.   ");
    EXPECT_EQ(at(5, 6).army, 5);
    EXPECT_EQ(me().troopsEmbarked, 0);
    unitSize(1);
    play("\\x00H");
    EXPECT_EQ(at(5, 6).army, 4);
    EXPECT_EQ(me().troopsEmbarked, 1);
    EXPECT_EQ(message, kBlank20);
    // Every ship carries troops now: none can be sold.
    play("8\nN");
    EXPECT_EQ(message, "Disembark first.    ");
    EXPECT_EQ(me().ships, 3);
}

TEST_F(Commands, LandingOnlyWithTroopsFromEarlierTurns) {
    me().ships = 20;
    me().troopsEmbarked = 10;
    cursor(4, 6);  // sea above the block
    play("\\x00P");
    EXPECT_EQ(at(5, 6).incomingTroops, 0);
    EXPECT_EQ(me().troopsEmbarked, 10);
    // Troops at sea land on any land next to any sea cell, foreign too.
    me().troopsAtSea = 4;
    unitSize(2);
    cursor(4, 8);
    play("\\x00P");
    EXPECT_EQ(at(5, 8).incomingTroops, 2);
    EXPECT_EQ(me().troopsAtSea, 2);
    // Not onto the sea.
    cursor(3, 8);
    play("\\x00P");
    EXPECT_EQ(me().troopsAtSea, 2);
}

// Where an arrow key may send troops: onto own and foreign land, onto the
// ships; never into land without owner, from a cell or from the sea (it does
// nothing there, as at the map's edge, and says nothing).
TEST_F(Commands, ArmiesEnterOwnForeignAndSeaButNeverFreeLand) {
    enum Kind { Move, Land };
    struct Case {
        const char* what;
        Kind kind;
        int row, column;
        const char* key;
        int toRow, toColumn;
        bool moves;
    };
    const Case cases[] = {
        {"own", Move, 6, 6, "\\x00M", 6, 7, true},
        {"foreign", Move, 6, 7, "\\x00M", 6, 8, true},
        {"sea", Move, 5, 6, "\\x00H", 4, 6, true},
        {"free", Move, 5, 5, "\\x00H", 4, 5, false},
        {"free", Move, 5, 5, "\\x00K", 5, 4, false},
        {"own", Land, 4, 6, "\\x00P", 5, 6, true},
        {"foreign", Land, 4, 8, "\\x00P", 5, 8, true},
        {"sea", Land, 4, 6, "\\x00M", 4, 7, false},
        {"free", Land, 4, 6, "\\x00K", 4, 5, false},
        {"free", Land, 3, 5, "\\x00P", 4, 5, false},
    };
    for (const Case& c : cases) {
        s = fixture::makeState(2);
        ownBlock(s, 5, 5, 7, 7, 1);
        ownBlock(s, 5, 8, 7, 8, 2);
        // Land without owner above and left of the block's corner.
        s.cell(4, 5).terrain = fixture::kPlains;
        s.cell(5, 4).terrain = fixture::kPlains;
        s.infoLevel[1] = 2;
        me().ships = 10;
        me().troopsAtSea = 3;
        at(c.row, c.column).army = 4;
        cursor(c.row, c.column);
        play(c.key);
        const std::string label = std::string(c.kind == Move ? "move into " : "landing into ") + c.what + " " +
                                  std::to_string(c.toRow) + "," + std::to_string(c.toColumn);
        const bool toSea = s.cell(c.toRow, c.toColumn).terrain == 0;
        const int sent = c.moves ? 1 : 0;
        if (c.kind == Move) {
            EXPECT_EQ(at(c.row, c.column).army, 4 - sent) << label;
            EXPECT_EQ(me().troopsAtSea, 3) << label;
        } else {
            EXPECT_EQ(me().troopsAtSea, 3 - sent) << label;
        }
        EXPECT_EQ(me().troopsEmbarked, toSea && c.kind == Move ? sent : 0) << label;
        EXPECT_EQ(at(c.toRow, c.toColumn).incomingTroops, toSea ? 0 : sent) << label;
        EXPECT_EQ(message, kBlank20) << label;
    }
}

TEST_F(Commands, BuildingCostsAndMessages) {
    struct Case {
        const char* key;
        std::int16_t Territory::*count;
        std::int32_t cost;
        const char* message;
    };
    const Case cases[] = {
        {"f", &Territory::forts, 700, "Cost: 700            "},
        {"c", &Territory::churches, 100, "Cost: 100            "},
        {"u", &Territory::universities, 500, "Cost: 500            "},
        {"m", &Territory::mills, 200, "Cost: 200            "},
    };
    for (const Case& c : cases) {
        me().gold = 300;  // commands never check the treasury
        play(c.key);
        EXPECT_EQ(at(6, 6).*c.count, 1) << c.key;
        EXPECT_EQ(me().gold, 300 - c.cost) << c.key;
        EXPECT_EQ(message, c.message) << c.key;
        EXPECT_EQ(testsupport::screenText(machine.console, 25, 59, 58 + int(message.size())), message);
    }
}

TEST_F(Commands, BuildingOnForeignCellOrSeaDoesNothing) {
    for (int column : {8, 9}) {  // empire 2's cell, the sea
        cursor(6, column);
        const GameState before = s;
        play("f\nc\nu\nm\na\nF\nC\nU\nM\nA");
        EXPECT_EQ(message, kBlank20) << column;
        EXPECT_EQ(me().gold, before.emp(1).gold);
        EXPECT_EQ(at(6, column).forts, 0);
        EXPECT_EQ(at(6, column).incomingTroops, 0);
    }
}

TEST_F(Commands, MillsUpToTheResources) {
    play("m\nm");
    EXPECT_EQ(at(6, 6).mills, 2);
    EXPECT_EQ(me().gold, 1000 - 400);
    play("m");
    EXPECT_EQ(message, "No more resources.  ");
    EXPECT_EQ(at(6, 6).mills, 2);
    EXPECT_EQ(me().gold, 600);
}

TEST_F(Commands, RaisingArmies) {
    unitSize(3);
    play("a");
    EXPECT_EQ(at(6, 6).incomingTroops, 5);
    EXPECT_EQ(me().gold, 1000 - 750);
    EXPECT_EQ(message, "Cost: 750     ");
    // The soldiers are counted before the new units: 9999 of 10000 may
    // still raise 100.
    at(5, 5).army = 9994;
    unitSize(7);
    play("a");
    EXPECT_EQ(at(6, 6).incomingTroops, 105);
    EXPECT_EQ(message, "Cost: 15000     ");
    play("a");
    EXPECT_EQ(message, "No more people!     ");
    EXPECT_EQ(at(6, 6).incomingTroops, 105);
}

TEST_F(Commands, ShipsBoughtAndSoldOnTheSea) {
    cursor(2, 2);
    unitSize(7);
    me().gold = 500;
    play("n");
    EXPECT_EQ(me().ships, 100);
    EXPECT_EQ(me().gold, 500 - 20000);
    EXPECT_EQ(message, "Cost: 20000     ");
    play("N");
    EXPECT_EQ(me().ships, 99);
    EXPECT_EQ(me().gold, 500 - 20000 + 180);
    EXPECT_EQ(message, "Income: 180          ");
    // Not on land.
    cursor(6, 6);
    play("n\nN");
    EXPECT_EQ(me().ships, 99);
    // Without ships, "N" on the sea does nothing.
    me().ships = 0;
    cursor(2, 2);
    play("N");
    EXPECT_EQ(message, kBlank20);
}

TEST_F(Commands, SellingOneItemPerKey) {
    struct Case {
        const char* key;
        std::int16_t Territory::*count;
        std::int32_t income;
    };
    const Case cases[] = {{"F", &Territory::forts, 70},
                          {"C", &Territory::churches, 10},
                          {"U", &Territory::universities, 250},
                          {"M", &Territory::mills, 180},
                          {"A", &Territory::army, 75}};
    unitSize(6);  // 50: still one unit per key
    for (const Case& c : cases) {
        at(6, 6).*c.count = 60;
        me().gold = 0;
        play(c.key);
        EXPECT_EQ(at(6, 6).*c.count, 59) << c.key;
        EXPECT_EQ(me().gold, c.income) << c.key;
        EXPECT_EQ(message, "Income:" + std::string(" ") + std::to_string(c.income) + "          ") << c.key;
        at(6, 6).*c.count = 0;
        play(c.key);
        EXPECT_EQ(me().gold, c.income) << c.key << " with nothing to sell";
        EXPECT_EQ(message, kBlank20) << c.key;
    }
}

TEST_F(Commands, UnitSizeStopsAtTheEnds) {
    play("+\n+\n+\n+\n+\n+\n+\n+");
    EXPECT_EQ(s.unitSizeIndex, 7);
    play("-\n-\n-\n-\n-\n-\n-\n-\n-");
    EXPECT_EQ(s.unitSizeIndex, 1);
    play("+\n+\n-");
    EXPECT_EQ(s.unitSizeIndex, 2);
}

TEST_F(Commands, ReminderKeysAndLeavingTheScreen) {
    play("e");
    EXPECT_EQ(message, "'E' instead of 'e'. ");
    play("q");
    EXPECT_EQ(message, "'Q' instead of 'q'. ");
    play("x");
    EXPECT_EQ(message, kBlank20);
    machine.platform.pushKeys({"q", "Q"});
    EXPECT_EQ(runMapScreen(game), MapExit::Quit);
    EXPECT_EQ(play(""), MapExit::EndTurn);
}

TEST_F(Commands, CountsNeverPass32767) {
    at(6, 6).forts = 32767;
    at(6, 6).incomingTroops = 32760;
    me().gold = 0;
    unitSize(4);  // 10
    at(6, 6).army = 10;
    play("f\na");
    EXPECT_EQ(at(6, 6).forts, 32767);
    EXPECT_EQ(at(6, 6).incomingTroops, 32760);
    EXPECT_EQ(me().gold, 0);
    // Moving onto a full cell is refused as well: the army stays.
    at(6, 7).army = 10;
    cursor(6, 7);
    play("\\x00K");
    EXPECT_EQ(at(6, 7).army, 10);
    EXPECT_EQ(at(6, 6).incomingTroops, 32760);
    // Ships: 32760 + 10 would pass the limit; + 5 just reaches it.
    me().ships = 32760;
    cursor(2, 2);
    play("n");
    EXPECT_EQ(me().ships, 32760);
    EXPECT_EQ(me().gold, 0);
    unitSize(3);
    play("n");
    EXPECT_EQ(me().ships, 32765);
    EXPECT_EQ(me().gold, -1000);
}

TEST_F(Commands, SaveFromTheMapScreen) {
    testsupport::ScratchDirectory dir;
    play("g");
    EXPECT_TRUE(dir.exists("save1.scn"));
    EXPECT_EQ(message, "Saved as: save1.scn");
    EXPECT_EQ(s.saveCounter, 2);
}

}  // namespace

namespace {

TEST_F(Commands, InformationScreensReturnToARedrawnMap) {
    // Treasury: one point more tax; science: 100 gold on agriculture; then
    // any other key goes back to the map, which is drawn completely again.
    play("t\nT\nx\ns\n1\nx");
    EXPECT_FLOAT_EQ(me().taxRate, 0.11f);
    EXPECT_EQ(s.investment[agriculture], 100);
    EXPECT_EQ(me().gold, 900);
    EXPECT_EQ(panel(5), "Territory info");
    EXPECT_EQ(testsupport::screenText(machine.console, 5, 1, 7), "Empires");
    EXPECT_EQ(panel(7), "Location: 6  6");
}

}  // namespace
