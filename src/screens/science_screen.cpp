// The science screen: everybody's known science levels as figures and bars,
// and this turn's research spending of the current empire.
#include "console/numbers.h"
#include "screens/info_screens.h"
#include "screens/screen_keys.h"
#include "screens/screens.h"

#include <algorithm>
#include <cmath>

namespace {

// The spending that will count in field s this turn: INT(L³ × 1000).
std::int32_t maxSpending(const GameState& state, int s) {
    double level = state.emp(state.currentEmpire).science[static_cast<std::size_t>(s)];
    return toInt32(std::floor(level * level * level * 1000));
}

}  // namespace

void drawScienceScreen(Game& game) {
    Console& con = game.console;
    GameState& st = game.state;
    const int n = st.empireCount;

    con.clearScreen();
    drawScreenHeader(game);

    con.locate(7, 1);
    for (const char* label : {"Agricult", "Industry", "Trade", "Sailing", "Military", "Medicine"})
        con.printText(label, End::NextLine);

    for (int e = 1; e <= n; ++e) {
        const int column = screens::empireColumn(e);
        con.setColour(st.empireColour[static_cast<std::size_t>(e)]);
        con.locate(5, column);
        con.printText(st.emp(e).name, End::NextLine);
        if (st.infoLevel[static_cast<std::size_t>(e)] > 0) {
            for (int s = 1; s <= kScienceFields; ++s) {
                con.locate(s + 6, column);
                // Cut to three decimals, not rounded: 1.2345 reads 1.234.
                double level = st.emp(e).science[static_cast<std::size_t>(s)];
                con.printNumber(toSingle(std::floor(level * 1000) / 1000), End::Stay);
            }
        }
    }

    con.locate(14, 1);
    con.setColour(14);
    con.printText("Your money:", End::Stay);
    con.printNumber(st.emp(st.currentEmpire).gold, End::Stay);
    con.printText("       ", End::NextLine);  // erases the rest of a longer figure
    con.setColour(7);
    con.printText("", End::NextLine);

    for (int s = 1; s <= kScienceFields; ++s) {
        const std::int32_t most = maxSpending(st, s);
        const std::int32_t spent = st.investment[static_cast<std::size_t>(s)];
        con.setColour(spent < most ? 7 : 4);  // red once more would not count
        con.printText("Spent on ", End::Stay);
        con.printText(st.scienceFieldName[static_cast<std::size_t>(s)], End::Stay);
        con.printText(":", End::Stay);
        con.printNumber(spent, End::Stay);
        con.printText("    ", End::Stay);
        con.locate(s + 15, 30);
        con.printNumber(static_cast<std::int16_t>(s), End::Stay);
        con.printText("= spend 100;  ", End::Stay);
        con.printText(std::string(1, static_cast<char>(96 + s)), End::Stay);
        con.printText(" = spend 1000  (max:", End::Stay);
        con.printNumber(most, End::Stay);
        con.printText(")    ", End::NextLine);
    }

    con.locate(28, 1);
    con.setColour(7);
    con.printText("    Agriculture   Industry      Trade       Sailing     Military    Medicine",
                  End::NextLine);

    // Bars are scaled by the highest level of all empires, known or not, so a
    // hidden lead shortens every visible bar.
    float maxLevel = 0;
    for (int e = 1; e <= n; ++e)
        for (int s = 1; s <= kScienceFields; ++s)
            if (st.emp(e).science[static_cast<std::size_t>(s)] > maxLevel)
                maxLevel = st.emp(e).science[static_cast<std::size_t>(s)];
    if (!(maxLevel > 0)) return;  // nothing to scale by: no bars
    for (int e = 1; e <= n; ++e) {
        if (st.infoLevel[static_cast<std::size_t>(e)] <= 0) continue;
        for (int s = 1; s <= kScienceFields; ++s) {
            const int x = 100 * s + 5 * e - 50;
            double level = st.emp(e).science[static_cast<std::size_t>(s)];
            // A level below zero (only a hand-made scenario has one) points
            // down; keep the end on the screen so the line stays short.
            const int top = std::clamp<std::int32_t>(toInt32(430 - 90 * level / maxLevel), 0,
                                                     Console::kHeight - 1);
            con.drawLine(x, 430, x, top, st.empireColour[static_cast<std::size_t>(e)], Shape::Line);
        }
    }
}

void showScienceScreen(Game& game) {
    GameState& st = game.state;
    for (;;) {
        drawScienceScreen(game);
        const std::string key = screens::awaitKey(game.console);
        Empire& me = st.emp(st.currentEmpire);
        if (key.size() == 1 && key[0] >= '1' && key[0] <= '6') {
            auto& spent = st.investment[static_cast<std::size_t>(key[0] - '0')];
            spent = toInt32(double(spent) + 100);
            me.gold = toInt32(double(me.gold) - 100);
        } else if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'f') {
            auto& spent = st.investment[static_cast<std::size_t>(key[0] - 96)];
            spent = toInt32(double(spent) + 1000);
            me.gold = toInt32(double(me.gold) - 1000);
        } else {
            game.console.clearScreen();
            return;
        }
    }
}
