// Sea war, the movement of relations with its alliance chains, the handing
// back of allies' land, trust and what the current empire knows of the others.
#include "resolution/report.h"
#include "resolution/resolution.h"

#include <array>
#include <cstdint>

using namespace resolution_detail;

namespace {

// The words carry their own closing mark because they end a report sentence; a level outside 1 to
// 5 gives an empty text.
const char* relationWord(int level) {
    switch (level) {
        case 1: return "war!";
        case 2: return "neutrality.";
        case 3: return "trade.";
        case 4: return "friendship.";
        case 5: return "alliance!";
        default: return "";
    }
}

// Writes both halves of the table, so that it stays symmetric. With a equal to b it overwrites the
// diagonal, which resolveDiplomacy has to put back to 5.
void setRelation(GameState& s, int a, int b, int level) {
    s.relation[a][b] = s.relation[b][a] = std::int16_t(level);
}

// Ships times both sciences, times a luck factor: a draw of 0 gives 0.9, a draw of 0.5 gives 1.0.
// Each call uses up one random number, so the order of the calls is part of the result.
float fleetStrength(Game& g, int e) {
    const Empire& x = g.state.emp(e);
    return toSingle(double(x.ships) * double(x.science[military]) * double(x.science[sailing]) *
                    (double(g.randomUnit()) / 5 + double(0.9f)));
}

// Troops on ships that went down are lost with them.
void cutTroopsToShips(Empire& x) {
    // With 4 at sea, 3 embarked and 5 ships left, 5 are at sea afterwards and none embarked.
    if (std::int32_t(x.troopsEmbarked) + std::int32_t(x.troopsAtSea) > x.ships) {
        x.troopsEmbarked = 0;
        x.troopsAtSea = x.ships;
    }
}

void navalBattle(Game& g, int cur, int e) {
    GameState& s = g.state;
    Empire& ce = s.emp(cur);
    Empire& ee = s.emp(e);
    Report msg(g.console, s.humanPlayers > 0);
    const float strengthCur = fleetStrength(g, cur);
    const float strengthOther = fleetStrength(g, e);
    // Just below two thirds, so a losing fleet of 3 keeps 1.
    const double twoThirds = double(0.6666666f);
    if (strengthCur > strengthOther) {
        // The winner loses a third of the squared strength ratio: at 50 against 100, q is 0.5 and
        // the loss about 8.3%, so 20 ships become 18. The closer the fight, the nearer the loss
        // comes to a third.
        const double q = double(strengthOther) / double(strengthCur);
        ce.ships = floor16(double(ce.ships) * (1 - q * q / 3));
        ee.ships = floor16(double(ee.ships) * twoThirds);
        msg.colour(s.empireColour[cur]).line();
        msg.text(ce.name).colour(7).text(" wins a naval battle against ").text(ee.name).text(".").line();
        if (isHuman(s, cur)) msg.text("Losses:").num(intSingle(q * q * 100 / 3)).text("%").line();
        msg.wait();
    } else {
        // a tie goes to the other fleet
        const double q = divide(double(strengthCur), double(strengthOther));
        // Two strengths of 0 also end up in this branch, hence the call to divide for q. At a tie
        // q is 1, and this fleet too loses about a third.
        ee.ships = floor16(double(ee.ships) * (1 - q * q / 3));
        ce.ships = floor16(double(ce.ships) * twoThirds);
        msg.line();
        msg.text(ce.name).text(" loses a third of her fleet in a naval battle against ");
        msg.colour(s.empireColour[e]).text(ee.name).text(".").line().colour(7);
        msg.wait();
    }
    // The caller's own limit does not cover this for the current empire: once the loop has passed
    // its number, a later battle can still sink its ships.
    cutTroopsToShips(ce);
    cutTroopsToShips(ee);
}

}  // namespace

void resolveNavalBattles(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    for (int e = 1; e <= s.empireCount; ++e) {
        // The draw stands first so that one number is used for every empire, whatever the
        // relations or fleets; testing the war first would shift all later random numbers.
        if (double(g.randomUnit()) > double(0.9f) && s.relation[cur][e] == 1 && s.emp(e).ships > 0 &&
            s.emp(cur).ships > 0)
            navalBattle(g, cur, e);
        // Troops that went aboard this turn are at sea from now on, and no
        // more troops are at sea than there are ships.
        Empire& x = s.emp(e);
        x.troopsAtSea = add16(x.troopsAtSea, x.troopsEmbarked);
        x.troopsEmbarked = 0;
        // With 4 at sea, 3 just embarked and 6 ships, the sum of 7 is cut to 6.
        if (x.ships < x.troopsAtSea) x.troopsAtSea = x.ships;
    }
}

