// vardan-league: plays many all-computer games between AI profiles and reports
// how each profile fares, so that a profile's character can be measured.
//
//   vardan-league [--games N] [--rounds R] [--sample S] [--clock C] SCENARIO PROFILE_A PROFILE_B
//   vardan-league --tournament [--games N] [--rounds R] [--clock C] [--threads T] [--report DIR]
//                 [--reference-games G] [--scenarios A.scn,B.scn] [--profiles A.ai,B.ai] [--shard K/N]
//   vardan-league --merge DIR... [--report DIR]
//
// Runs in the current directory (scenario, terrain.typ and the profiles are
// read from there, as the game reads them). In game g the empires take the
// profiles in turn, A and B, starting with A in even games and with B in odd
// ones, so that both profiles sit at every place of the map equally often.
// Game g is seeded from clock C + g. A game ends when one empire is left or
// after R rounds (then nobody wins).
//
// Prints, per profile: the games won, the mean round of its victories, and
// at round S (averaged over its empires still alive then) land, forts per
// territory, soldiers, ships, mean science level, gold, and the mean relation
// level with the other living empires (1 war ... 5 alliance).
//
// The tournament plays every scenario of the folder (saves aside) with its own
// controllers, and every pair of profiles of the folder on every scenario, N
// games each (100), at most R rounds (1000), on T threads (all the machine's
// cores), and prints a report: win rates with their intervals, game lengths,
// every pairing's share of games that end, the profiles' characters, and the
// difficulty: the reference player (tools/reference/) as empire 1 against
// each profile, G games (--reference-games, as many as N unless given). With --report it also writes DIR/league-report.md,
// the chart DIR/league-land.svg of a typical game, and the figures as
// tab-separated rows in DIR/league-results.tsv. With --shard K/N it plays
// only every N-th game, from the K-th, and writes their records into
// DIR/league-part.txt; --merge joins the parts of N folders into the report
// of the whole tournament, the same as one machine's.
#include "league/league_parts.h"
#include "league/league_tournament.h"
#include "ai/ai.h"
#include "console/console.h"
#include "console/fatal.h"
#include "desktop/command_line.h"
#include "flow/computer_game.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Tally {
    int wins = 0;
    long winRounds = 0;
    int sampled = 0;  // empires alive at the sample round, over all games
    double land = 0, fortsPerLand = 0, soldiers = 0, ships = 0, science = 0, gold = 0, relation = 0;
};

// One game; returns the winner (0 for none) and adds the sample to the tallies.
int playGame(const std::string& scenario, const std::array<std::string, 2>& profiles, int game, int rounds,
             int sample, double clock, std::array<Tally, 2>& tally) {
    platform::HeadlessPlatform platform;
    Console console(platform);
    Game g(console);
    GameState& s = g.state;
    startComputerGame(g, scenario, clock + game);
    auto side = [game](int e) { return (e - 1 + game) % 2; };
    for (int e = 1; e <= s.empireCount; ++e) s.emp(e).controller = profiles[static_cast<std::size_t>(side(e))];
    bool sampledYet = false;
    while (s.turn <= rounds) {
        if (!beginComputerTurn(g)) break;
        if (!sampledYet && s.turn >= sample) {
            sampledYet = true;
            for (int e = 1; e <= s.empireCount; ++e) {
                const Empire& m = s.emp(e);
                if (m.landCount == 0) continue;
                Tally& t = tally[static_cast<std::size_t>(side(e))];
                double science = 0;
                for (int k = 1; k <= kScienceFields; ++k) science += m.science[static_cast<std::size_t>(k)];
                t.sampled += 1;
                t.land += m.landCount;
                t.fortsPerLand += double(m.fortCount) / m.landCount;
                t.soldiers += m.soldiers;
                t.ships += m.ships;
                t.science += science / kScienceFields;
                t.gold += m.gold;
                // Its mean relation level with the other living empires.
                double sum = 0;
                int others = 0;
                for (int b = 1; b <= s.empireCount; ++b)
                    if (b != e && s.emp(b).landCount > 0) {
                        sum += s.relation[static_cast<std::size_t>(e)][static_cast<std::size_t>(b)];
                        ++others;
                    }
                t.relation += others ? sum / others : 0;
            }
        }
        playComputerTurn(g);
        resolveTurn(g);
        endTurn(g);
    }
    recountAggregates(s);
    if (countLivingEmpires(s) != 1) return 0;
    for (int e = 1; e <= s.empireCount; ++e)
        if (s.emp(e).landCount > 0) {
            Tally& t = tally[static_cast<std::size_t>(side(e))];
            t.wins += 1;
            t.winRounds += s.turn;
            return e;
        }
    return 0;
}

const char* const kUsage =
    "usage: vardan-league [--games N] [--rounds R] [--sample S] [--clock C] SCENARIO PROFILE_A PROFILE_B\n"
    "       vardan-league --tournament [--games N] [--rounds R] [--clock C] [--threads T] [--report DIR]\n"
    "                     [--reference-games G] [--scenarios LIST] [--profiles LIST] [--shard K/N]\n"
    "       vardan-league --merge DIR... [--report DIR]\n";

