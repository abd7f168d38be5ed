// The command loop of a human turn: one key, one command, then the whole map
// screen again. Commands act at once and never check the treasury; they say
// on the message line what they cost or earned, or why they did nothing.
#include "flow/flow.h"

#include "console/numbers.h"
#include "resolution/economy.h"
#include "screens/screens.h"
#include "state/scenario.h"

#include <string>

namespace {

const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);

constexpr double kCountLimit = 32767;

// A stored 16-bit count may not be raised past its limit: such a command is
// refused and changes nothing.
bool fits(double count, double added) { return count + added <= kCountLimit; }

void pay(Empire& e, double amount) { e.gold = toInt32(double(e.gold) - amount); }
void earn(Empire& e, double amount) { e.gold = toInt32(double(e.gold) + amount); }

std::string costMessage(double price, const char* blanks) { return "Cost:" + formatNumber(toSingle(price)) + blanks; }
std::string incomeMessage(float resale) { return "Income:" + formatNumber(resale) + "          "; }

void moveCursor(GameState& s, int v) {
    if (v < 4 && s.cursorRow < kMapSize) ++s.cursorRow;
    if ((v == 1 || v == 4 || v == 7) && s.cursorColumn > 1) --s.cursorColumn;
    if ((v == 3 || v == 6 || v == 9) && s.cursorColumn < kMapSize) ++s.cursorColumn;
    if (v > 6 && s.cursorRow > 1) --s.cursorRow;
}

void moveArmy(GameState& s, int dRow, int dColumn) {
    const int r = s.cursorRow;
    const int c = s.cursorColumn;
    const int tr = r + dRow;
    const int tc = c + dColumn;
    if (!onMap(tr, tc)) return;
    const int cur = s.currentEmpire;
    const int u = s.unitSizeSteps[static_cast<std::size_t>(s.unitSizeIndex)];
    Empire& e = s.emp(cur);
    Territory& from = s.cell(r, c);
    Territory& to = s.cell(tr, tc);
    // Land without owner is closed to armies, as the map's edge is: the land
    // sweep never settles such cells, so troops sent there would be lost for
    // ever and still counted among the mover's soldiers.
    if (to.terrain != 0 && to.owner == 0) return;

    if (from.owner == cur && from.army >= u) {
        if (to.terrain != 0) {
            // Onto any land: reinforcement of an own cell, an attack on any
            // other, whatever the relation with its owner.
            if (!fits(to.incomingTroops, u)) return;
            to.incomingTroops = static_cast<std::int16_t>(to.incomingTroops + u);
            from.army = static_cast<std::int16_t>(from.army - u);
        } else if (double(e.troopsEmbarked) + e.troopsAtSea + u > e.ships) {
            s.message = "Not enough ships.   ";
        } else {
            // Ships never exceed 32767, so neither do the troops aboard.
            e.troopsEmbarked = static_cast<std::int16_t>(e.troopsEmbarked + u);
            from.army = static_cast<std::int16_t>(from.army - u);
        }
    } else if (from.terrain == 0 && to.terrain != 0 && e.troopsAtSea >= u) {
        // Landing: the fleet has no position, troops at sea land from any
        // sea cell. Troops embarked this turn cannot land before it ends.
        if (!fits(to.incomingTroops, u)) return;
        e.troopsAtSea = static_cast<std::int16_t>(e.troopsAtSea - u);
        to.incomingTroops = static_cast<std::int16_t>(to.incomingTroops + u);
    }
}

// f, c, u, m: one more building on an own cell.
void build(GameState& s, std::int16_t& count, float price) {
    if (!fits(count, 1)) return;
    ++count;
    pay(s.emp(s.currentEmpire), price);
    s.message = costMessage(price, "            ");
}

// F, C, U, M: sell or destroy one building of an own cell.
void sell(GameState& s, std::int16_t& count, float resale) {
    if (count <= 0) return;
    --count;
    earn(s.emp(s.currentEmpire), resale);
    s.message = incomeMessage(resale);
}

