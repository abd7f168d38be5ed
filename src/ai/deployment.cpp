// Army deployment: how many defenders every territory wants, the one-step
// moves of spare garrisons, the embarkation for overseas wars and the landing.
#include "ai/ai.h"
#include "ai/ai_detail.h"

#include "console/numbers.h"

#include <array>
#include <cmath>
#include <cstdint>

using aidetail::forNeighbours;
using aidetail::ix;
using aidetail::relation;

double defenceMultiplier(const GameState& s, int row, int col) {
    return double(aidetail::terrainOf(s, row, col).defenceBonus) + 1 +
           s.cell(row, col).forts * double(0.3f);
}

void buildNeedMap(Game& game, const AiProfile& p, AiTurn& t) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    const Empire& me = s.emp(cur);
    t.millsComplete = 1;
    float universityDraw = 0;
    float landingDraw = 0;
    t.universitySite = Site{};
    t.landingSite = Site{};
    t.aiNeed = {};
    t.own.count = 0;
    t.ownListed = true;
    // What each owner's land is to this empire, settled once per owner
    // rather than once per cell: its own, an enemy's at war, or neither;
    // and the weight of its armies next to the empire's land.
    enum class Land : std::uint8_t { neither, own, enemy };
    std::array<Land, kMaxEmpires + 1> landOf{};
    std::array<double, kMaxEmpires + 1> threat{};
    for (int o = 0; o <= kMaxEmpires; ++o) {
        landOf[ix(o)] = o == cur                               ? Land::own
                        : o != 0 && relation(s, o, cur) == war ? Land::enemy
                                                               : Land::neither;
        threat[ix(o)] = aidetail::threatWeight(p, relation(s, cur, o));
    }
    const double morale = me.morale;
    const double discontent = 1 - morale * morale;
    const double rebellionShare = double(me.foodCapacity) * 40 + double(0.04f);
    // The landing site's draws look only at sea: those of an enemy cell's
    // land neighbours are passed over together, just before the next draw
    // whose value counts.
    std::uint64_t passed = 0;
    auto draw = [&] {
        game.random.discard(passed);
        passed = 0;
        return game.randomUnit();
    };
    for (int r = 1; r <= kMapSize; ++r) {
        const Territory* row = &s.cell(r, 0);
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& cell = row[c];
            const Land land = landOf[ix(cell.owner)];
            if (land == Land::neither) continue;
            if (land == Land::own) {
                t.own.add(r, c);
                const TerrainType& ter = aidetail::terrainOf(s, r, c);
                if (cell.originalOwner == cur && ter.resources > cell.mills) t.millsComplete = 0;
                bool coastal = false;
                float need = 0;
                if (cell.originalOwner != cur) {
                    // Occupied land must be held against a rising of its people.
                    need = float(double(me.population) * double(ter.food) * discontent / rebellionShare);
                    if (need < ter.food) need = ter.food;
                    if (need < 1) need = 1;
                }
                need = float(need - cell.army * defenceMultiplier(s, r, c));
                const float d = draw();
                if (cell.originalOwner == cur && d > universityDraw) {
                    universityDraw = d;
                    t.universitySite = Site{static_cast<std::int16_t>(r), static_cast<std::int16_t>(c)};
                }
                forNeighbours(r, c, [&](int nr, int nc, int) {
                    const Territory& n = s.cell(nr, nc);
                    if (n.owner == 0) {
                        coastal = true;
                    } else if (n.owner != cur) {
                        need = float(need + n.army * threat[ix(n.owner)]);
                    }
                });
                if (coastal) need = float(double(need) + t.seaThreat);
                t.need(r, c) = need;
            } else {
                // An enemy's: a draw for every neighbour, sea or not: the chance of a coast
                // cell grows with its number of sea neighbours.
                forNeighbours(r, c, [&](int nr, int nc, int) {
                    if (s.cell(nr, nc).owner != 0) {
                        ++passed;
                        return;
                    }
                    const float d = draw();
                    if (d > landingDraw) {
                        landingDraw = d;
                        t.landingSite = Site{static_cast<std::int16_t>(r), static_cast<std::int16_t>(c)};
                    }
                });
            }
        }
    }
    game.random.discard(passed);
}