// Handles only the pairs of the current empire, in order of number, and changes take effect at
// once. If war with 3 draws in its ally 4, the pass for 4 then calls in 4's allies; an ally
// numbered below 3 has had its pass and waits for a later call.
void resolveDiplomacy(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    const int N = s.empireCount;
    Report msg(g.console, s.humanPlayers > 0);
    // Only reports; the caller sets the relation itself.
    auto allyDeclares = [&](int ally, int partner, int enemy) {
        msg.text(s.emp(ally).name).text(", as an ally of ").text(s.emp(partner).name).text(", declares war to ");
        msg.text(s.emp(enemy).name).text(".").line();
        msg.wait();
    };

    for (int e = 1; e <= N; ++e) {
        s.relation[e][e] = 5;
        // An empire out of the game (by the opening recount) is at peace with all.
        if (s.emp(e).landCount == 0) {
            for (int o = 1; o <= N; ++o) setRelation(s, e, o, 2);
            // The loop above also ran over e itself and left 2 on the diagonal.
            s.relation[e][e] = 5;
        }

        // One side's wish is enough to go down, one level a call, with war as the floor. Both
        // wishes are then cleared, so a further step needs a new one.
        if (s.attitude[cur][e] == -1 && s.relation[cur][e] > 1 && e != cur) {
            setRelation(s, cur, e, s.relation[cur][e] - 1);
            s.attitude[cur][e] = s.attitude[e][cur] = 0;
            Empire& ce = s.emp(cur);
            ce.trust = toSingle(double(ce.trust) - double(0.05f));
            msg.line();
            msg.text(ce.name).text(" spoils her relationship with ").text(s.emp(e).name).text(" to: ");
            msg.text(relationWord(s.relation[cur][e])).line();
            msg.wait();
            if (ce.trust < 0) ce.trust = 0;
            if (s.relation[cur][e] == 1) {
                for (int o = 1; o <= N; ++o) {
                    // An empire allied to both sides joins e: this test turns its relation with
                    // cur to war, so the next one no longer finds it an ally of cur.
                    if (s.relation[e][o] == 5 && e != o && s.relation[cur][o] > 1) {
                        allyDeclares(o, e, cur);
                        setRelation(s, cur, o, 1);
                    }
                    if (s.relation[cur][o] == 5 && cur != o && s.relation[e][o] > 1) {
                        allyDeclares(o, cur, e);
                        setRelation(s, e, o, 1);
                    }
                }
            }
        }

        // cur at war with an ally of e, or allied with an enemy of e (each
        // empire counts as its own ally here). Asked only when both sides
        // want better relations.
        auto allianceConflict = [&] {
            // With o equal to e, a war between the two is itself a conflict (relation[cur][e] is
            // 1, relation[e][e] is 5), so improvement here starts from neutrality.
            for (int o = 1; o <= N; ++o)
                if ((s.relation[cur][o] == 1 && s.relation[e][o] == 5) ||
                    (s.relation[cur][o] == 5 && s.relation[e][o] == 1))
                    return true;
            return false;
        };

        if (s.attitude[cur][e] == 1 && s.attitude[e][cur] == 1 && s.relation[cur][e] < 5 && !allianceConflict()) {
            setRelation(s, cur, e, s.relation[cur][e] + 1);
            s.attitude[cur][e] = s.attitude[e][cur] = 0;
            msg.line();
            msg.text(s.emp(cur).name).text(" and ").text(s.emp(e).name).text(" improve their relationship to: ");
            msg.text(relationWord(s.relation[cur][e])).line();
            msg.wait();
            if (s.relation[cur][e] == 5) {
                for (int o = 1; o <= N; ++o) {
                    // A new alliance takes over the wars of both partners: if e is at war with o
                    // and cur is neutral to o, cur drops straight from 2 to 1.
                    if (s.relation[e][o] == 1 && e != cur && s.relation[cur][o] > 1) {
                        allyDeclares(cur, e, o);
                        setRelation(s, cur, o, 1);
                    }
                    if (s.relation[cur][o] == 1 && cur != e && s.relation[e][o] > 1) {
                        allyDeclares(e, cur, o);
                        setRelation(s, e, o, 1);
                    }
                }
            }
        }

        // Runs for standing wars as well as new ones, so alliances made since the outbreak also
        // draw their members in. Here cur's allies are asked first, so an empire allied to both
        // sides joins cur.
        if (s.relation[cur][e] == 1) {
            for (int o = 1; o <= N; ++o) {
                if (s.relation[cur][o] == 5 && s.relation[e][o] > 1 && cur != o) {
                    msg.line();
                    allyDeclares(o, cur, e);
                    setRelation(s, e, o, 1);
                }
                if (s.relation[e][o] == 5 && s.relation[cur][o] > 1 && e != o) {
                    msg.line();
                    allyDeclares(o, e, cur);
                    setRelation(s, cur, o, 1);
                }
            }
        }
    }
}

