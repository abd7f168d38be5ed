// The round robin: every scenario with its own controllers, and every pair of
// profiles on every scenario; the figures a modder looks at, and the report.
#pragma once

#include "league_games.h"

#include <string>
#include <vector>

namespace league {

struct TournamentSetup {
    std::vector<std::string> scenarios;
    std::vector<std::string> profiles;
    int games = 100;     // per scenario with its own controllers, and per pair and scenario
    int rounds = 1000;
    double clock = 1000;  // game g of each series is seeded from clock + g
    int referenceGames = 0;  // per profile and scenario: the reference player against it
};

// A pair of profiles on one scenario: A takes the odd empires in even games
// and the even ones in odd games, so both sit at every place equally often.
struct PairResult {
    std::size_t scenario = 0, a = 0, b = 0;
    long games = 0, winsA = 0, winsB = 0;
    long atLimit = 0;             // games in which a store reached its limit
    std::vector<double> lengths;  // rounds of the decided games
};

// A scenario played by the controllers it names.
struct ShippedResult {
    std::size_t scenario = 0;
    long games = 0, decided = 0;
    long atLimit = 0;                    // games in which a store reached its limit
    std::vector<double> lengths;         // rounds of the decided games
    std::vector<double> openingChanges;  // per game
    std::vector<std::string> controllers;  // of empires 1..N
    GameRecord typical;  // the decided game nearest the median length, else the first (land kept)
    double typicalClock = 0;
};

// The reference player (empire 1) against one profile (all other empires) on
// one scenario: how hard that profile is to beat there.
struct ReferenceScore {
    std::size_t scenario = 0, profile = 0;
    long games = 0, won = 0, lost = 0;
    long atLimit = 0;
};

// A profile's character over all its empires in the pairs' games.
struct Character {
    long turns = 0, attacks = 0;
    double allies = 0, partners = 0, tradeArea = 0;
    long scienceCount = 0;
    double scienceSum = 0;
};

struct TournamentResult {
    TournamentSetup setup;
    std::vector<ShippedResult> shipped;
    std::vector<PairResult> pairs;
    std::vector<Character> characters;  // by profile
    std::vector<ReferenceScore> references;  // by scenario, then profile; none without reference games
};

// Every game of the tournament, in a fixed order: for each scenario its own
// controllers' games, then the pairs (a < b) in order, then the reference
// player against each profile.
std::vector<GameSetup> tournamentGames(const TournamentSetup& setup);

// Plays the tournament (in the current directory) and sums it up.
TournamentResult runTournament(const TournamentSetup& setup, unsigned threads);
// Sums up records played from tournamentGames(setup), in that order.
TournamentResult summarise(const TournamentSetup& setup, const std::vector<GameSetup>& games,
                           const std::vector<GameRecord>& records);

// The report: Markdown text that shows the chart file `chartName`, the chart
// itself (SVG), and the figures as tab-separated rows for other tools.
std::string reportMarkdown(const TournamentResult& result, const std::string& command, const std::string& chartName);
std::string landChartSvg(const TournamentResult& result);
std::string resultsTable(const TournamentResult& result);

}  // namespace league
