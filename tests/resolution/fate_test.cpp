// Food and population, the fate of the regime, revolutions and the tidying
// of the empires.
#include "fixture.h"
#include "resolution/resolution.h"
#include "resolution/tunes.h"

#include <gtest/gtest.h>

#include <cmath>

using restest::Table;
using Rows = std::vector<std::string>;

namespace {

const char* kNoEpidemic = "Epidemics have 0 % death toll in the country.";

// The tune plays on a fresh headless platform, so the result holds its tones and nothing else.
// They are flattened to frequency, seconds, frequency, seconds, which lets one comparison check
// number, order and length.
std::vector<double> tonesOf(const std::function<void(Console&)>& play) {
    platform::HeadlessPlatform p;
    Console c(p);
    play(c);
    std::vector<double> v;
    for (const auto& t : p.tones()) {
        v.push_back(t.frequency);
        v.push_back(t.seconds);
    }
    return v;
}

std::vector<double> tonesOf(const platform::HeadlessPlatform& p) {
    std::vector<double> v;
    for (const auto& t : p.tones()) {
        v.push_back(t.frequency);
        v.push_back(t.seconds);
    }
    return v;
}

}  // namespace

// A thousand people need 20 units of food, fifty per unit. With none, half, all and five times
// that amount the population changes by -10 %, -5 %, 0 % and +10 %, each result ending one below
// the round number: 899, 949, 999 and 1099.
TEST(Food, HarvestGrowthAndStarvation) {
    // Without land there is no epidemic draw, so the food step shows alone.
    struct Case {
        const char* what;
        int food, population;
        std::int32_t after;
        const char* line;
    } cases[] = {
        {"no food", 0, 1000, 899, "There is not enough food in your empire. 10 % fell victim of starvation!"},
        // exactly the food needed: the single 0.9 takes one person off
        {"just enough", 20, 1000, 999, "There is not enough food in your empire. 0 % fell victim of starvation!"},
        {"plenty", 100, 1000, 1099, "Your empire produced enough food for the population to grow by 10 %."},
        {"half", 10, 1000, 949, "There is not enough food in your empire. 5 % fell victim of starvation!"},
    };
    for (const Case& c : cases) {
        Table t(2);
        t.human(1);
        t.keys();
        Empire& a = t.s.emp(1);
        a.foodCapacity = c.food;
        a.population = c.population;
        feedPopulation(t.game);
        EXPECT_EQ(a.population, c.after) << c.what;
        EXPECT_EQ(t.report(), (Rows{c.line, kNoEpidemic})) << c.what;
        EXPECT_EQ(t.waits(), 1) << c.what;
        EXPECT_EQ(t.draws(), 0u) << c.what;
    }
}

// foodCapacity is both input and result: the 10 units become 15 from the fields, the border of 4
// with index 0 adds 12 for the coast, and 27 is written back over the 10.
TEST(Food, ProductionComesFromFieldsAndCoast) {
    Table t(2);
    Empire& a = t.s.emp(1);
    a.foodCapacity = 10;
    a.science[agriculture] = 1.5f;
    a.science[sailing] = 2.0f;
    a.navalShare = 0.5f;
    t.s.border[1][0] = 4;
    a.population = 0;
    feedPopulation(t.game);
    EXPECT_EQ(a.foodCapacity, 27);  // INT(10 × 1.5 + 4 × 1.5 × 2)
}

// Discontent works on the population after the harvest: 1000 people grow to 1099, and losing 25 %
// leaves 824.25, cut to 824. With morale 1 the line is missing altogether, unlike the epidemic
// line, which is printed even at 0 %.
TEST(Food, DiscontentDrivesPeopleAway) {
    struct Case {
        float morale;
        std::int32_t after;
        const char* line;
    } cases[] = {{0.5f, 824, " 25 % of the population leaves your land because of discontent."},
                 {1.0f, 1099, nullptr}};
    for (const Case& c : cases) {
        Table t(2);
        t.human(1);
        t.keys();
        Empire& a = t.s.emp(1);
        a.foodCapacity = 100;
        a.morale = c.morale;
        feedPopulation(t.game);
        EXPECT_EQ(a.population, c.after);
        Rows expected{"Your empire produced enough food for the population to grow by 10 %."};
        if (c.line) expected.push_back(c.line);
        expected.push_back(kNoEpidemic);
        EXPECT_EQ(t.report(), expected);
    }
}

