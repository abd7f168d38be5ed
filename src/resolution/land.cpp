// Land warfare: troops arriving home, attacks on foreign cells, risings in
// occupied land, and the fights that settle them.
#include "resolution/report.h"
#include "resolution/resolution.h"

#include <limits>

using namespace resolution_detail;

float countRebelSupport(const GameState& s, int r, int c) {
    const int original = s.cell(r, c).originalOwner;
    // Counted whole: a single holds 1 to 5 exactly.
    int support = 1;
    auto free = [&](int nr, int nc) {
        const Territory& n = s.cell(nr, nc);
        return n.originalOwner == original && n.owner == n.originalOwner;
    };
    if (r > 1 && free(r - 1, c)) ++support;
    if (r < kMapSize && free(r + 1, c)) ++support;
    if (c > 1 && free(r, c - 1)) ++support;
    if (c < kMapSize && free(r, c + 1)) ++support;
    if (double(original) == double(s.uprisingEmpire)) return toSingle(double(support) + double(s.uprisingStrength));
    return float(support);
}

namespace {

void printDefenceBonuses(Report& msg, const GameState& s, const Territory& cell) {
    msg.text("Defence bonuses:")
        .num(intSingle(double(s.terrain[std::size_t(cell.terrain)].defenceBonus) * 100 + double(0.5f)))
        .text("% for terrain,")
        .num(std::int32_t(cell.forts) * 30)
        .text("% for forts.")
        .line();
}

// The cell's share of its owner's people moves with it to its new owner. The
// food guard keeps a starved-out owner from dividing by nothing.
std::int32_t movedPopulationOf(GameState& s, int owner, float food) {
    Empire& o = s.emp(owner);
    if (o.foodCapacity < 1) o.foodCapacity = toInt32(double(food) * 2);
    return floor32(double(o.population) * double(food) / (double(o.foodCapacity) + double(0.001f)));
}

// A cell where something may happen: attacked, or occupied (so it may rise).
// Its troops have arrived already, and its first draws are drawn: the
// volunteers', and the rising's for occupied land under no attack.
void resolveCell(Game& g, int r, int c, float volunteerDraw, float risingDraw) {
    GameState& s = g.state;
    Territory& cell = s.cell(r, c);
    const int cur = s.currentEmpire;
    const int o = cell.owner;
    const int O = cell.originalOwner;
    const bool attacked = o != cur && cell.incomingTroops > 0;
    const int N = s.empireCount;
    const float food = s.terrain[std::size_t(cell.terrain)].food;
    const float bonus = s.terrain[std::size_t(cell.terrain)].defenceBonus;
    Report msg(g.console, s.humanPlayers > 0);
    float attackStrength = 0;
    float defenceStrength = 0;
    const double moraleO = s.emp(O).morale;
    const std::int32_t volunteers =
        floor32(double(s.emp(o).population) * double(food) * double(volunteerDraw) * (moraleO * moraleO) /
                (double(s.emp(o).foodCapacity) * 20 + double(0.02f)));
    if (attacked) {
        attackStrength = toSingle(double(attackStrength) + double(cell.incomingTroops) *
                                                               double(s.emp(cur).science[military]) *
                                                               (double(g.randomUnit()) / 5 + double(0.9f)));
        msg.line();
        msg.text("Location:").num(std::int16_t(c)).num(std::int16_t(r)).line();
        msg.colour(s.empireColour[cur]).text(s.emp(cur).name).colour(7).text(" starts an attack against ");
        msg.colour(s.empireColour[o]).text(s.emp(o).name).colour(7).text(" with").num(cell.incomingTroops);
        msg.text("soldiers.").line();
        const int rel = s.relation[cur][o];
        if (rel > 1) {
            if (s.attitude[cur][o] == -1 && rel == 2) {
                // cur declared war earlier in its turn; the diplomacy step
                // makes it war, so no trust is lost a second time.
                msg.text("...shortly after a declaration of war.").line();
            } else {
                msg.text("...WITHOUT A DECLARATION OF WAR!    (Diplomatic trust: ");
                const float penalty = toSingle(-2.0 * double(rel - 1) * double(rel - 1) - 5);
                Empire& ce = s.emp(cur);
                ce.trust = toSingle(double(ce.trust) + double(penalty) / 100 + double(0.05f));
                s.attitude[cur][o] = -1;
                s.relation[cur][o] = s.relation[o][cur] = 2;
                msg.num(intSingle(double(penalty) + double(0.5f))).text("%)").line();
            }
        }
        msg.text(s.emp(o).name).text(" defends the territory with").num(cell.army).text("soldiers.").line();
        printDefenceBonuses(msg, s, cell);
    }

    const double moraleo = s.emp(o).morale;
    const double discontent = 1 - moraleo * moraleo;
    // Only occupied land rises, and only then are its supporters counted.
    const float rebelSupport = o != O ? countRebelSupport(s, r, c) : 0.0f;
    if (o != O && double(attacked ? g.randomUnit() : risingDraw) < double(rebelSupport) / (double(N) * 5) &&
        std::floor(double(volunteers) * discontent) > 0 && attackStrength == 0 && !attacked) {
        attackStrength = toSingle(double(volunteers) * double(s.emp(O).science[military]) * discontent *
                                  (double(g.randomUnit()) / 5 + double(0.9f)) * double(rebelSupport));
        msg.line();
        msg.text("Location:").num(std::int16_t(c)).num(std::int16_t(r)).text("  ");
        msg.colour(s.empireColour[o]).text(s.emp(o).name).colour(7).text("  (Original owner: ");
        msg.colour(s.empireColour[O]).text(s.emp(O).name).colour(7).text(")").line();
        msg.text("A rebellion breakes out in the occupied territory:")
            .num(intSingle(double(attackStrength) + double(0.5f)))
            .text("rebels!")
            .line();
        msg.text(s.emp(o).name).text(" defends with").num(cell.army).text("soldiers.").line();
        printDefenceBonuses(msg, s, cell);
    }

    if (attackStrength > 0) {
        defenceStrength = toSingle(double(cell.army) * double(s.emp(o).science[military]) *
                                       (double(bonus) + 1 + double(cell.forts) * double(0.3f)) *
                                       (double(g.randomUnit()) / 5 + double(0.9f)) +
                                   double(0.001f));
        if (O == o) {
            defenceStrength = toSingle(double(defenceStrength) + double(volunteers));
            cell.army = add16(cell.army, volunteers);
            if (volunteers > 0) msg.text("The defender army is reinforced by").num(volunteers).text("volunteers.").line();
        }
        // Whether a won fight is a rising or a conquest is told by the cell's
        // incoming troops: only an attack brings any.
        const bool rising = cell.incomingTroops == 0;
        if (attackStrength > defenceStrength) {
            const std::int32_t moved = movedPopulationOf(s, o, food);
            if (rising) {
                msg.text(s.emp(o).name).text(" loses the fight against the rebels.");
                msg.colour(s.empireColour[O]).text(" The territory is liberated.").line();
                msg.colour(7).text("Lost population:").num(moved).line();
                msg.wait();
                cell.owner = std::int16_t(O);
                s.emp(o).population = add32(s.emp(o).population, -double(moved));
                s.emp(O).population = add32(s.emp(O).population, double(moved));
                // the surviving rebels become the garrison
                cell.army = floor16(double(attackStrength) - double(defenceStrength));
            } else {
                msg.colour(s.empireColour[cur]).text(s.emp(cur).name).colour(7);
                msg.text(" wins the battle, and conqueres the territory.").line();
                msg.text("Gained population:").num(moved).line();
                msg.wait();
                s.emp(o).population = add32(s.emp(o).population, -double(moved));
                s.emp(cur).population = add32(s.emp(cur).population, double(moved));
                cell.army = floor16(double(cell.incomingTroops) *
                                    (1 - double(defenceStrength) / double(attackStrength)));
                cell.incomingTroops = 0;
                cell.owner = std::int16_t(cur);
            }
        } else {
            msg.text(rising ? "The guarding forces manage to supress the rebellion."
                            : "The attacking forces lose the battle.")
                .line();
            msg.wait();
            cell.army = floor16(double(cell.army) * (1 - double(attackStrength) / double(defenceStrength)));
            if (!rising) cell.incomingTroops = 0;
        }
        if (defenceStrength > 1 && double(attackStrength) > double(defenceStrength) / 4) {
            const float fortsDestroyed =
                intSingle(double(cell.forts) * double(g.randomUnit()) / 2 + double(0.5f));
            cell.forts = toInt16(double(cell.forts) - double(fortsDestroyed));
            if (fortsDestroyed > 0) {
                msg.num(fortsDestroyed).text("forts are destroyed in the battle.").line();
                msg.wait();
            }
        }
    }
    // An attack without strength (a military science of 0 or less) has no
    // fight, and is lost all the same: attackers left on a foreign cell would
    // join its owner's garrison at his next turn.
    if (attacked && cell.incomingTroops > 0) {
        msg.text("The attacking forces lose the battle.").line();
        msg.wait();
        cell.incomingTroops = 0;
    }
}

}  // namespace

