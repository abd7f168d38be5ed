// The diplomacy screen: the relation table, the current empire's attitudes and
// what it knows of each empire, and spying to learn more.
#include "console/numbers.h"
#include "resolution/economy.h"
#include "screens/info_screens.h"
#include "screens/screen_keys.h"
#include "screens/screens.h"

#include <cmath>

namespace {

// Relation levels run from 1 (war) up to 5 (ally). computeSpyCosts does arithmetic on the same
// numbers, so their order matters as well as their words. Any other level gives an empty string,
// which leaves that table cell blank.
const char* relationWord(int level) {
    switch (level) {
        case 1: return "war";
        case 2: return "neutr.";
        case 3: return "trade";
        case 4: return "friend";
        case 5: return "ally";
        default: return "";
    }
}

// The three values are the ones showDiplomacyScreen stores for the keys "-", "0" and "+".
const char* attitudeSign(int attitude) {
    switch (attitude) {
        case -1: return "-";
        case 0: return "0";
        case 1: return "+";
        default: return "";
    }
}

// Levels 0 to 2 also decide what spying still costs: each step up costs half the price, and at 2
// nothing is left to buy.
const char* infoWord(int level) {
    switch (level) {
        case 0: return "none";
        case 1: return "general";
        case 2: return "full";
        default: return "";
    }
}

// Half the spying price, as shown and as charged. Prices are multiples of 10,
// so this is exact, except for a price held at the 16-bit limit (32767),
// where the player pays the 16383 he was shown.
std::int32_t halfPrice(std::int16_t price) { return static_cast<std::int32_t>(std::floor(price / 2.0)); }

}  // namespace

// Redraws the whole screen from the state for every accepted key, so nothing on it has to be
// updated in place. `target` affects only the prompt lines at the bottom and must lie in
// 1..empireCount, since it indexes the price and info tables directly.
void drawDiplomacyScreen(Game& game, int target) {
    Console& con = game.console;
    GameState& st = game.state;
    const int n = st.empireCount;
    const int cur = st.currentEmpire;
    auto colour = [&](int e) { return st.empireColour[static_cast<std::size_t>(e)]; };

    con.clearScreen();
    drawScreenHeader(game);
    recountAggregates(st);
    // Prices come from landCount, so they are worked out after the recount. The stored result is
    // both shown below and charged by showDiplomacyScreen, which keeps the two equal.
    computeSpyCosts(game);

    con.locate(5, 1);
    con.setColour(7);
    con.printText("Diplomatic relations", End::NextLine);
    con.printText("--------------------", End::NextLine);

    // Empire m's name lands on row 9 + m, the row the table loop below uses for its relations.
    con.locate(10, 1);
    for (int m = 1; m <= n; ++m) {
        con.setColour(colour(m));
        con.printText(st.emp(m).name, End::NextLine);
    }
    // The labels stand beside their values on rows 21 and 24, where they fall
    // after nine names, whatever the number of empires.
    con.setColour(colour(cur));
    con.locate(10 + kMaxEmpires, 1);
    for (const char* label : {"", "Your", "attitude", "", "Your", "Info"})
        con.printText(label, End::NextLine);

    for (int h = 1; h <= n; ++h) {
        const int column = screens::empireColumn(h);
        con.setColour(colour(h));
        con.locate(7, column);
        con.printText("(", End::Stay);
        con.printNumber(static_cast<std::int16_t>(h), End::Stay);
        con.printText(")", End::NextLine);
        con.locate(8, column);
        con.printText(st.emp(h).name, End::NextLine);
        // Column h, row m shows relation[h][m], the relation as held by h; the price of spying
        // reads the current empire's own column.
        for (int m = 1; m <= n; ++m) {
            con.locate(9 + m, column);
            con.printText(relationWord(st.relation[static_cast<std::size_t>(h)][static_cast<std::size_t>(m)]),
                          End::NextLine);
        }
        con.locate(21, column + 2);
        con.printText(attitudeSign(st.attitude[static_cast<std::size_t>(cur)][static_cast<std::size_t>(h)]),
                      End::NextLine);
        con.locate(24, column);
        con.printText(infoWord(st.infoLevel[static_cast<std::size_t>(h)]), End::NextLine);
    }

    const std::int16_t price = st.spyCost[static_cast<std::size_t>(target)];
    const int level = st.infoLevel[static_cast<std::size_t>(target)];
    con.setColour(7);
    con.locate(26, 1);
    con.printText("1-9 = choose target country (currently: ", End::Stay);
    con.setColour(colour(target));
    con.printText(st.emp(target).name, End::Stay);
    con.setColour(7);
    con.printText(")", End::NextLine);
    con.printText("Change attitude:   + = positive,   - = negative,   0 = neutral", End::NextLine);
    con.printText("Spying:  g = general info ", End::Stay);
    // At level 0, general info costs half and full info the whole price; from level 1, full info
    // costs the other half. At a price of 2700, "g" then "f" takes 1350 twice, the same as "f" at
    // once.
    if (level == 0) {
        con.printText("(", End::Stay);
        con.printNumber(halfPrice(price), End::Stay);
        con.printText(" gold)", End::Stay);
    } else {
        con.printText("(you already have)", End::Stay);
    }
    con.printText("   f = full info ", End::Stay);
    if (level == 0) {
        con.printText("(", End::Stay);
        con.printNumber(price, End::Stay);
        con.printText(" gold)", End::Stay);
    } else if (level == 1) {
        con.printText("(", End::Stay);
        con.printNumber(halfPrice(price), End::Stay);
        con.printText(" gold)", End::Stay);
    } else {
        con.printText("(you already have)", End::Stay);
    }
    con.printText("", End::NextLine);
}

