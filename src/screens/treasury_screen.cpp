// The treasury screen: every known empire's gold flows of one turn, and the
// current empire's tax rate, which the player sets here a point at a time.
#include "console/numbers.h"
#include "resolution/economy.h"
#include "screens/info_screens.h"
#include "screens/screen_keys.h"
#include "screens/screens.h"

void drawTreasuryScreen(Game& game) {
    Console& con = game.console;
    GameState& st = game.state;
    const int cur = st.currentEmpire;

    con.clearScreen();
    // Recomputed before drawing, so the morale and the flows follow the tax
    // rate just set.
    recountAggregates(st);
    assignProfessions(st);
    computeMorale(st);
    drawScreenHeader(game);

    con.locate(5, 1);
    for (const char* label :
         {"FLOW OF", "COINS:", "", "Peasants", "Fishers", "Workers", "Merchant", "Mills...", "",
          "Interest", "", "Forts", "Churches", "Univers.", "Navy", "Army", "", "Total", "", "",
          "TREASURY", "", ""})
        con.printText(label, End::NextLine);

    con.locate(28, 1);
    con.setColour(st.empireColour[static_cast<std::size_t>(cur)]);
    con.printText("Tax rate:", End::Stay);
    con.printNumber(screens::percent(st.emp(cur).taxRate), End::Stay);
    con.printText("%      Morale:", End::Stay);
    con.printNumber(screens::percent(st.emp(cur).morale), End::Stay);
    con.printText("%      ", End::Stay);
    con.setColour(7);
    con.printText("t = reduce tax      T = raise tax", End::NextLine);

    for (int d = 1; d <= st.empireCount; ++d) {
        const TreasuryFlow& flow = computeTreasuryFlow(st, d);
        const int column = screens::empireColumn(d);
        con.setColour(st.empireColour[static_cast<std::size_t>(d)]);
        con.locate(5, column);
        con.printText(st.emp(d).name, End::NextLine);
        if (st.infoLevel[static_cast<std::size_t>(d)] <= 0) continue;
        const std::pair<int, std::int32_t> rows[] = {
            {8, flow.peasants},  {9, flow.fishers},       {10, flow.workers}, {11, flow.merchants},
            {12, flow.mills},    {14, flow.interest},     {16, flow.forts},   {17, flow.churches},
            {18, flow.universities}, {19, flow.navy},     {20, flow.army},    {22, flow.total},
            {25, st.emp(d).gold}};
        for (const auto& [row, value] : rows) {
            con.locate(row, column);
            con.printNumber(value, End::NextLine);
        }
    }
    con.setColour(7);
}

void showTreasuryScreen(Game& game) {
    for (;;) {
        drawTreasuryScreen(game);
        const std::string key = screens::awaitKey(game.console);
        Empire& me = game.state.emp(game.state.currentEmpire);
        // One point per press, each step rounded to a single as the rate is
        // stored: after many presses the fraction may be a hair off a whole
        // percent, which the rounded display hides.
        if (key == "t") {
            me.taxRate = toSingle(double(me.taxRate) - double(0.01f));
            if (me.taxRate < 0) me.taxRate = 0;
        } else if (key == "T") {
            me.taxRate = toSingle(double(me.taxRate) + double(0.01f));
            if (me.taxRate > 1) me.taxRate = 1;
        } else {
            game.console.clearScreen();
            return;
        }
    }
}
