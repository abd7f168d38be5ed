// The league's figures from small fixed inputs: the interval of a share, the
// quantiles of game lengths, and how a tournament's records are summed up.
#include "league/league_stats.h"
#include "league/league_tournament.h"

#include <gtest/gtest.h>

using namespace league;

TEST(LeagueStats, WilsonIntervalsOfKnownShares) {
    struct Case {
        long k, n;
        double low, high;
    };
    // Reference values of the Wilson score interval at z = 1.96.
    const Case cases[] = {
        {0, 10, 0.0, 0.2775402}, {5, 10, 0.2365896, 0.7634104}, {10, 10, 0.7224598, 1.0},
        {1, 1, 0.2065433, 1.0},  {81, 100, 0.7222098, 0.8748535},
    };
    for (const Case& c : cases) {
        const Interval w = wilson(c.k, c.n);
        EXPECT_NEAR(w.low, c.low, 1e-6) << c.k << "/" << c.n;
        EXPECT_NEAR(w.high, c.high, 1e-6) << c.k << "/" << c.n;
        EXPECT_GE(w.low, 0.0);
        EXPECT_LE(w.high, 1.0);
    }
    // No games: nothing is known.
    EXPECT_EQ(wilson(0, 0).low, 0.0);
    EXPECT_EQ(wilson(0, 0).high, 1.0);
}

TEST(LeagueStats, MeansAndQuantiles) {
    EXPECT_EQ(mean({}), 0.0);
    EXPECT_DOUBLE_EQ(mean({1, 2, 6}), 3.0);
    EXPECT_EQ(quantile({}, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(quantile({7}, 0.9), 7.0);
    EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 0.5), 2.5);  // unsorted input
    EXPECT_DOUBLE_EQ(quantile({1, 2, 3, 4, 5}, 0.5), 3.0);
    EXPECT_DOUBLE_EQ(quantile({10, 20, 30, 40, 50}, 0.1), 14.0);
    EXPECT_DOUBLE_EQ(quantile({10, 20, 30, 40, 50}, 0.0), 10.0);
    EXPECT_DOUBLE_EQ(quantile({10, 20, 30, 40, 50}, 1.0), 50.0);
}

namespace {

GameRecord record(int empires, int winner, int rounds, const std::vector<std::string>& controllers) {
    GameRecord r;
    r.empireCount = empires;
    r.winner = winner;
    r.rounds = rounds;
    for (int e = 1; e <= empires; ++e) {
        r.empires[std::size_t(e)].controller = controllers[std::size_t(e - 1)];
        r.names[std::size_t(e)] = "E" + std::to_string(e);
    }
    return r;
}

}  // namespace

// One scenario of two empires, two profiles, three games of each series.
TEST(LeagueStats, TournamentRecordsSummedUp) {
    TournamentSetup setup;
    setup.scenarios = {"duel.scn"};
    setup.profiles = {"a.ai", "b.ai"};
    setup.games = 3;
    setup.rounds = 100;
    const std::vector<GameSetup> games = tournamentGames(setup);
    ASSERT_EQ(games.size(), 6u);
    // The scenario's own controllers first, then the pair dealt alternately.
    EXPECT_TRUE(games[0].controllers.empty());
    EXPECT_TRUE(games[0].keepLand);
    EXPECT_EQ(games[3].controllers, (std::vector<std::string>{"a.ai", "b.ai"}));
    EXPECT_EQ(games[3].offset, 0u);
    EXPECT_EQ(games[4].offset, 1u);
    EXPECT_DOUBLE_EQ(games[5].clock, setup.clock + 2);

    std::vector<GameRecord> records = {
        record(2, 1, 50, {"x.ai", "y.ai"}), record(2, 0, 101, {"x.ai", "y.ai"}), record(2, 2, 90, {"x.ai", "y.ai"}),
        record(2, 1, 40, {"a.ai", "b.ai"}), record(2, 1, 60, {"b.ai", "a.ai"}), record(2, 0, 101, {"a.ai", "b.ai"}),
    };
    records[0].land.resize(50);
    records[1].openingChanges = 4;
    records[2].openingChanges = 8;
    records[3].empires[1].attacks = 3;
    records[3].empires[1].turnsPlayed = 40;
    records[3].empires[1].allies = 20;
    records[3].empires[1].aliveAtScienceRound = true;
    records[3].empires[1].scienceAtScienceRound = 2.0;
    records[4].empires[2].attacks = 1;
    records[4].empires[2].turnsPlayed = 60;
    records[4].empires[2].aliveAtScienceRound = true;
    records[4].empires[2].scienceAtScienceRound = 3.0;
    records[1].storeAtLimit = true;
    records[5].storeAtLimit = true;
    const TournamentResult r = summarise(setup, games, records);

    ASSERT_EQ(r.shipped.size(), 1u);
    EXPECT_EQ(r.shipped[0].games, 3);
    EXPECT_EQ(r.shipped[0].decided, 2);
    EXPECT_EQ(r.shipped[0].controllers, (std::vector<std::string>{"x.ai", "y.ai"}));
    EXPECT_EQ(r.shipped[0].openingChanges, (std::vector<double>{0, 4, 8}));
    EXPECT_EQ(r.shipped[0].atLimit, 1);
    // Of the decided lengths 50 and 90 (median 70) the first is as near as the second: the earlier game is drawn.
    EXPECT_EQ(r.shipped[0].typical.rounds, 50);
    EXPECT_DOUBLE_EQ(r.shipped[0].typicalClock, setup.clock);

    ASSERT_EQ(r.pairs.size(), 1u);
    EXPECT_EQ(r.pairs[0].games, 3);
    EXPECT_EQ(r.pairs[0].winsA, 1);  // game 3: empire 1 played a.ai
    EXPECT_EQ(r.pairs[0].winsB, 1);  // game 4: empire 1 played b.ai
    EXPECT_EQ(r.pairs[0].lengths, (std::vector<double>{40, 60}));
    EXPECT_EQ(r.pairs[0].atLimit, 1);

    ASSERT_EQ(r.characters.size(), 2u);
    EXPECT_EQ(r.characters[0].turns, 100);
    EXPECT_EQ(r.characters[0].attacks, 4);
    EXPECT_DOUBLE_EQ(r.characters[0].allies, 20);
    EXPECT_EQ(r.characters[0].scienceCount, 2);
    EXPECT_DOUBLE_EQ(r.characters[0].scienceSum, 5.0);
    EXPECT_EQ(r.characters[1].turns, 0);

    const std::string report = reportMarkdown(r, "vardan-league --tournament", "chart.svg");
    EXPECT_NE(report.find("| `a.ai` | | 33 % (6–79) | 33 % (6–79) |"), std::string::npos) << report;
    EXPECT_NE(report.find("| `a.ai` | 4.0 | 0.20 |"), std::string::npos) << report;
    EXPECT_NE(report.find("![Land held per empire](chart.svg)"), std::string::npos) << report;
    // Every pairing's share of games that end, and the games with a store at its limit.
    EXPECT_NE(report.find("| `duel.scn` | `a.ai` – `b.ai` | 67 % (21–94) | 50 | 1 |"), std::string::npos) << report;
    EXPECT_NE(report.find("0 of the 1 pairings ended in at least 90 %"), std::string::npos) << report;
    EXPECT_NE(report.find("in 1 a store reached its limit"), std::string::npos) << report;
}
