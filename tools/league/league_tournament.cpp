/*
 * Lays out the games of a tournament in a fixed order, folds their records into totals per series
 * and per profile, and writes those totals as a Markdown report, an SVG chart and a tab-separated
 * table. runTournament chains the steps: tournamentGames makes the list, playAll plays it, and
 * summarise walks the records with one running index. Nothing in a record says which series it
 * belongs to as far as summarise is concerned, so its loops must follow the nesting of
 * tournamentGames exactly. The three writers work from the TournamentResult alone and share the
 * choice of the typical game's scenario.
 */
#include "league_tournament.h"

#include "league_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace league {
namespace {

// The arguments travel as doubles, so a pattern may hold at most three conversions and each must
// be a floating-point one; surplus arguments are ignored. Text beyond 127 bytes is cut off, which
// makes this suitable for short cells and not for names or sentences.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// "62 % (52–71)": a share with its Wilson 95 % interval, in whole percents.
std::string share(long k, long n) {
    // Without games there is no share to divide out, so a dash stands in the cell. Otherwise 5 of
    // 10 gives a Wilson interval of about 0.237 to 0.763 and prints as "50 % (24–76)".
    if (n == 0) return "—";
    const Interval w = wilson(k, n);
    return format("%.0f %% (%.0f–%.0f)", 100.0 * double(k) / double(n), 100 * w.low, 100 * w.high);
}

std::string join(const std::vector<std::string>& parts, const std::string& glue) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? glue : "") + parts[k];
    return out;
}

// The controllers of a scenario, counted: "default.ai × 7, human".
std::string controllerList(const std::vector<std::string>& controllers) {
    // A vector searched linearly, not a map, keeps the controllers in the order in which they
    // first appear: a, b, a becomes a × 2, b. The lists are one entry per empire, so the search
    // stays short.
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& c : controllers) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == c; });
        if (it == counts.end()) counts.push_back({c, 1});
        else it->second += 1;
    }
    std::vector<std::string> parts;
    for (const auto& [name, n] : counts) parts.push_back("`" + name + "`" + (n > 1 ? " × " + std::to_string(n) : ""));
    return join(parts, ", ");
}

// The scenario whose typical game is drawn: default.scn when it takes part.
std::size_t chartScenario(const TournamentResult& r) {
    for (std::size_t k = 0; k < r.setup.scenarios.size(); ++k)
        if (r.setup.scenarios[k] == "default.scn") return k;
    // Index 0 is also the answer when there are no scenarios at all, where it is not a valid
    // index. Both callers therefore test r.shipped for emptiness before they use the result.
    return 0;
}

// The 16 colours of the game's display, as the map shows the empires.
constexpr const char* kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                      "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                      "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
// Indices into kPalette by empire number: empire 1 takes entry 2, "#00aa00". Empires count from 1,
// so slot 0 is padding. If kMaxEmpires grows, the new slots are zero until filled in, and entry 0
// is black, the same as the chart's background.
constexpr int kEmpireColour[kMaxEmpires + 1] = {0, 2, 4, 1, 14, 8, 15, 11, 13, 12};

}  // namespace

// The order is a contract with summarise: for each scenario its own series, then every pair, then
// the reference series. With 2 scenarios, 3 profiles, 10 games and 4 reference games that is 2 ×
// (10 + 3 × 10 + 3 × 4) = 104 games. A new kind of series must be added at the same place in both
// functions.
std::vector<GameSetup> tournamentGames(const TournamentSetup& setup) {
    std::vector<GameSetup> games;
    for (const auto& scenario : setup.scenarios) {
        // No profiles are named here, since the scenario's own controllers play. Game g of every
        // series gets clock + g, so the series of one tournament run over the same range of
        // clocks.
        for (int g = 0; g < setup.games; ++g)
            games.push_back({scenario, {}, 0, setup.clock + g, setup.rounds, true});
        // Starting b at a + 1 lists each pair once and never a profile against itself: three
        // profiles give (0,1), (0,2), (1,2). The value g % 2 runs 0, 1, 0, 1 through the series,
        // so an even number of games splits evenly between the two arrangements.
        for (std::size_t a = 0; a < setup.profiles.size(); ++a)
            for (std::size_t b = a + 1; b < setup.profiles.size(); ++b)
                for (int g = 0; g < setup.games; ++g)
                    games.push_back({scenario, {setup.profiles[a], setup.profiles[b]}, std::size_t(g % 2),
                                     setup.clock + g, setup.rounds, false});
        for (const auto& profile : setup.profiles)
            for (int g = 0; g < setup.referenceGames; ++g)
                games.push_back({scenario, {profile}, 0, setup.clock + g, setup.rounds, false, true});
    }
    return games;
}

