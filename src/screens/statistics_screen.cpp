// The statistics screen: a read-only comparison of the empires. Land and trust
// are public; everything else only of empires the current player knows.
#include "resolution/economy.h"
#include "screens/info_screens.h"
#include "screens/screen_keys.h"
#include "screens/screens.h"

#include <cstdint>

namespace {

// One row of the table: a count, a fraction shown as a percentage, or nothing.
struct Figure {
    // A default-made Figure has kind None, so a bare {} in the table below stands for a blank row.
    enum Kind { None, Count, Percent } kind = None;
    std::int32_t count = 0;
    float fraction = 0;
    bool isPublic = false;
};

// These two helpers fill only the value that belongs to their kind and leave the other at zero.
// Figures are private unless the caller says otherwise, so a new row stays hidden for unknown
// empires by default.
Figure count(std::int32_t v, bool isPublic = false) { return {Figure::Count, v, 0, isPublic}; }
Figure share(float v, bool isPublic = false) { return {Figure::Percent, 0, v, isPublic}; }

}  // namespace

void drawStatisticsScreen(Game& game) {
    Console& con = game.console;
    GameState& st = game.state;

    con.clearScreen();
    // These calls take the game state itself and must come before the figures are copied from it
    // further down. Their order is the same as on the treasury screen.
    recountAggregates(st);
    assignProfessions(st);
    computeMorale(st);
    drawScreenHeader(game);

    static constexpr const char* labels[] = {"Land",   "Sea",     "Popul.", "Money",   "",        "Tax",
                                             "Morale", "Trust",   "",       "Forts",   "Church",  "Univer.",
                                             "Mills",  "Ships",   "",       "Peasant", "Fisher",  "Worker",
                                             "Merchant", "Soldier", "Embarked", "Unempl."};
    con.locate(7, 1);
    for (const char* label : labels) {
        // Compared through string_view because == on two char pointers would compare addresses,
        // not text.
        const bool embarked = std::string_view(label) == "Embarked";
        if (embarked) con.setColour(8);
        con.printText(label, End::NextLine);
        if (embarked) con.setColour(7);
    }

    for (int e = 1; e <= st.empireCount; ++e) {
        const Empire& em = st.emp(e);
        const int column = screens::empireColumn(e);
        // The entries pair with the labels by position only: both lists have 22, and entry i,
        // counted from 0, lands on row 7 + i. Tax is entry 5 in both, so it shows on row 12.
        // Insert or move a row in both lists together.
        const Figure figures[] = {
            count(em.landCount, true),
            share(em.navalShare),
            count(em.population),
            count(em.gold),
            {},
            share(em.taxRate),
            share(em.morale),
            share(em.trust, true),
            {},
            count(em.fortCount),
            count(em.churchCount),
            count(em.universityCount),
            count(em.millCount),
            count(em.ships),
            {},
            count(em.peasants),
            count(em.fishers),
            count(em.workers),
            count(em.merchants),
            count(em.soldiers),
            // troops at sea from earlier turns and those embarked this turn
            count(std::int32_t(em.troopsAtSea) + std::int32_t(em.troopsEmbarked)),
            count(em.unemployed),
        };
        const bool known = st.infoLevel[static_cast<std::size_t>(e)] > 0;
        con.setColour(st.empireColour[static_cast<std::size_t>(e)]);
        con.locate(5, column);
        // The name is printed for unknown empires too, since their land and trust still appear
        // below it.
        con.printText(em.name, End::NextLine);
        int row = 7;
        for (const Figure& f : figures) {
            if (f.kind != Figure::None && (known || f.isPublic)) {
                con.locate(row, column);
                if (f.kind == Figure::Count) {
                    con.printNumber(f.count, End::NextLine);
                } else {
                    // A share of 0.125 gives 12.5 + 0.5 = 13, shown as 13%. The cursor stays on
                    // the line so that the sign follows the number.
                    con.printNumber(screens::percent(f.fraction), End::Stay);
                    con.printText("%", End::NextLine);
                }
            }
            // The row advances for blank and hidden figures as well; otherwise later figures would
            // slide up beside the wrong labels.
            ++row;
        }
    }
    con.setColour(7);
}

// Nothing can be changed here, so the screen is drawn once and whatever key arrives closes it,
// unlike the science and treasury loops.
void showStatisticsScreen(Game& game) {
    drawStatisticsScreen(game);
    game.console.waitKey();
    game.console.clearScreen();
}