// The death rate is the draw / 10 × people per cell / 250. A draw of 0.2 gives 0.19992, which
// leaves 1999 of the 2499 people and is printed as 19 %, because both figures are rounded down.
TEST(Food, EpidemicsGrowWithPeoplePerCell) {
    Table t(2);
    t.human(1);
    t.keys();
    Empire& a = t.s.emp(1);
    a.landCount = 1;
    a.foodCapacity = 50;
    a.population = 2500;  // 2499 after the harvest
    feedPopulation(t.game);
    ASSERT_EQ(t.draws(), 1u);
    // The table uses seed 1 too, so its first draw is the one taken here. The rate is narrowed to
    // float before both expectations use it; a rate kept in double could fall on the other side of
    // a whole number.
    const float rate = float(double(restest::drawsOf(1, 1)[0]) / 10 * 2499 / 250);
    EXPECT_EQ(a.population, std::int32_t(std::floor(2499 * (1 - double(rate)))));
    const Rows rows = t.report();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "Epidemics have " + std::to_string(int(std::floor(double(rate) * 100))) +
                           " % death toll in the country.");
}

TEST(Food, AnEmpireWithoutPeopleLosesItsTreasury) {
    Table t(2);
    Empire& a = t.s.emp(1);
    a.population = 0;
    a.gold = 500;
    a.peasants = 7;
    a.soldiers = 3;
    feedPopulation(t.game);
    EXPECT_EQ(a.population, 0);
    EXPECT_EQ(a.gold, 0);
    EXPECT_EQ(a.peasants, 0);
    EXPECT_EQ(a.soldiers, 0);
    EXPECT_TRUE(t.report().empty());  // a computer empire reads nothing
}

namespace {

// Empire 1 with two plains cells (food capacity 2), at war with 2 and allied
// with 3.
struct Regime {
    Table t{3};
    // Refers into the state held by t, so t has to stay declared first: members are initialised in
    // the order of their declaration.
    Empire& a = t.s.emp(1);
    Regime() {
        for (int c : {1, 2}) {
            Territory& cell = t.land(1, c, 1);
            cell.army = 5;
            cell.universities = 3;
            cell.forts = 3;
            cell.churches = c == 1 ? 7 : 3;
        }
        t.land(9, 9, 2);
        t.land(9, 11, 3);
        // land() does not count cells, so landCount is set by hand. Empire 1 gets its 2 after the
        // loop, which would otherwise put it back to 1.
        for (int e = 1; e <= 3; ++e) t.s.emp(e).landCount = 1;
        a.landCount = 2;
        a.foodCapacity = 2;
        a.ships = 30;
        t.s.relation[1][2] = t.s.relation[2][1] = 1;
        t.s.relation[1][3] = t.s.relation[3][1] = 5;
        t.keys();
    }
};

}  // namespace

// Each case spoils one value and leaves the others healthy, so the rows show which cause was
// recognised. The conquered case changes only landCount while the map still holds two cells of
// empire 1: the count decides, not the map. Relations are reset to 2 by the revolution alone.
TEST(RegimeFate, EachFateOfAHumanRuler) {
    struct Case {
        const char* what;
        int land, population;
        float morale;
        Rows rows;
        bool overthrown;
    } cases[] = {
        {"conquered", 0, 1000, 1.0f,
         {"The last remains of your empire are conquered by the enemy,",
          "so the struggle for vardanex continues without you."},
         false},
        {"no people", 2, 0, 1.0f,
         {"You have run out of population.", "Hmmm, a rather funny way of political suicide..."}, false},
        {"revolution", 2, 1000, 0.32f,
         {"The discontent masses don't endure your tyranny any more.",
          "A great revolution breaks out and sweeps your evil regime away.",
          "The new leader begins with a neutral relationship to all empires."},
         true},
    };
    const std::vector<double> defeat = tonesOf([](Console& c) { playDefeatTune(c); });
    for (const Case& c : cases) {
        Regime r;
        r.t.human(1);
        // Without a cleared screen this text would stay in the report and break the comparison of
        // the rows.
        r.t.console.printText("earlier report");
        r.a.landCount = std::int16_t(c.land);
        r.a.population = c.population;
        r.a.morale = c.morale;
        r.a.gold = 100;
        decideRegimeFate(r.t.game);
        EXPECT_EQ(r.t.report(), c.rows) << c.what;  // on a cleared screen
        EXPECT_EQ(r.a.controller, "default.ai") << c.what;
        EXPECT_EQ(tonesOf(r.t.platform), defeat) << c.what;
        EXPECT_EQ(r.t.waits(), 1) << c.what;
        EXPECT_EQ(r.t.s.relation[1][2], c.overthrown ? 2 : 1) << c.what;
        EXPECT_EQ(r.t.s.relation[3][1], c.overthrown ? 2 : 5) << c.what;
    }
}