// Expects records[i] to be the record of games[i], with games as tournamentGames lists them for
// this same setup; sizes are not checked. Records merged from several machines serve as well as
// freshly played ones, provided they are back in tournament order.
TournamentResult summarise(const TournamentSetup& setup, const std::vector<GameSetup>& games,
                           const std::vector<GameRecord>& records) {
    TournamentResult r;
    r.setup = setup;
    r.characters.resize(setup.profiles.size());
    // A name that is not among the profiles yields setup.profiles.size(), one past the last index,
    // which callers must compare against before indexing. Of two equal names the first is found,
    // so profile names need to be distinct for the totals to stay apart.
    auto profileIndex = [&](const std::string& name) {
        return std::size_t(std::find(setup.profiles.begin(), setup.profiles.end(), name) - setup.profiles.begin());
    };
    // The running position in records. It is declared outside all loops and advanced by each
    // series loop, never reset, so a skipped or added step would shift every later record into the
    // wrong series.
    std::size_t k = 0;
    for (std::size_t sc = 0; sc < setup.scenarios.size(); ++sc) {
        ShippedResult shipped;
        shipped.scenario = sc;
        std::vector<std::size_t> decidedGames;
        for (int g = 0; g < setup.games; ++g, ++k) {
            const GameRecord& rec = records[k];
            shipped.games += 1;
            shipped.openingChanges.push_back(double(rec.openingChanges));
            if (rec.storeAtLimit) shipped.atLimit += 1;
            // A winner of 0 means that nobody won. Lengths are gathered from decided games alone,
            // so games stopped by the round limit count in games but do not pull the median
            // towards that limit.
            if (rec.winner) {
                shipped.decided += 1;
                shipped.lengths.push_back(rec.rounds);
                decidedGames.push_back(k);
            }
            // One game is enough to list the controllers; adding those of later games would
            // multiply the counts shown in the report. Empire numbers start at 1, hence the bounds
            // of the loop.
            if (g == 0)
                for (int e = 1; e <= rec.empireCount; ++e) shipped.controllers.push_back(rec.empires[std::size_t(e)].controller);
        }
        // The typical game: the decided one nearest the median length, or,
        // when none was decided, the first.
        if (setup.games > 0) {
            const double median = quantile(shipped.lengths, 0.5);
            // By now k has moved past the series, so k - setup.games is its first game, the
            // fallback when none was decided. In the second scenario of the 104-game example k is
            // 62 here and the fallback is game 52.
            std::size_t best = decidedGames.empty() ? k - std::size_t(setup.games) : decidedGames.front();
            // The strict comparison keeps the earlier game on a tie, which makes the choice
            // repeatable. Lengths 100 and 200 have the median 150, both are 50 away, and the game
            // played first is taken.
            for (std::size_t d : decidedGames)
                if (std::fabs(records[d].rounds - median) < std::fabs(records[best].rounds - median)) best = d;
            shipped.typical = records[best];
            shipped.typicalClock = games[best].clock;
        }
        // One entry is pushed per scenario, even for a series of no games, so r.shipped[i] belongs
        // to scenario i. The chart code relies on this when it indexes shipped with a scenario's
        // index.
        r.shipped.push_back(std::move(shipped));
        for (std::size_t a = 0; a < setup.profiles.size(); ++a)
            for (std::size_t b = a + 1; b < setup.profiles.size(); ++b) {
                PairResult pair{sc, a, b, 0, 0, 0, 0, {}};
                for (int g = 0; g < setup.games; ++g, ++k) {
                    const GameRecord& rec = records[k];
                    pair.games += 1;
                    if (rec.storeAtLimit) pair.atLimit += 1;
                    if (rec.winner) {
                        pair.lengths.push_back(rec.rounds);
                        // The winner is an empire number; its controller's name leads back to the
                        // profile. A winner that is neither a nor b still adds a length, so the
                        // game counts as ended without being a win for either side.
                        const std::size_t w = profileIndex(rec.empires[std::size_t(rec.winner)].controller);
                        if (w == a) pair.winsA += 1;
                        if (w == b) pair.winsB += 1;
                    }
                    for (int e = 1; e <= rec.empireCount; ++e) {
                        const EmpireRecord& m = rec.empires[std::size_t(e)];
                        const std::size_t p = profileIndex(m.controller);
                        // Empires run by something other than a profile of this tournament have no
                        // Character to add to; without this test the index would lie past the end
                        // of r.characters.
                        if (p >= r.characters.size()) continue;
                        Character& c = r.characters[p];
                        c.turns += m.turnsPlayed;
                        c.attacks += m.attacks;
                        c.allies += m.allies;
                        c.partners += m.partners;
                        c.tradeArea += m.tradeArea;
                        // Science is averaged over the empires still alive at that round, a
                        // smaller group than all empires played, so it needs a count of its own
                        // instead of the turns.
                        if (m.aliveAtScienceRound) {
                            c.scienceCount += 1;
                            c.scienceSum += m.scienceAtScienceRound;
                        }
                    }
                }
                r.pairs.push_back(std::move(pair));
            }
        // The outcome is read from rec.reference and not from the winner: 1 adds to won, 2 to
        // lost, and any other value leaves the game in games alone, so won + lost may be less than
        // games.
        for (std::size_t p = 0; p < setup.profiles.size(); ++p) {
            ReferenceScore score{sc, p, 0, 0, 0, 0};
            for (int g = 0; g < setup.referenceGames; ++g, ++k) {
                const GameRecord& rec = records[k];
                score.games += 1;
                if (rec.reference == 1) score.won += 1;
                if (rec.reference == 2) score.lost += 1;
                if (rec.storeAtLimit) score.atLimit += 1;
            }
            // With no reference games the vector stays empty, and resultsTable takes that
            // emptiness as the sign to leave out its reference columns.
            if (setup.referenceGames > 0) r.references.push_back(score);
        }
    }
    return r;
}

