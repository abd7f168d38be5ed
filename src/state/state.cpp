// The constants of the game and the reset of a new game.
#include "state/state.h"

void initConstants(GameState& s) {
    s.empireColour = {0, 2, 4, 1, 14, 8, 15, 11, 13, 12};
    s.scienceFieldName = {"", "agriculture", "industry", "trade", "sailing", "military", "medicine"};
    s.unitSizeSteps = {0, 1, 2, 5, 10, 20, 50, 100};
    // Only the sea entry is set here; loadTerrain() fills 1..9 and starts from a copy of the
    // table, so this entry survives it.
    s.terrain[0].name = "sea";
    s.terrain[0].food = 0;
    s.terrain[0].resources = 0;
    s.terrain[0].defenceBonus = 0;
    s.terrain[0].colour = 1;
    s.cursorColumn = 8;
    s.cursorRow = 8;
    PriceTable& p = s.price;
    p.fortPrice = 700, p.fortUpkeep = 30, p.fortResale = 70;
    p.churchPrice = 100, p.churchUpkeep = 3, p.churchResale = 10;
    p.universityPrice = 500, p.universityUpkeep = 25, p.universityResale = 250;
    // The mill is the one entry with a negative upkeep, so code using these prices must keep the
    // sign.
    p.millPrice = 200, p.millUpkeep = -20, p.millResale = 180;
    p.shipPrice = 200, p.shipUpkeep = 20, p.shipResale = 180;
    p.armyPrice = 150, p.armyUpkeep = 30, p.armyResale = 75;
    s.message = "Welcome, Majesty.";
}

void initNewGame(GameState& s) {
    s.saveCounter = 1;
    s.unitSizeIndex = 1;
}

// The numbers are the layer order of the scenario file: renumbering a case would make existing
// saves load into the wrong fields.
std::int16_t& mapLayer(Territory& t, int layer) {
    switch (layer) {
        case 1: return t.owner;
        case 2: return t.originalOwner;
        case 3: return t.terrain;
        case 4: return t.forts;
        case 5: return t.churches;
        case 6: return t.universities;
        case 7: return t.mills;
        case 8: return t.army;
        default: return t.incomingTroops;
    }
}

// The cast picks the other overload; without it this one would call itself endlessly. Nothing is
// written, and the value is returned as a copy.
std::int16_t mapLayer(const Territory& t, int layer) { return mapLayer(const_cast<Territory&>(t), layer); }