void resolveLandWarfare(Game& g, OccupiedCells* occupied) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    // Volunteers are drawn for every owned cell, but only a fight can call
    // them: an attack, or a rising in occupied land. Home land under no
    // attack has neither and nothing more happens there, so its draws are
    // passed over together, just before the next draw that counts.
    std::uint64_t quiet = 0;
    constexpr float kMostSupport = 5;
    const int N = s.empireCount;
    const double mostRisingShare =
        N > 0 ? double(kMostSupport) / (double(N) * 5) : std::numeric_limits<double>::infinity();
    const double uprising = s.uprisingEmpire;
    for (int r = 1; r <= kMapSize; ++r) {
        Territory* row = &s.cell(r, 0);
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& cell = row[c];
            const int o = cell.owner;
            if (o == 0) {
                if (occupied && cell.originalOwner != 0) occupied->add(r, c);
                continue;
            }
            if (o == cur) {
                if (cell.incomingTroops != 0) {
                    cell.army = add16(cell.army, cell.incomingTroops);
                    cell.incomingTroops = 0;
                }
                if (o == cell.originalOwner) {
                    ++quiet;
                    continue;
                }
            } else if (cell.incomingTroops <= 0 && o == cell.originalOwner) {
                ++quiet;
                continue;
            }
            g.random.discard(quiet);
            quiet = 0;
            const float volunteerDraw = g.randomUnit();
            float risingDraw = 0;
            if (o == cur || cell.incomingTroops <= 0) {
                // Occupied land under no attack rises only on a draw below
                // its support's share, and a support counts at most the cell
                // and its four neighbours unless the nation is the one
                // rising: a draw at or above that share leaves the cell as it
                // is, and its supporters need no counting.
                risingDraw = g.randomUnit();
                if (double(risingDraw) >= mostRisingShare && double(cell.originalOwner) != uprising) {
                    if (occupied) occupied->add(r, c);
                    continue;
                }
            }
            resolveCell(g, r, c, volunteerDraw, risingDraw);
            // (a cell the sweep passes over is its original owner's)
            if (occupied && cell.owner != cell.originalOwner) occupied->add(r, c);
        }
    }
    g.random.discard(quiet);
}