// summarise pairs records with games by position, so playAll has to hand back one record per game
// in the order of the list, however many threads share the work.
TournamentResult runTournament(const TournamentSetup& setup, unsigned threads) {
    const std::vector<GameSetup> games = tournamentGames(setup);
    return summarise(setup, games, playAll(games, threads));
}

// The command is printed as given, and chartName becomes the link target of the image, so it must
// be the path of the chart as seen from the report's folder. Names of scenarios and profiles go
// unescaped into table cells, where a vertical bar would split a column.
std::string reportMarkdown(const TournamentResult& r, const std::string& command, const std::string& chartName) {
    const TournamentSetup& s = r.setup;
    std::ostringstream o;
    o << "# League report\n\n"
      << "Made by this command, run in the folder of the data it plays (for the shipped data, `data/`):\n\n"
      << "```sh\n" << command << "\n```\n\n"
      << s.games << " games for every scenario with its own controllers, and " << s.games
      << " for every pair of profiles on every scenario (the two profiles take the empires in turn, each "
         "starting in half the games); at most "
      << s.rounds << " rounds; game g of a series is seeded from clock " << s.clock
      << " + g. Shares are given with their Wilson 95 % interval in brackets.\n\n";

    o << "## Games that end\n\nEvery scenario played by the controllers it names (a `human` empire by `default.ai`).\n\n"
      << "| scenario | controllers | won within " << s.rounds
      << " rounds | length: median | mean | 10–90 % | cells changing owner in rounds 1–" << kOpeningRounds
      << ": mean | fewest | a store at its limit |\n|---|---|---|---|---|---|---|---|---|\n";
    // A scenario in which no game was decided has no lengths, and quantile and mean then give 0;
    // the zeros in its length columns mean "none", not games of no rounds. The minimum needs its
    // own test for emptiness, since min_element would return the end iterator, which must not be
    // dereferenced.
    for (const ShippedResult& sh : r.shipped) {
        o << "| `" << s.scenarios[sh.scenario] << "` | " << controllerList(sh.controllers) << " | "
          << share(sh.decided, sh.games) << " | " << format("%.0f", quantile(sh.lengths, 0.5)) << " | "
          << format("%.0f", mean(sh.lengths)) << " | "
          << format("%.0f–%.0f", quantile(sh.lengths, 0.1), quantile(sh.lengths, 0.9)) << " | "
          << format("%.0f", mean(sh.openingChanges)) << " | "
          << format("%.0f", sh.openingChanges.empty() ? 0.0
                                                      : *std::min_element(sh.openingChanges.begin(), sh.openingChanges.end()))
          << " | " << sh.atLimit << " |\n";
    }

    o << "\n## Win rates\n\nEach cell: how often the row's profile won the games against the column's profile "
         "on that scenario (the rest went to the column or to nobody). Column \"all\": the row's wins over all its "
         "pairings there.";
    if (s.referenceGames > 0)
        o << " Last column, the difficulty: how often the reference player (a plain scripted human strategy, "
             "tools/reference/) won "
          << s.referenceGames << " games as empire " << kReferenceEmpire
          << " against the row's profile playing every other empire, within " << s.rounds << " rounds.";
    o << "\n";
    for (std::size_t sc = 0; sc < s.scenarios.size(); ++sc) {
        const bool difficulty = s.referenceGames > 0;
        o << "\n### `" << s.scenarios[sc] << "`\n\n| wins of ↓ against → |";
        for (const auto& p : s.profiles) o << " `" << p << "` |";
        o << " all |" << (difficulty ? " the reference player beats ↓ |" : "") << "\n|---|";
        // The bound is inclusive because the "all" column follows the profiles: three profiles
        // need four separators here, besides the row-name column written above and the optional
        // difficulty column below.
        for (std::size_t k = 0; k <= s.profiles.size(); ++k) o << "---|";
        o << (difficulty ? "---|" : "") << "\n";
        for (std::size_t a = 0; a < s.profiles.size(); ++a) {
            o << "| `" << s.profiles[a] << "` |";
            long wins = 0, played = 0;
            for (std::size_t b = 0; b < s.profiles.size(); ++b) {
                if (a == b) {
                    o << " |";
                    continue;
                }
                // A pair is stored once, with the smaller index as a, so a cell left of the
                // diagonal finds it with the roles swapped and reads winsB. Row 2 against column 0
                // uses pair (0,2). The two mirrored cells need not add up to 100 %, because
                // undecided games belong to neither.
                for (const PairResult& p : r.pairs) {
                    if (p.scenario != sc) continue;
                    if (p.a == a && p.b == b) {
                        o << " " << share(p.winsA, p.games) << " |";
                        wins += p.winsA;
                        played += p.games;
                    } else if (p.a == b && p.b == a) {
                        o << " " << share(p.winsB, p.games) << " |";
                        wins += p.winsB;
                        played += p.games;
                    }
                }
            }
            o << " " << share(wins, played) << " |";
            // summarise adds at most one score per scenario and profile, so this writes a single
            // cell when reference games were played and none otherwise, in step with the heading
            // chosen by difficulty.
            for (const ReferenceScore& ref : r.references)
                if (ref.scenario == sc && ref.profile == a) o << " " << share(ref.won, ref.games) << " |";
            o << "\n";
        }
        std::vector<double> lengths;
        long games = 0;
        for (const PairResult& p : r.pairs)
            if (p.scenario == sc) {
                // Each won game contributed exactly one length, so the size of the pooled list is
                // also the number of games won. Pooling gives the median over all games, which a
                // median of the pairs' medians would not.
                lengths.insert(lengths.end(), p.lengths.begin(), p.lengths.end());
                games += p.games;
            }
        o << "\nOf these " << games << " games " << share(long(lengths.size()), games) << " were won, in "
          << format("%.0f", quantile(lengths, 0.5)) << " rounds at the median ("
          << format("%.0f–%.0f", quantile(lengths, 0.1), quantile(lengths, 0.9)) << " for 10–90 %).\n";
    }

    o << "\n## Pairings that end\n\nEvery pair of profiles on every scenario: the share of its games won by "
         "somebody within "
      << s.rounds
      << " rounds, and the games in which some stored count (ships, troops, buildings, population, gold) stood at "
         "the limit of its number type after a turn.\n\n";
    if (!r.pairs.empty()) {
        long atNinety = 0, lowAtEightyFive = 0, atLimit = 0;
        // Starting from the first pair gives the comparison below something to beat, which is why
        // the whole paragraph is skipped when there are no pairs.
        const PairResult* least = &r.pairs.front();
        for (const PairResult& p : r.pairs) {
            const long ended = long(p.lengths.size());
            // Whole numbers keep the 90 % boundary exact: 18 of 20 gives 180 ≥ 180 and counts, 17
            // of 20 gives 170 and does not.
            if (10 * ended >= 9 * p.games) atNinety += 1;
            // This test is harder to meet in short series: 20 of 20 has a lower end of about 0.839
            // and fails, while 22 of 22 reaches about 0.851 and passes.
            if (wilson(ended, p.games).low >= 0.85) lowAtEightyFive += 1;
            if (p.atLimit > 0) atLimit += 1;
            // The divisors are held at 1 or more so that a pair without games gives 0 and not a
            // division by zero. Among equal shares the earliest pair remains.
            if (double(ended) / double(std::max(1L, p.games)) <
                double(least->lengths.size()) / double(std::max(1L, least->games)))
                least = &p;
        }
        o << atNinety << " of the " << r.pairs.size() << " pairings ended in at least 90 % of their games, "
          << lowAtEightyFive << " with the lower end of the interval at 85 % or more; in " << atLimit
          << " a store reached its limit. Least often: `" << s.profiles[least->a] << "` against `"
          << s.profiles[least->b] << "` on `" << s.scenarios[least->scenario] << "`, "
          << share(long(least->lengths.size()), least->games) << ".\n\n";
    }
    o << "| scenario | pairing | ended within " << s.rounds
      << " rounds | length: median | a store at its limit |\n|---|---|---|---|---|\n";
    for (const PairResult& p : r.pairs)
        o << "| `" << s.scenarios[p.scenario] << "` | `" << s.profiles[p.a] << "` – `" << s.profiles[p.b] << "` | "
          << share(long(p.lengths.size()), p.games) << " | "
          << (p.lengths.empty() ? std::string("—") : format("%.0f", quantile(p.lengths, 0.5))) << " | " << p.atLimit
          << " |\n";

    o << "\n## Characters\n\nOver every empire a profile played in the pairings, all scenarios together; "
         "counted at each of its turns.\n\n"
      << "| profile | attacks per 100 rounds | allies | trade partners | trade area | science at round "
      << kScienceRound << " |\n|---|---|---|---|---|---|\n";
    for (std::size_t p = 0; p < s.profiles.size(); ++p) {
        const Character& c = r.characters[p];
        // A profile that played no turns has sums of 0, so dividing by 1 prints zeros instead of
        // NaN. With 30 attacks in 200 turns the first column reads 15.0.
        const double turns = c.turns ? double(c.turns) : 1;
        o << "| `" << s.profiles[p] << "` | " << format("%.1f", 100.0 * double(c.attacks) / turns) << " | "
          << format("%.2f", c.allies / turns) << " | " << format("%.2f", c.partners / turns) << " | "
          << format("%.2f", c.tradeArea / turns) << " | "
          << (c.scienceCount ? format("%.2f (%.0f empires)", c.scienceSum / double(c.scienceCount), double(c.scienceCount))
                             : std::string("—"))
          << " |\n";
    }
    o << "\nAttacks: enemy territories it sent troops into (by land or from the sea), per 100 of its turns. "
         "Allies, trade partners (trade, friendship or alliance): living empires, on average. Trade area: its "
         "trade area, on average. Science: the mean of its six levels, over its empires alive at round "
      << kScienceRound << ".\n";

    const std::size_t chart = chartScenario(r);
    // One branch is a temporary, so the conditional yields a new object: either an empty result or
    // a copy of the scenario's entry. Binding it to a const reference keeps that object alive to
    // the end of the function.
    const ShippedResult& sh = r.shipped.empty() ? ShippedResult{} : r.shipped[chart];
    o << "\n## A typical game\n\n";
    if (!sh.typical.land.empty()) {
        o << "Land held by each empire, round by round, in the game of `" << s.scenarios[chart]
          << "` (its own controllers) whose length is nearest the median: clock " << sh.typicalClock << ", ";
        if (sh.typical.winner)
            o << "won by " << sh.typical.names[std::size_t(sh.typical.winner)] << " (`"
              << sh.typical.empires[std::size_t(sh.typical.winner)].controller << "`) in round " << sh.typical.rounds;
        else
            o << "not won within " << s.rounds << " rounds";
        o << ".\n\n![Land held per empire](" << chartName << ")\n";
    }
    return o.str();
}