// A list passed in must be in map order too: each cell handed back draws a random number and
// changes the populations the next one is worked out from.
void liberateAlliedTerritories(Game& g, const OccupiedCells* occupied) {
    GameState& s = g.state;
    Report msg(g.console, s.humanPlayers > 0);
    // The occupied cells are listed first, in map order, by a loop small
    // enough to run unrolled (unless the land sweep listed them); handing
    // one back changes no other cell.
    OccupiedCells looked;
    if (!occupied) {
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (s.cell(r, c).originalOwner != s.cell(r, c).owner) looked.add(r, c);
        occupied = &looked;
    }
    for (std::size_t i = 0; i < occupied->count; ++i) {
        const int r = occupied->rows[i];
        const int c = occupied->columns[i];
        Territory& cell = s.cell(r, c);
        const int h = cell.owner;
        const int O = cell.originalOwner;
        if (s.relation[h][O] != 5) continue;
        const float food = s.terrain[std::size_t(cell.terrain)].food;
        Empire& holder = s.emp(h);
        Empire& ally = s.emp(O);
        // Keeps the divisor below from being 0 for a cell with food: at food 5 the capacity
        // becomes 10, and half the population moves.
        if (holder.foodCapacity < 1) holder.foodCapacity = toInt32(double(food) * 2);
        // The people who go are the cell's share of the holder's food capacity: population 1000,
        // food 5 and capacity 100 move 50.
        const std::int32_t moved =
            floor32(divide(double(holder.population) * double(food), double(holder.foodCapacity)));
        holder.population = add32(holder.population, -double(moved));
        ally.population = add32(ally.population, double(moved));
        // Up to about three golds a head: 50 people and a draw of 0.5 give 75. The gold is new;
        // the ally's treasury is not charged.
        const std::int32_t goldGift = floor32(double(moved) * double(g.randomUnit()) * 3);
        holder.gold = add32(holder.gold, double(goldGift));
        msg.line();
        msg.text("Location:").num(std::int16_t(c)).num(std::int16_t(r)).line();
        msg.text(holder.name).text(" liberates a territory of her ally, ");
        msg.colour(s.empireColour[O]).text(ally.name).text("!").line();
        msg.colour(7).text("The grateful population sends ").num(goldGift).text("golds to ").text(holder.name);
        msg.text(".").line();
        msg.wait();
        // the garrison stays and now serves the ally
        cell.owner = std::int16_t(O);
    }
}

void recoverTrust(GameState& s) {
    Empire& ce = s.emp(s.currentEmpire);
    // Five calls make up for one spoiled relationship (0.05). Above 0.99 nothing is added, so
    // trust levels off at about 1.
    if (double(ce.trust) <= double(0.99f)) ce.trust = toSingle(double(ce.trust) + double(0.01f));
}

// Reads the relations as they stand, so it has to follow any change to them. The current empire
// gets level 2 for itself through its own relation of 5; a value outside 1 to 5 leaves the old
// level.
void setInfoLevels(GameState& s) {
    const int cur = s.currentEmpire;
    for (int e = 1; e <= s.empireCount; ++e) {
        const int v = s.relation[cur][e];
        if (v >= 1 && v <= 2)
            s.infoLevel[e] = 0;
        else if (v >= 3 && v <= 4)
            s.infoLevel[e] = 1;
        else if (v == 5)
            s.infoLevel[e] = 2;
    }
}