// With the 0.32 that brings a revolution in the test above, this pins the limit between 0.32 and
// 0.33.
TEST(RegimeFate, AHumanRulerWithMorale033Stays) {
    Regime r;
    r.t.human(1);
    r.a.morale = 0.33f;
    decideRegimeFate(r.t.game);
    EXPECT_EQ(r.a.controller, "human");
    EXPECT_TRUE(r.t.report().empty());
    EXPECT_TRUE(r.t.platform.tones().empty());
    EXPECT_EQ(r.t.waits(), 0);
}

// The same revolution runs with and without a human elsewhere in the game. Relations, population
// and controller must come out alike; text, tune and the wait for a key depend on somebody
// watching.
TEST(RegimeFate, RevolutionInAComputerEmpire) {
    const std::vector<double> revolution = tonesOf([](Console& c) { playRevolutionTune(c); });
    for (bool watched : {true, false}) {
        Regime r;
        if (watched) r.t.human(2);
        r.a.morale = 0.2f;
        r.a.gold = 100;
        decideRegimeFate(r.t.game);
        EXPECT_EQ(r.t.s.relation[1][2], 2);
        EXPECT_EQ(r.t.s.relation[1][3], 2);
        EXPECT_EQ(r.a.population, 100);  // fifty per unit of food
        EXPECT_EQ(r.a.controller, "default.ai");
        if (watched) {
            EXPECT_EQ(r.t.report(), (Rows{"", "There is a revolution in Arda!",
                                          "The new leader begins with a neutral relationship to all empires."}));
            EXPECT_EQ(restest::colourAt(r.t.console, 2, 1), 2);
            EXPECT_EQ(restest::colourAt(r.t.console, 3, 1), 7);
            EXPECT_EQ(tonesOf(r.t.platform), revolution);
            EXPECT_EQ(r.t.waits(), 1);
        } else {
            EXPECT_TRUE(r.t.report().empty());
            EXPECT_TRUE(r.t.platform.tones().empty());
            EXPECT_EQ(r.t.waits(), 0);
        }
    }
}

// Empire 2 is human and could read a report, so the empty screen is not for want of a reader. The
// relation still at 1 shows that no revolution ran either.
TEST(RegimeFate, AComputerEmpireThatLostEverythingHearsNothing) {
    Regime r;
    r.t.human(2);
    r.a.landCount = 0;
    r.a.population = 0;
    decideRegimeFate(r.t.game);
    EXPECT_TRUE(r.t.report().empty());
    EXPECT_EQ(r.t.s.relation[1][2], 1);
}

// Selling goes on only while the treasury is negative. Thirty ships bring 5400, so -1000 becomes
// 4400. Without ships, two cells at 480 each turn -500 into 460. From -10000 the fleet and both
// cells still leave -3640, so the debt is dropped and a random sum takes its place.
TEST(Revolution, DebtsArePaidFromTheFleetThenHalfTheProperty) {
    struct Case {
        const char* what;
        std::int32_t gold;
        int ships;
        bool propertySold;
        bool writtenOff;
        std::int32_t after;  // when not written off
    } cases[] = {
        {"positive treasury sells nothing", 500, 30, false, false, 500},
        {"the fleet pays the debt", -1000, 30, false, false, 4400},
        // ships 5400 and per cell 2 × 75 + 1 × 250 + 1 × 70 + 10: still in debt
        {"debt of 10000 and 30 ships", -10000, 30, true, true, 0},
        {"property pays the debt", -500, 0, true, false, 460},
    };
    for (const Case& c : cases) {
        Regime r;
        r.a.gold = c.gold;
        r.a.ships = std::int16_t(c.ships);
        r.a.troopsAtSea = std::int16_t(c.ships / 2);
        overthrowRegime(r.t.game);
        // Any debt costs the whole fleet: at 180 a ship six would cover 1000, yet all thirty go.
        EXPECT_EQ(r.a.ships, c.gold < 0 ? 0 : c.ships) << c.what;
        // Troops aboard a fleet that is sold go down with it: never more
        // troops at sea than ships.
        EXPECT_EQ(r.a.troopsAtSea, c.gold < 0 ? 0 : c.ships / 2) << c.what;
        // Only a write-off takes a draw; the new treasury is that draw times 1000, rounded down.
        EXPECT_EQ(r.t.draws(), c.writtenOff ? 1u : 0u) << c.what;
        if (c.writtenOff)
            EXPECT_EQ(r.a.gold, std::int32_t(std::floor(double(restest::drawsOf(1, 1)[0]) * 1000))) << c.what;
        else
            EXPECT_EQ(r.a.gold, c.after) << c.what;
        const Territory& rich = r.t.s.cell(1, 1);
        const Territory& poor = r.t.s.cell(1, 2);
        EXPECT_EQ(rich.army, c.propertySold ? 2 : 5) << c.what;
        EXPECT_EQ(rich.universities, c.propertySold ? 1 : 3) << c.what;
        EXPECT_EQ(rich.forts, c.propertySold ? 1 : 3) << c.what;
        EXPECT_EQ(rich.churches, c.propertySold ? 6 : 7) << c.what;
        EXPECT_EQ(poor.churches, 3) << c.what;  // five churches or fewer stay
        EXPECT_EQ(r.t.s.relation[1][2], 2) << c.what;
        EXPECT_EQ(r.t.s.relation[1][3], 2) << c.what;
        EXPECT_EQ(r.t.s.relation[2][3], 2) << c.what;
        // The entry of an empire with itself keeps its 5; the reset to 2 is for other empires
        // only.
        EXPECT_EQ(r.t.s.relation[1][1], 5) << c.what;
        EXPECT_EQ(r.a.population, 100) << c.what;
    }
}