// Draws the same typical game that the report describes, as both ask chartScenario. Without a
// game, or with one that has no land rows, the result is still a complete SVG with title and axes
// but no round numbers.
std::string landChartSvg(const TournamentResult& r) {
    const std::size_t chart = chartScenario(r);
    // A named object, not a temporary, so that both branches below are lvalues of the same type
    // and g refers to the stored record without copying its land table.
    const GameRecord empty;
    const GameRecord& g = r.shipped.empty() ? empty : r.shipped[chart].typical;
    const int width = 800, height = 420, left = 50, right = 130, top = 30, bottom = 40;
    const int plotW = width - left - right, plotH = height - top - bottom;
    const std::size_t rounds = g.land.size();
    // Starting at 1 keeps the division in y valid when no land is held. The largest sum over all
    // rounds sets the scale, so the stack touches the top of the plot in its fullest round.
    int total = 1;
    for (const auto& row : g.land) {
        int sum = 0;
        for (int e = 1; e <= g.empireCount; ++e) sum += row[std::size_t(e)];
        total = std::max(total, sum);
    }
    // Rounds count from 1 and spread over 620 pixels: of 101 rounds, round 51 lies at 50 + 50/100
    // × 620 = 360. A single round would divide by zero and is put at the left edge.
    auto x = [&](double round) { return left + (rounds > 1 ? (round - 1) / double(rounds - 1) : 0) * plotW; };
    // SVG counts y downwards, so cells are subtracted from the base line: with a total of 200, no
    // cells lie at 380, 100 cells at 205 and 200 cells at 30.
    auto y = [&](double cells) { return top + plotH - cells / total * plotH; };
    std::ostringstream o;
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n"
      << "<text x=\"" << left << "\" y=\"18\" fill=\"#ffffff\">Land held per empire, round by round (territories)</text>\n";
    // One band per empire, stacked in empire order.
    std::vector<int> below(rounds, 0);
    // The polygon runs left to right along the band's upper edge and back along its lower edge,
    // which closes it. The sums in below may grow only after both edges are written; they then
    // form the lower edge of the next empire.
    for (int e = 1; e <= g.empireCount; ++e) {
        std::ostringstream points;
        for (std::size_t k = 0; k < rounds; ++k)
            points << format("%.1f,%.1f ", x(double(k + 1)), y(below[k] + g.land[k][std::size_t(e)]));
        // Testing before the decrement lets an unsigned index count down to 0 inclusive: three
        // rounds visit 2, 1, 0. A test of k >= 0 would hold for ever.
        for (std::size_t k = rounds; k-- > 0;) points << format("%.1f,%.1f ", x(double(k + 1)), y(below[k]));
        for (std::size_t k = 0; k < rounds; ++k) below[k] += g.land[k][std::size_t(e)];
        const char* colour = kPalette[kEmpireColour[e]];
        o << "<polygon fill=\"" << colour << "\" stroke=\"" << colour << "\" stroke-width=\"0.5\" points=\""
          << points.str() << "\"/>\n";
        const int ly = top + 10 + (e - 1) * 20;
        o << "<rect x=\"" << width - right + 15 << "\" y=\"" << ly - 10 << "\" width=\"12\" height=\"12\" fill=\""
          << colour << "\" stroke=\"#aaaaaa\" stroke-width=\"0.5\"/>\n"
          << "<text x=\"" << width - right + 32 << "\" y=\"" << ly << "\" fill=\"#ffffff\">" << g.names[std::size_t(e)]
          << "</text>\n";
    }
    // Axes: rounds along, territories up.
    o << "<g stroke=\"#aaaaaa\" stroke-width=\"1\" fill=\"none\"><path d=\"M" << left << "," << top << " V"
      << top + plotH << " H" << left + plotW << "\"/></g>\n";
    // Wider steps for longer games keep the labels from crowding: 100 rounds are marked every 20,
    // 250 every 50 and 600 every 100. A game shorter than 20 rounds gets no number.
    const int step = rounds > 600 ? 200 : rounds > 250 ? 100 : rounds > 100 ? 50 : 20;
    for (int t = step; t <= int(rounds); t += step)
        o << "<text x=\"" << format("%.1f", x(t)) << "\" y=\"" << top + plotH + 16
          << "\" fill=\"#aaaaaa\" text-anchor=\"middle\">" << t << "</text>\n";
    o << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 6
      << "\" fill=\"#aaaaaa\" text-anchor=\"middle\">round</text>\n";
    // Since total is at least 1, the label 0 is written in every case. The 4 added pixels lower
    // the text's base line so that the figure sits about level with its height on the axis.
    for (int c = 0; c <= total; c += (total > 100 ? 50 : 20))
        o << "<text x=\"" << left - 6 << "\" y=\"" << format("%.1f", y(c) + 4) << "\" fill=\"#aaaaaa\" text-anchor=\"end\">" << c
          << "</text>\n";
    o << "</svg>\n";
    return o.str();
}