int usage(const std::string& why = "wrong arguments") {
    std::fputs(kUsage, stderr);
    return desktop::usageError("vardan-league", why);
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) out.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// The files of the current folder ending in `ending`, sorted; saves are not
// scenarios of their own.
std::vector<std::string> folderFiles(const std::string& ending) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.size() <= ending.size() ||
            name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        if (ending == ".scn" && name.rfind("save", 0) == 0) continue;
        out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f);
}

// The command that states a tournament: what decides its figures, and
// nothing of how it was played (threads, parts, where the report went), so
// that one machine and a merge of parts quote the same.
std::string tournamentCommand(const league::TournamentSetup& s, bool listedScenarios, bool listedProfiles,
                              bool referenceGiven) {
    char clock[64];
    std::snprintf(clock, sizeof clock, "%.15g", s.clock);
    std::string c = "vardan-league --tournament --games " + std::to_string(s.games) + " --rounds " +
                    std::to_string(s.rounds) + " --clock " + clock;
    auto list = [](const std::vector<std::string>& names) {
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
        return out;
    };
    if (referenceGiven) c += " --reference-games " + std::to_string(s.referenceGames);
    if (listedScenarios) c += " --scenarios " + list(s.scenarios);
    if (listedProfiles) c += " --profiles " + list(s.profiles);
    return c;
}

// "K/N" with 1 ≤ K ≤ N.
bool readPart(const std::string& text, long& part, long& parts) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    auto whole = [](const std::string& t, long& v) {
        if (t.empty() || t.size() > 7 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::stol(t);
        return true;
    };
    return whole(text.substr(0, slash), part) && whole(text.substr(slash + 1), parts) && part >= 1 && part <= parts;
}

int writeReport(const league::TournamentResult& result, const std::string& command, const std::string& reportDir) {
    const std::string chartName = "league-land.svg";
    const std::string report = league::reportMarkdown(result, command, chartName);
    std::fputs(report.c_str(), stdout);
    if (!reportDir.empty()) {
        const std::filesystem::path dir(reportDir);
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        if (!writeFile((dir / "league-report.md").string(), report) ||
            !writeFile((dir / chartName).string(), league::landChartSvg(result)) ||
            !writeFile((dir / "league-results.tsv").string(), league::resultsTable(result))) {
            std::fprintf(stderr, "vardan-league: cannot write the report into %s\n", reportDir.c_str());
            return 1;
        }
    }
    return 0;
}

