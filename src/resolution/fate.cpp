// The last steps of a turn: treasury, harvest and the ways of losing people,
// the fate of the regime, and the tidying of every empire for the next turn.
#include "resolution/economy.h"
#include "resolution/report.h"
#include "resolution/resolution.h"
#include "resolution/tunes.h"

using namespace resolution_detail;

void settleTreasury(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    // The map is as the resolution's last recount read it.
    computeMoraleAfterRecount(s);
    assignProfessions(s);
    const std::int32_t total = computeTreasuryFlow(s, cur).total;
    s.emp(cur).gold = add32(s.emp(cur).gold, double(total));
    Report msg(g.console, isHuman(s, cur) && s.humanPlayers > 0);
    msg.line();
    msg.text("Change in your treasury:").num(total).text("gold").line();
    msg.line();
    msg.wait();
}

// Hunger or growth, emigration and epidemics act one after another, each on the population the
// step before left, rounded down each time. The random draw and the changes happen for computer
// players too; only the printing depends on a human being current.
void feedPopulation(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    Empire& ce = s.emp(cur);
    Report msg(g.console, isHuman(s, cur));

    // From here until the next recount the field holds the food produced.
    ce.foodCapacity = floor32(double(ce.foodCapacity) * double(ce.science[agriculture]) +
                              double(s.border[cur][0]) * (double(ce.navalShare) + 1) * double(ce.science[sailing]));
    // Fifty people eat one unit of food; the product is a 32-bit integer.
    const std::int32_t needed = toInt32(double(ce.foodCapacity) * 50);
    // Despite its name, needed is the number of people the harvest can feed, so a ratio above 1 is
    // a surplus. The small addend keeps a population of 0 from dividing by zero.
    float foodRatio = toSingle(double(needed) / (double(ce.population) + double(0.001f)));
    if (foodRatio > 2) foodRatio = 2;
    // The factor runs from 0.9 with no food, through 1 at balance, to 1.1 at the cap of 2. A
    // harvest for 1500 people and a population of 1000 give a ratio of about 1.5 and a growth of
    // about 5%.
    ce.population = floor32(double(ce.population) * (double(foodRatio) / 10 + double(0.9f)));
    if (foodRatio > 1)
        msg.text("Your empire produced enough food for the population to grow by")
            .num(intSingle((double(foodRatio) - 1) * 10))
            .text("%.")
            .line();
    else
        msg.text("There is not enough food in your empire.")
            .num(intSingle((1 - double(foodRatio)) * 10))
            .text("% fell victim of starvation!")
            .line();

    // Emigration, with the morale of the treasury step.
    if (ce.morale < 1) {
        // The shortfall of morale is squared, so mild discontent costs little: morale 0.8 loses
        // about 4% of the people, morale 0.5 loses 25%.
        const double loss = (1 - double(ce.morale)) * (1 - double(ce.morale));
        ce.population = floor32(double(ce.population) * (1 - loss));
        msg.num(intSingle(loss * 100)).text("% of the population leaves your land because of discontent.").line();
    }

    // Epidemics grow with the people per cell and fall with medicine.
    float epidemicRate = 0;
    // The rate is a tenth of the draw times the people per cell, divided by 250 times medicine.
    // With 500 people per cell, medicine 1 and a draw of 0.5 it is 0.1, so 10% die. Without land
    // the rate stays 0 and no random number is drawn.
    if (ce.landCount > 0)
        epidemicRate = toSingle(divide(double(g.randomUnit()) / 10 * double(ce.population),
                                       double(ce.landCount) * double(ce.science[medicine]) * 250));
    ce.population = floor32(double(ce.population) * (1 - double(epidemicRate)));
    msg.text("Epidemics have").num(intSingle(double(epidemicRate) * 100)).text("% death toll in the country.").line();
    msg.wait();

    // The epidemic rate has no upper limit, and a rate above 1 makes the population negative. It
    // must be raised to 0 before the test for an empty empire below.
    if (ce.population < 0) ce.population = 0;
    if (ce.population == 0) {
        ce.peasants = ce.fishers = ce.workers = ce.merchants = ce.soldiers = ce.unemployed = 0;
        ce.gold = 0;
    }
}