// The numbers go out unrounded by format, in the stream's default precision of six significant
// digits. Two tables follow each other, each under its own # line, and the first field of a row
// tells which columns apply.
std::string resultsTable(const TournamentResult& r) {
    const TournamentSetup& s = r.setup;
    std::ostringstream o;
    o << "# kind\tscenario\tprofile_a\tprofile_b\tgames\twins_a\twins_b\tmedian_length\topening_changes\tended"
         "\tat_limit\n";
    // A series with its own controllers has no sides a and b, so its decided games fill both the
    // wins_a and the ended column, and dashes hold the places that do not apply.
    for (const ShippedResult& sh : r.shipped)
        o << "shipped\t" << s.scenarios[sh.scenario] << "\t-\t-\t" << sh.games << "\t" << sh.decided << "\t-\t"
          << quantile(sh.lengths, 0.5) << "\t" << mean(sh.openingChanges) << "\t" << sh.decided << "\t" << sh.atLimit
          << "\n";
    for (const PairResult& p : r.pairs)
        o << "pair\t" << s.scenarios[p.scenario] << "\t" << s.profiles[p.a] << "\t" << s.profiles[p.b] << "\t"
          << p.games << "\t" << p.winsA << "\t" << p.winsB << "\t" << quantile(p.lengths, 0.5) << "\t-\t"
          << p.lengths.size() << "\t" << p.atLimit << "\n";
    o << "# kind\tprofile\tattacks_per_100\tallies\ttrade_partners\ttrade_area\tscience_at_" << kScienceRound;
    // The difficulty: the reference player's wins against the profile, per scenario.
    if (!r.references.empty())
        for (const auto& scenario : s.scenarios) o << "\treference_won:" << scenario;
    o << "\n";
    for (std::size_t p = 0; p < s.profiles.size(); ++p) {
        const Character& c = r.characters[p];
        const double turns = c.turns ? double(c.turns) : 1;
        o << "character\t" << s.profiles[p] << "\t" << 100.0 * double(c.attacks) / turns << "\t" << c.allies / turns
          << "\t" << c.partners / turns << "\t" << c.tradeArea / turns << "\t"
          << (c.scienceCount ? c.scienceSum / double(c.scienceCount) : 0.0);
        // The heading lists scenarios in setup order, and summarise pushes scores with the
        // scenario as its outer loop, so filtering by profile gives the cells in that same order.
        // Sorting r.references by profile and score would put them under the wrong scenarios.
        for (const ReferenceScore& ref : r.references)
            if (ref.profile == p) o << "\t" << ref.won << "/" << ref.games;
        o << "\n";
    }
    return o.str();
}

}  // namespace league