// The price is the squared distance from alliance, times the cells owned, times 10. A neutral
// empire (level 2) with 30 cells costs 3 * 3 * 30 * 10 = 2700; an ally costs 0.
void computeSpyCosts(Game& game) {
    GameState& st = game.state;
    const int cur = st.currentEmpire;
    for (int e = 1; e <= st.empireCount; ++e) {
        const double distance = 5 - st.relation[static_cast<std::size_t>(cur)][static_cast<std::size_t>(e)];
        // An empire of 205 or more cells at war would pass the 16-bit price
        // field; the price is then held at 32767.
        st.spyCost[static_cast<std::size_t>(e)] =
            toInt16(std::floor(distance * distance * st.emp(e).landCount * 10));
    }
}

// The outer loop redraws, the inner one waits for a key. Accepted keys break out to a redraw, a
// digit without an empire waits again, and every other key closes the screen.
void showDiplomacyScreen(Game& game) {
    GameState& st = game.state;
    int target = 1;  // every opening starts at empire 1
    for (;;) {
        drawDiplomacyScreen(game, target);
        for (;;) {
            const std::string key = screens::awaitKey(game.console);
            const int cur = st.currentEmpire;
            // These references are taken afresh for each key, because a digit may have moved
            // `target` since the last one.
            auto& attitude = st.attitude[static_cast<std::size_t>(cur)][static_cast<std::size_t>(target)];
            auto& level = st.infoLevel[static_cast<std::size_t>(target)];
            Empire& me = st.emp(cur);
            const std::int16_t price = st.spyCost[static_cast<std::size_t>(target)];
            if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
                // A slot that is not in play is no target: the key is ignored.
                if (key[0] - '0' > st.empireCount) continue;
                target = key[0] - '0';
            } else if (key == "+") {
                attitude = 1;
            } else if (key == "0") {
                attitude = 0;
            } else if (key == "-") {
                attitude = -1;
            } else if (key == "g") {
                // With general or full info already held, the key charges nothing and must not
                // lower level 2 to 1.
                if (level == 0) {
                    me.gold = toInt32(double(me.gold) - halfPrice(price));
                    level = 1;
                }
            } else if (key == "f") {
                if (level == 0)
                    me.gold = toInt32(double(me.gold) - price);
                else if (level == 1)
                    me.gold = toInt32(double(me.gold) - halfPrice(price));
                // Set whatever the level was; at level 2 neither branch above charges anything.
                level = 2;
            } else {
                game.console.clearScreen();
                return;
            }
            break;
        }
    }
}