// Gives the current empire a fresh start after a revolution: relations reset in both directions,
// debts settled, totals recounted and the population set anew. An empire without debts keeps its
// fleet, garrisons and buildings.
void overthrowRegime(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    Empire& ce = s.emp(cur);
    const PriceTable& p = s.price;
    for (int e = 1; e <= s.empireCount; ++e)
        if (e != cur) s.relation[cur][e] = s.relation[e][cur] = 2;
    // Debts are paid by selling the fleet first, then half of the property.
    if (ce.gold < 0) {
        // The whole fleet goes even when a few ships would cover the debt, and what is left over
        // stays in the treasury.
        ce.gold = add32(ce.gold, double(ce.ships) * double(p.shipResale));
        ce.ships = 0;
        // The troops aboard are lost with the ships, as on any lost ship;
        // left aboard a fleet that no longer exists they could land later.
        ce.troopsAtSea = 0;
    }
    // Reached only if the fleet did not cover the debt. The loop then visits each cell the empire
    // owns and does not stop once the gold is positive again.
    if (ce.gold < 0) {
        for (int r = 1; r <= kMapSize; ++r) {
            for (int c = 1; c <= kMapSize; ++c) {
                Territory& cell = s.cell(r, c);
                if (cell.owner != cur) continue;
                // The halved count is both what stays and what is paid for: 5 soldiers leave 2 and
                // bring the price of 2. Universities and forts follow the same rule.
                cell.army = floor16(double(cell.army) / 2);
                ce.gold = add32(ce.gold, double(cell.army) * double(p.armyResale));
                cell.universities = floor16(double(cell.universities) / 2);
                ce.gold = add32(ce.gold, double(cell.universities) * double(p.universityResale));
                cell.forts = floor16(double(cell.forts) / 2);
                ce.gold = add32(ce.gold, double(cell.forts) * double(p.fortResale));
                if (cell.churches > 5) cell.churches = std::int16_t(cell.churches - 1);
                ce.gold = add32(ce.gold, double(p.churchResale));
            }
        }
    }
    // what is still owed is written off
    if (ce.gold < 0) ce.gold = floor32(double(g.randomUnit()) * 1000);
    // The sales changed the cells, so the totals must be recounted. This has to come before the
    // next line, since foodCapacity may still hold the harvest feedPopulation stored there.
    recountAggregates(s);
    ce.population = toInt32(double(ce.foodCapacity) * 50);
}

// A human player can lose by having no land, no people or too little morale, tested in that order
// so that one ending is shown. The empire itself plays on under a computer controller. A computer
// player faces only the revolution here.
void decideRegimeFate(Game& g) {
    GameState& s = g.state;
    Console& con = g.console;
    const int cur = s.currentEmpire;
    Empire& ce = s.emp(cur);
    const double morale = ce.morale;
    const double revolutionMorale = double(0.33f);
    if (isHuman(s, cur)) {
        Report msg(con, true);
        if (ce.landCount == 0) {
            con.clearScreen();
            msg.text("The last remains of your empire are conquered by the enemy,").line();
            msg.text("so the struggle for vardanex continues without you.").line();
            ce.controller = "default.ai";
            playDefeatTune(con);
            con.waitKey();
        } else if (ce.population <= 0) {
            con.clearScreen();
            msg.text("You have run out of population.").line();
            msg.text("Hmmm, a rather funny way of political suicide...").line();
            ce.controller = "default.ai";
            ce.population = 0;
            playDefeatTune(con);
            con.waitKey();
        } else if (morale < revolutionMorale) {
            con.clearScreen();
            msg.text("The discontent masses don't endure your tyranny any more.").line();
            msg.text("A great revolution breaks out and sweeps your evil regime away.").line();
            msg.text("The new leader begins with a neutral relationship to all empires.").line();
            ce.controller = "default.ai";
            overthrowRegime(g);
            playDefeatTune(con);
            con.waitKey();
        }
        // Without this return, a human empire just overthrown would still have its low morale in
        // the local copy and go through overthrowRegime a second time below.
        return;
    }
    if (morale < revolutionMorale) {
        con.setColour(s.empireColour[cur]);
        if (s.humanPlayers > 0) {
            Report msg(con, true);
            msg.line();
            msg.text("There is a revolution in ").text(ce.name).text("!").line();
            msg.colour(7).text("The new leader begins with a neutral relationship to all empires.").line();
            playRevolutionTune(con);
            con.waitKey();
        }
        // Stands outside the test for human players, so the revolution takes effect in a silent
        // game as well.
        overthrowRegime(g);
    }
}

void tidyEmpires(GameState& s) {
    // Counted afresh because decideRegimeFate may have handed a human's empire to the computer.
    s.humanPlayers = 0;
    for (int e = 1; e <= s.empireCount; ++e)
        if (isHuman(s, e)) ++s.humanPlayers;
    for (int e = 1; e <= s.empireCount; ++e) {
        Empire& x = s.emp(e);
        // An empire without land is emptied and skipped; further down it would be given a
        // population of at least 1.
        if (x.landCount == 0) {
            x.ships = 0;
            x.gold = x.population = 0;
            x.peasants = x.fishers = x.workers = x.merchants = x.soldiers = 0;
            x.troopsAtSea = 0;
            x.unemployed = 0;
            continue;
        }
        // A people wiped out by hunger or plague grows back at once.
        if (x.population <= 0) x.population = toInt32(double(x.foodCapacity) * 50);
        // Covers an empire whose land yields no food, where the regrowth above gives 0.
        if (x.population <= 0) x.population = 1;
        // Regrowth can leave fewer people than the soldiers counted earlier: with a population of
        // 1, 300 soldiers become 1.
        if (x.soldiers > x.population) x.soldiers = x.population;
    }
}