void moveArmies(GameState& s, AiTurn& t) {
    const int cur = s.currentEmpire;
    Empire& me = s.emp(cur);
    // (Kept apart from the turn's record while the cells are moved.)
    float neediestValue = 0;
    Site neediestSite;
    auto visit = [&](int r, int c) {
        // Most cells need nothing and have nothing to spare: with a need
        // of 0 (every cell the empire does not own) or without an army,
        // the surplus below is under 1 whatever the defence, and nothing
        // moves. A need of 0 is never the neediest (that one is above 0).
        if (t.need(r, c) == 0) return;
        Territory& cell = s.cell(r, c);
        if (cell.owner == cur && t.need(r, c) > neediestValue) {
            neediestValue = t.need(r, c);
            neediestSite = Site{static_cast<std::int16_t>(r), static_cast<std::int16_t>(c)};
        }
        if (cell.army < 1) return;
        const double m = defenceMultiplier(s, r, c);
        // A cell in need has nothing to spare: its surplus is below 0 (on
        // ground whose defence is not below nothing).
        if (t.need(r, c) > 0 && m >= 0) return;
        float bestNeighbourNeed = 1;
        int bestDirection = 0;
        bool coastal = false;
        float weakestStrength = 9999;
        float weakestArmy = 9999;
        int attackDirection = 0;
        int frontDirection = 0;
        float surplus = float(std::floor(-double(t.need(r, c)) / m) - 1);
        if (cell.army < surplus) surplus = cell.army;
        if (surplus >= 1) {
            forNeighbours(r, c, [&](int nr, int nc, int d) {
                const Territory& n = s.cell(nr, nc);
                if (t.need(nr, nc) > bestNeighbourNeed) {
                    bestNeighbourNeed = t.need(nr, nc);
                    bestDirection = d;
                }
                const float strength = float(n.army * defenceMultiplier(s, nr, nc));
                if (relation(s, cur, n.owner) == war && strength < weakestStrength) {
                    weakestStrength = strength;
                    weakestArmy = n.army;
                    attackDirection = d;
                }
                if (n.frontDistance < cell.frontDistance && n.owner == cur) frontDirection = d;
                if (n.owner == 0) coastal = true;
            });
        }
        auto moveTo = [&](int direction, float amount) {
            int nr, nc;
            aidetail::neighbourAt(r, c, direction, nr, nc);
            Territory& n = s.cell(nr, nc);
            n.incomingTroops = toInt16(double(n.incomingTroops) + amount);
            cell.army = toInt16(double(cell.army) - amount);
        };

        // First move: toward the neediest neighbour. With none, one unit of
        // the surplus is held back.
        float amount = bestNeighbourNeed > surplus ? surplus : float(std::floor(bestNeighbourNeed));
        surplus = float(surplus - amount);
        if (amount >= 1 && bestDirection != 0) moveTo(bestDirection, amount);

        // Second move: toward the front, or against the weakest enemy with
        // the rest plus the part of the garrison held against its army.
        amount = surplus;
        int direction = frontDirection;
        if (attackDirection != 0 && weakestStrength < surplus) {
            direction = attackDirection;
            amount = float(std::floor(double(weakestArmy) / m) + amount);
            // A profile with a war threat weight below 1 could ask for more
            // than the cell holds.
            if (amount > cell.army) amount = cell.army;
        }
        if (amount >= 1) {
            if (direction != 0) {
                moveTo(direction, amount);
            } else if (coastal) {
                // The free ships, one unit per ship. A fleet sold in a
                // revolution can leave more troops aboard than ships; then
                // none are free and nothing moves. Bringing them ashore
                // through a negative embarked count would let the landing
                // below put the same troops ashore a second time and leave
                // a negative count at sea.
                float k = float(me.ships - me.troopsAtSea - me.troopsEmbarked);
                if (k > amount) k = amount;
                if (k > 0) {
                    cell.army = toInt16(double(cell.army) - k);
                    me.troopsEmbarked = toInt16(double(me.troopsEmbarked) + k);
                }
            }
        }
    };
    // The need map leaves every cell but the empire's own at 0: its list of
    // them is all there is to visit. A need set by other means is looked for
    // everywhere.
    if (t.ownListed) {
        for (const CellList::At& at : t.own) visit(at.row, at.column);
    } else {
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) visit(r, c);
    }
    t.neediestValue = neediestValue;
    t.neediestSite = neediestSite;
}

void embarkAndLand(Game& game, AiTurn& t) {
    GameState& s = game.state;
    const int cur = s.currentEmpire;
    Empire& me = s.emp(cur);
    t.warNeighbours = 0;
    t.overseasEnemies = 0;
    for (int i = 1; i <= s.empireCount; ++i) {
        if (relation(s, cur, i) != war) continue;
        if (s.border[ix(cur)][ix(i)] > 0) ++t.warNeighbours;
        if (s.border[ix(i)][0] > 0 && s.border[ix(cur)][0] > 0) ++t.overseasEnemies;
    }

    // At war only overseas: put the coastal garrisons aboard, keeping five
    // units in each territory.
    const float r1 = game.randomUnit();
    if (t.allianceBlocValue / (double(t.enemyValue) + double(0.01f)) > r1 && t.warNeighbours == 0 &&
        t.overseasEnemies > 0) {
        const float r2 = game.randomUnit();
        if (double(me.navalShare) * s.livingEmpires > r2) {
            // Only the empire's own coastal cells can put anybody aboard.
            CellList scratch;
            for (const CellList::At& at : aidetail::ownCells(s, t, scratch)) {
                const int r = at.row;
                const int c = at.column;
                Territory& cell = s.cell(r, c);
                bool coastal = false;
                forNeighbours(r, c, [&](int nr, int nc, int) {
                    if (s.cell(nr, nc).owner == 0) coastal = true;
                });
                float k = 0;
                if (coastal) k = float(me.ships - me.troopsAtSea - me.troopsEmbarked);
                if (cell.army - 5 < k) k = float(cell.army - 5);
                if (k > 0) {
                    cell.army = toInt16(double(cell.army) - k);
                    me.troopsEmbarked = toInt16(double(me.troopsEmbarked) + k);
                }
            }
        }
    }

    // Landing: the whole force at sea goes ashore on one enemy coast,
    // wherever the ships are. Troops embarked this turn stay aboard.
    if (!t.landingSite.none() && me.troopsAtSea > 5 &&
        me.troopsAtSea > aidetail::quotient(me.soldiers, me.landCount) * 2) {
        Territory& site = s.cell(t.landingSite.row, t.landingSite.column);
        site.incomingTroops = toInt16(double(site.incomingTroops) + me.troopsAtSea);
        me.troopsAtSea = 0;
        if (s.humanPlayers > 0) {
            Console& con = game.console;
            con.setColour(s.empireColour[ix(cur)]);
            con.printText(me.name, End::Stay);
            con.setColour(7);
            con.printText(" disembarks on", End::Stay);
            con.printNumber(t.landingSite.column, End::Stay);
            con.printNumber(t.landingSite.row, End::NextLine);
            con.waitKey();
        }
    }
}
