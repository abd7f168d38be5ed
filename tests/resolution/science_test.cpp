// Science gains from spending and universities, the trade report, and the
// copying of inventions.
#include "fixture.h"
#include "resolution/resolution.h"

#include <gtest/gtest.h>

#include <cmath>

using restest::Table;
using Rows = std::vector<std::string>;

TEST(Science, SpendingRaisesTheLevelWithinItsCaps) {
    // no free research: the six draws of the fields all miss a 20 % chance
    const std::uint32_t quiet = restest::seedWhere([](Random& r) {
        for (int i = 0; i < 6; ++i)
            if (r.randomUnit() < 0.2f) return false;
        return true;
    });
    struct Case {
        const char* what;
        float level;
        int spent, universities, population;
        bool human;
        // What the spending field holds after the call. Level 1.0 counts 1000 of the 5000 spent,
        // level 2.0 all 8000 and level 0 nothing, so the limit rises with the level.
        std::int32_t counted;
        float after;
        const char* line;  // "" for none
    } cases[] = {
        {"over the cap at 1.0", 1.0f, 5000, 0, 1000, true, 1000, float(1.0 + 0.1), "Your level of agriculture has increased by: 0.100"},
        {"the cap at 2.0", 2.0f, 8000, 0, 1000, true, 8000, float(2.0 + 0.1), "Your level of agriculture has increased by: 0.100"},
        {"computer empire", 1.0f, 5000, 0, 1000, false, 1000, float(1.0 + 0.1), ""},
        {"fewer than 100 people", 1.0f, 1000, 0, 99, true, 1000, 1.0f, ""},
        {"gain cut to 0.3", 1.0f, 1000, 20, 200, true, 1000, float(1.0 + double(0.3f)), "Your level of agriculture has increased by: 0.300"},
        {"level 0 counts nothing", 0.0f, 1000, 0, 1000, true, 0, 0.0f, ""},
    };
    for (const Case& c : cases) {
        Table t(2, quiet);
        if (c.human) t.human(1);
        t.keys();
        Empire& a = t.s.emp(1);
        a.science[agriculture] = c.level;
        a.universityCount = std::int16_t(c.universities);
        a.population = c.population;
        t.s.investment[agriculture] = c.spent;
        advanceScience(t.game);
        EXPECT_EQ(t.s.investment[agriculture], c.counted) << c.what;
        EXPECT_FLOAT_EQ(a.science[agriculture], c.after) << c.what;
        for (int f = 2; f <= 6; ++f) EXPECT_EQ(a.science[std::size_t(f)], 1.0f) << c.what;
        EXPECT_EQ(t.report(), c.line[0] ? Rows{std::string(c.line)} : Rows{}) << c.what;
        EXPECT_EQ(t.waits(), c.line[0] ? 1 : 0) << c.what;
        // One draw per field is made whether or not anything is gained or shown, so the random
        // sequence that follows does not depend on the outcome.
        EXPECT_EQ(t.draws(), 6u) << c.what;
    }
}

// With free research certain, each field takes two draws, one for the chance and one for the
// amount, which makes twelve in all.
TEST(Science, FreeResearchRaisesTheSpendingEvenWithoutGain) {
    Table t(2);
    Empire& a = t.s.emp(1);
    a.universityCount = 100;  // a certain chance in every field
    a.population = 50;        // too few people to gain anything
    advanceScience(t.game);
    EXPECT_EQ(t.draws(), 12u);
    const std::vector<float> d = restest::drawsOf(1, 12);
    for (int f = 1; f <= 6; ++f) {
        // The second draw of field f stands at index 2f - 1: 1 for the first field, 11 for the
        // sixth. The factor is 100 / 50 * 50 + 1 = 101, so a draw of 0.5 adds 50500.
        const double extra = double(d[std::size_t(2 * f - 1)]) * 1000 * (100.0 / 50 * 50 + 1);
        // The extra is not held to the 1000 that level 1.0 counts in the test above.
        EXPECT_EQ(t.s.investment[std::size_t(f)], std::int32_t(std::nearbyint(extra))) << f;
        EXPECT_EQ(a.science[std::size_t(f)], 1.0f);
    }
}

// The report needs a human, some land and a trade area larger than that land. A trade area of 15
// on 10 cells reads as 150 %, while 10 on 10 stays silent.
TEST(TradeReport, ShownOnlyToAHumanWhoTradesBeyondHisOwnLand) {
    struct Case {
        bool human;
        float tradeArea;
        int land;
        bool shown;
    } cases[] = {{true, 15.0f, 10, true}, {true, 10.0f, 10, false}, {false, 15.0f, 10, false},
                 // an empire that lost its last cell gets no report
                 {true, 5.0f, 0, false}};
    for (const Case& c : cases) {
        Table t(2);
        if (c.human) t.human(1);
        t.keys();
        t.s.emp(1).tradeArea = c.tradeArea;
        t.s.emp(1).landCount = std::int16_t(c.land);
        reportTradeArea(t.game);
        const Rows shown{"", "Thanks to your diplomatic relations with other empires, you can trade on",
                         " 150 % of the area of your own country."};
        EXPECT_EQ(t.report(), c.shown ? shown : Rows{}) << c.tradeArea << " " << c.land;
        EXPECT_EQ(t.waits(), c.shown ? 1 : 0);
    }
}

TEST(Inventions, CopiedFromPartnersByChanceOfRelationAndTrade) {
    // Finds a seed whose first random number lies in the half-open range, because the first draw
    // decides on agriculture, the one field where the partner leads.
    auto firstDraw = [](float from, float to) {
        return restest::seedWhere([=](Random& r) {
            const float d = r.randomUnit();
            return d >= from && d < to;
        });
    };
    // Both ranges lie close to the 9 % of an alliance, so a slightly shifted threshold would show.
    // The lower one is still above the 4 % of a friendship, so the same seed copies under one
    // relation and not under the other.
    const std::uint32_t below9 = firstDraw(0.085f, 0.09f);
    const std::uint32_t above9 = firstDraw(0.0901f, 0.095f);
    struct Case {
        const char* what;
        int relation;
        std::uint32_t seed;
        bool human, copied;
        std::uint64_t draws;
    } cases[] = {
        {"alliance, draw below 9 %", 5, below9, true, true, 6},
        {"alliance, computer", 5, below9, false, true, 6},
        {"alliance, draw above 9 %", 5, above9, true, false, 6},
        {"friendship: 4 %", 4, below9, true, false, 6},
        {"neutrality: no draws", 2, below9, true, false, 0},
        {"war: no draws", 1, below9, true, false, 0},
    };
    for (const Case& c : cases) {
        Table t(2, c.seed);
        if (c.human) t.human(1);
        t.keys();
        t.s.relation[1][2] = t.s.relation[2][1] = std::int16_t(c.relation);
        t.s.emp(2).science[agriculture] = 1.5f;  // the partner leads in one field only
        copyInventions(t.game);
        // A lead of 0.5 brings a gain of 0.05, not the partner's whole level.
        EXPECT_FLOAT_EQ(t.s.emp(1).science[agriculture], c.copied ? 1.05f : 1.0f) << c.what;
        // Friendship and alliance take one draw per field, including the fields where the partner
        // has no lead.
        EXPECT_EQ(t.draws(), c.draws) << c.what;
        const bool shown = c.copied && c.human;
        const Rows copyReport{"", "By copying an invention from Brin your agriculture develops by: 0.050"};
        EXPECT_EQ(t.report(), shown ? copyReport : Rows{}) << c.what;
        EXPECT_EQ(t.waits(), shown ? 1 : 0) << c.what;
    }
}