int tournament(int argc, char** argv) {
    league::TournamentSetup setup;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::string reportDir, scenarios, profiles;
    long part = 0, parts = 0;
    std::vector<std::string> mergeDirs;
    bool merge = false, setupGiven = false;
    int referenceGames = -1;  // as many as --games
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto text = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        auto number = [&]() { const std::string t = text(); return t.empty() ? -1.0 : std::atof(t.c_str()); };
        const bool decides = a == "--games" || a == "--rounds" || a == "--clock" || a == "--scenarios" ||
                             a == "--profiles" || a == "--shard" || a == "--reference-games";
        setupGiven = setupGiven || decides;
        if (a == "--tournament") continue;
        if (a == "--merge") {
            merge = true;
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) mergeDirs.push_back(argv[++i]);
        } else if (a == "--games") setup.games = int(number());
        else if (a == "--rounds") setup.rounds = int(number());
        else if (a == "--reference-games") referenceGames = std::max(-2, int(number()));
        else if (a == "--clock") setup.clock = number();
        else if (a == "--threads") threads = unsigned(std::max(0.0, number()));
        else if (a == "--report") reportDir = text();
        else if (a == "--scenarios") scenarios = text();
        else if (a == "--profiles") profiles = text();
        else if (a == "--shard") {
            if (!readPart(text(), part, parts)) return usage("--shard takes K/N, 1 <= K <= N");
        } else return usage("unknown option '" + a + "'");
    }
    if (merge) {
        // The parts say what was played; the merge only sums them up.
        if (setupGiven) return usage("--merge takes the tournament from its parts; give only --report");
        if (mergeDirs.empty()) return usage("--merge needs the folders of the parts");
        std::vector<std::string> files;
        for (const auto& d : mergeDirs) files.push_back((std::filesystem::path(d) / league::kPartFile).string());
        try {
            const league::Merged m = league::mergeParts(files);
            const league::TournamentSetup& s = m.header.setup;
            return writeReport(league::summarise(s, league::tournamentGames(s), m.records), m.header.command,
                               reportDir);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vardan-league: %s\n", e.what());
            return 1;
        }
    }
    setup.scenarios = scenarios.empty() ? folderFiles(".scn") : splitList(scenarios);
    setup.profiles = profiles.empty() ? folderFiles(".ai") : splitList(profiles);
    setup.referenceGames = referenceGames == -1 ? setup.games : referenceGames;
    if (setup.games < 1 || setup.rounds < 1 || setup.clock < 0 || threads < 1 || setup.scenarios.empty() ||
        setup.profiles.empty() || setup.referenceGames < 0) {
        if (setup.scenarios.empty() || setup.profiles.empty())
            std::fprintf(stderr, "vardan-league: a tournament needs a scenario and a profile in the folder\n");
        return usage();
    }
    if (parts > 0 && reportDir.empty()) return usage("--shard needs --report DIR for the part's file");
    const std::string command = tournamentCommand(setup, !scenarios.empty(), !profiles.empty(), referenceGames != -1);
    try {
        if (parts == 0) return writeReport(league::runTournament(setup, threads), command, reportDir);
        // A part: its games only, their records into its folder.
        const std::vector<league::GameSetup> all = league::tournamentGames(setup);
        std::vector<league::GameSetup> mine;
        for (std::size_t k = 0; k < all.size(); ++k)
            if (league::inPart(k, part, parts)) mine.push_back(all[k]);
        const std::vector<league::GameRecord> records = league::playAll(mine, threads);
        const std::filesystem::path dir(reportDir);
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        const std::string file = (dir / league::kPartFile).string();
        if (!writeFile(file, league::partText({setup, command, part, parts}, records))) {
            std::fprintf(stderr, "vardan-league: cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("part %ld of %ld: %zu of %zu games, written to %s\n", part, parts, mine.size(), all.size(),
                    file.c_str());
        return 0;
    } catch (const FatalError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.text.c_str(), e.fileLine().c_str());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool help = false;
    for (int i = 1; i < argc; ++i) help = help || std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h";
    for (int i = 1; i < argc && !help; ++i)
        if (std::string(argv[i]) == "--tournament" || std::string(argv[i]) == "--merge") return tournament(argc, argv);
    int games = 100, rounds = 2000, sample = 30;
    double clock = 1000;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&]() { return i + 1 < argc ? std::atof(argv[++i]) : -1.0; };
        if (a == "--help" || a == "-h") {
            std::printf("%s"
                        "Plays many games of computer players on SCENARIO in the current folder,\n"
                        "the empires taking PROFILE_A and PROFILE_B in turn (A first in even games,\n"
                        "B first in odd ones), and tells how each profile fares: games won, the\n"
                        "mean round of its victories, and its empires' figures at round S.\n"
                        "Defaults: 100 games of at most 2000 rounds, S 30, clock 1000 (game g is\n"
                        "seeded from C + g).\n"
                        "--tournament plays every scenario of the folder with its own controllers and\n"
                        "every pair of the folder's profiles on each, on T threads (all cores by\n"
                        "default), and prints a report (with --report DIR also written there as\n"
                        "league-report.md, league-land.svg and league-results.tsv). It also plays the\n"
                        "reference player (empire 1) against each profile on each scenario, G games\n"
                        "(as many as N unless given; 0 for none): the report's difficulty column.\n"
                        "--shard K/N plays only the K-th of N parts of the tournament (every N-th game)\n"
                        "and writes its games into DIR/league-part.txt (--report DIR); --merge DIR...\n"
                        "joins the N parts' folders into the report one machine would have made.\n",
                        kUsage);
            return 0;
        }
        if (a == "--version") return desktop::printVersion("vardan-league");
        if (a == "--games") games = int(number());
        else if (a == "--rounds") rounds = int(number());
        else if (a == "--sample") sample = int(number());
        else if (a == "--clock") clock = number();
        else if (!a.empty() && a[0] == '-') return usage("unknown option '" + a + "'");
        else args.push_back(a);
    }
    if (args.size() != 3 || games < 1 || rounds < 1 || sample < 1 || clock < 0) return usage();
    const std::array<std::string, 2> profiles = {args[1], args[2]};
    std::array<Tally, 2> tally{};
    int undecided = 0;
    try {
        for (int game = 0; game < games; ++game)
            if (playGame(args[0], profiles, game, rounds, sample, clock, tally) == 0) ++undecided;
    } catch (const FatalError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.text.c_str(), e.fileLine().c_str());
        return 1;
    }
    std::printf("%s, %d games, at most %d rounds; %d without a winner\n", args[0].c_str(), games, rounds, undecided);
    std::printf("%-16s %5s %6s %11s | at round %d: %6s %8s %9s %7s %8s %9s %9s\n", "profile", "wins", "rate",
                "mean round", sample, "land", "forts/l", "soldiers", "ships", "science", "gold", "relation");
    for (std::size_t p = 0; p < 2; ++p) {
        const Tally& t = tally[p];
        const double n = t.sampled > 0 ? t.sampled : 1;
        std::printf("%-16s %5d %5.0f%% %11.0f | %12s %6.1f %8.2f %9.0f %7.0f %8.3f %9.0f %9.2f\n",
                    profiles[p].c_str(), t.wins, 100.0 * t.wins / games, t.wins ? double(t.winRounds) / t.wins : 0.0,
                    "", t.land / n, t.fortsPerLand / n, t.soldiers / n, t.ships / n, t.science / n, t.gold / n,
                    t.relation / n);
    }
    return 0;
}