void runCommand(Game& g, const std::string& k) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    Empire& e = s.emp(cur);
    Territory& cell = s.cell(s.cursorRow, s.cursorColumn);
    const bool own = cell.owner == cur;
    const PriceTable& p = s.price;
    const int u = s.unitSizeSteps[static_cast<std::size_t>(s.unitSizeIndex)];

    if (k.size() == 1 && k[0] >= '1' && k[0] <= '9') {
        moveCursor(s, k[0] - '0');
    } else if (k == kUp) {
        moveArmy(s, -1, 0);
    } else if (k == kDown) {
        moveArmy(s, 1, 0);
    } else if (k == kLeft) {
        moveArmy(s, 0, -1);
    } else if (k == kRight) {
        moveArmy(s, 0, 1);
    } else if (k == "f") {
        if (own) build(s, cell.forts, p.fortPrice);
    } else if (k == "c") {
        if (own) build(s, cell.churches, p.churchPrice);
    } else if (k == "u") {
        if (own) build(s, cell.universities, p.universityPrice);
    } else if (k == "m") {
        if (!own) return;
        if (cell.mills < s.terrain[static_cast<std::size_t>(cell.terrain)].resources)
            build(s, cell.mills, p.millPrice);
        else
            s.message = "No more resources.  ";
    } else if (k == "a") {
        if (!own) return;
        recountAggregates(s);
        // The soldiers before the new units: these may take them above the
        // population.
        if (e.soldiers < e.population) {
            if (!fits(cell.incomingTroops, u)) return;
            cell.incomingTroops = static_cast<std::int16_t>(cell.incomingTroops + u);
            pay(e, double(u) * p.armyPrice);
            s.message = costMessage(double(u) * p.armyPrice, "     ");
        } else {
            s.message = "No more people!     ";
        }
    } else if (k == "n") {
        if (cell.owner != 0 || !fits(e.ships, u)) return;
        e.ships = static_cast<std::int16_t>(e.ships + u);
        pay(e, double(u) * p.shipPrice);
        s.message = costMessage(double(u) * p.shipPrice, "     ");
    } else if (k == "F") {
        if (own) sell(s, cell.forts, p.fortResale);
    } else if (k == "C") {
        if (own) sell(s, cell.churches, p.churchResale);
    } else if (k == "U") {
        if (own) sell(s, cell.universities, p.universityResale);
    } else if (k == "M") {
        if (own) sell(s, cell.mills, p.millResale);
    } else if (k == "A") {
        // One unit per key, whatever the unit size.
        if (own) sell(s, cell.army, p.armyResale);
    } else if (k == "N") {
        if (cell.owner != 0 || e.ships <= 0) return;
        if (double(e.troopsEmbarked) + e.troopsAtSea < e.ships) {
            --e.ships;
            earn(e, p.shipResale);
            s.message = incomeMessage(p.shipResale);
        } else {
            s.message = "Disembark first.    ";
        }
    } else if (k == "+") {
        if (s.unitSizeIndex < 7) ++s.unitSizeIndex;
    } else if (k == "-") {
        if (s.unitSizeIndex > 1) --s.unitSizeIndex;
    } else if (k == "i") {
        showStatisticsScreen(g);
    } else if (k == "s") {
        showScienceScreen(g);
    } else if (k == "t") {
        showTreasuryScreen(g);
    } else if (k == "d") {
        showDiplomacyScreen(g);
    } else if (k == "h") {
        showHelp(g);
    } else if (k == "g") {
        saveGame(s);
    } else if (k == "e") {
        s.message = "'E' instead of 'e'. ";
    } else if (k == "q") {
        s.message = "'Q' instead of 'q'. ";
    }
}

}  // namespace

MapExit runMapScreen(Game& g) {
    std::string clicked;  // cursor keys a click stands for, not yet carried out
    for (;;) {
        drawMapScreen(g);
        std::string k;
        while (k.empty()) {
            if (clicked.empty()) {
                const Console::Input in = g.console.awaitInput();
                if (!in.click) {
                    k = in.key;
                    continue;
                }
                clicked = cursorKeysForClick(g.state, in.x, in.y);
                if (clicked.empty()) continue;
            }
            k = clicked.substr(0, 1);
            clicked.erase(0, 1);
        }
        g.state.message = "                    ";
        if (k == "E") return MapExit::EndTurn;
        if (k == "Q") return MapExit::Quit;
        runCommand(g, k);
    }
}