// Each empire shows one rule. Empire 1 has no land and loses everything, its 1000 people included.
// Empire 2 has land but nobody, and gets 10 × 50 = 500 people from its food. Empire 3 has no food
// to count from and gets the minimum of 1. Empire 4 has its 800 soldiers cut to its 500 people.
TEST(Tidy, EveryEmpireWithLandHasPeopleAndNoMoreSoldiersThanPeople) {
    Table t(4);
    t.human(2);
    t.human(4);
    for (int e = 1; e <= 4; ++e) t.s.emp(e).landCount = 3;
    Empire& gone = t.s.emp(1);
    gone.landCount = 0;
    gone.ships = 4;
    gone.gold = 50;
    gone.troopsAtSea = 3;
    gone.soldiers = 9;
    gone.unemployed = 2;
    t.s.emp(2).population = 0;
    t.s.emp(2).foodCapacity = 10;
    t.s.emp(3).population = -5;
    t.s.emp(3).foodCapacity = 0;
    t.s.emp(4).population = 500;
    t.s.emp(4).soldiers = 800;
    // Set directly and not through human(), so humanPlayers still says 2 and tidyEmpires has to
    // recount to reach 1.
    t.s.emp(4).controller = "default.ai";  // a ruler who just lost his empire
    tidyEmpires(t.s);
    EXPECT_EQ(t.s.humanPlayers, 1);
    EXPECT_EQ(gone.ships, 0);
    EXPECT_EQ(gone.gold, 0);
    EXPECT_EQ(gone.population, 0);
    EXPECT_EQ(gone.troopsAtSea, 0);
    EXPECT_EQ(gone.soldiers, 0);
    EXPECT_EQ(gone.unemployed, 0);
    EXPECT_EQ(t.s.emp(2).population, 500);
    EXPECT_EQ(t.s.emp(3).population, 1);
    EXPECT_EQ(t.s.emp(4).soldiers, 500);
}

TEST(Tunes, PlayTheirMusicStrings) {
    using Play = void (*)(Console&);
    struct Case {
        Play play;
        std::vector<const char*> strings;
    } cases[] = {
        {playRevolutionTune, {"T180 o2 P2 P8 L8 GGG L2 E-", "P24 P8 L8 FFF L2 D"}},
        {playDefeatTune, {"l8t200mlo1c..p16c.p32cp32c.p8e..dp32d.cp32c.o0bo1c..mn"}},
        {playFarewellTune, {"t255o2l2cl8dd#p8cp8l2f#"}},
    };
    for (const Case& c : cases) {
        // All strings of a tune go through one console in order. The second revolution string
        // names no tempo or octave, so whatever the console carries over must count here as it
        // does in the real tune.
        const auto expected = tonesOf([&](Console& con) {
            for (const char* s : c.strings) con.playTune(s);
        });
        // Two empty lists would compare equal, so a tune that made no sound could pass without
        // this check.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(tonesOf([&](Console& con) { c.play(con); }), expected) << c.strings[0];
    }
}
