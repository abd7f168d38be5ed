/*
 * Sets up randomized long test runs: it parses shared options, builds a scratch directory the
 * process moves into, makes up game states, terrain tables and AI profiles, and compares two
 * states field by field. The profile names gathered while the data is copied can feed the scenario
 * generator, and the random tables go to a file name the caller picks, which counts from the
 * scratch directory if relative. Every random value comes from the caller's generator, so in one
 * build the same seed, inputs and sequence of calls repeat a run. Adding, removing or reordering a
 * draw changes all values drawn after it.
 */
#include "soak_common.h"

#include "console/numbers.h"
#include "console/textfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace soak {

// A value option matches only when another argument follows it; without one the function returns
// false and leaves i and o untouched. On a match i stops on the last argument used, so the
// caller's own increment moves past it.
bool takeCommonOption(int argc, char** argv, int& i, CommonOptions& o) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--seed" && more) {
        // Text that doesn't start with a number gives seed 0, and trailing text is ignored: "12x"
        // gives 12.
        o.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--data" && more) {
        o.data = argv[++i];
    } else if (a == "--keep") {
        o.keep = true;
    } else if (a == "--verbose") {
        o.verbose = true;
    } else {
        return false;
    }
    return true;
}

// The order matters: the files are copied while the old working directory is still current, so a
// relative dataDir resolves as the caller meant it. Only after the copy and the check for
// scenarios and profiles does the process move.
WorkDirectory::WorkDirectory(const std::string& dataDir) {
    // Saves are flushed to disk as the game always does; in memory (/dev/shm)
    // that costs nothing, on a busy disk it would be most of the run.
    fs::path base = fs::temp_directory_path();
    // A TMPDIR set by the user wins over the memory file system, which is taken only if it is
    // writable.
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string templ = (base / "vardan-soak-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X in place, so templ holds the real path only
    // after this call.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = templ;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        // Subdirectories are neither copied nor searched; only the top level of dataDir counts.
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        fs::copy_file(entry.path(), fs::path(path_) / name);
        if (entry.path().extension() == ".scn") scenarios_.push_back(name);
        if (entry.path().extension() == ".ai") profiles_.push_back(name);
    }
    // Directory iteration has no defined order. Sorting makes an index drawn from a seeded
    // generator pick the same file on every machine with the same data.
    std::sort(scenarios_.begin(), scenarios_.end());
    std::sort(profiles_.begin(), profiles_.end());
    if (scenarios_.empty() || profiles_.empty())
        throw std::runtime_error("no scenarios or AI profiles in " + dataDir);
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

// Goes back first, so that the process isn't left standing in a directory that is then deleted.
// The error_code forms report failure without throwing, since an exception leaving a destructor
// would end the program.
WorkDirectory::~WorkDirectory() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    if (keep_)
        std::fprintf(stderr, "files kept in %s\n", path_.c_str());
    else
        fs::remove_all(path_, ec);
}

namespace {

// Both ends are included, and lo must not exceed hi. The distribution is built afresh for each
// call, so no state is kept outside rng.
int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
double real(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
// The draw is from 0 up to but not including 1, so a p of 0 never succeeds; 0.05 succeeds about
// once in twenty calls.
bool chance(std::mt19937& rng, double p) { return real(rng, 0, 1) < p; }

// A value that is usually ordinary and now and then at the edge of its range.
std::int32_t money(std::mt19937& rng) {
    // Ten equally likely cases: one in ten each for huge, ruinous and mildly negative amounts, and
    // seven in ten for an ordinary 0 to 20000.
    switch (uniform(rng, 0, 9)) {
        case 0: return uniform(rng, 2000000000, 2147483647);     // a huge treasury
        // The lowest 32-bit value is written as a subtraction because 2147483648 doesn't fit an
        // int before the minus sign is applied.
        case 1: return uniform(rng, -2147483647 - 1, -2000000000);  // a ruinous debt
        case 2: return uniform(rng, -100000, 0);
        default: return uniform(rng, 0, 20000);
    }
}

// Out of twenty cases one is zero or minute (half of those exactly 0), one is near nothing, two
// are far ahead and sixteen are ordinary.
float scienceLevel(std::mt19937& rng) {
    switch (uniform(rng, 0, 19)) {
        case 0: return chance(rng, 0.5) ? 0.0f : static_cast<float>(real(rng, 1e-6, 1e-3));  // nothing at all
        case 1: return static_cast<float>(real(rng, 0.001, 0.05));  // near nothing
        case 2:
        case 3: return static_cast<float>(real(rng, 20, 300));      // far ahead
        default: return static_cast<float>(real(rng, 0.5, 3));
    }
}

// One in twenty armies is close to the 16-bit limit of 32767, two in twenty are empty, and the
// rest hold 1 to 400.
std::int16_t troops(std::mt19937& rng) {
    switch (uniform(rng, 0, 19)) {
        case 0: return static_cast<std::int16_t>(uniform(rng, 32000, 32767));
        case 1:
        case 2: return 0;
        default: return static_cast<std::int16_t>(uniform(rng, 1, 400));
    }
}

}  // namespace

// Builds the state in dependent steps: constants and an empty game, the empire count, terrain,
// ownership, what stands on the land, then empires and diplomacy. The profile list must not be
// empty, because each empire draws a controller from it.
GameState randomScenario(std::mt19937& rng, const std::vector<std::string>& profiles) {
    GameState s;
    initConstants(s);
    initNewGame(s);
    const int n = uniform(rng, 1, kMaxEmpires);
    s.empireCount = static_cast<std::int16_t>(n);
    s.currentEmpire = static_cast<std::int16_t>(uniform(rng, 1, n));
    // One game in twenty starts within 67 turns of 32767, the largest value the 16-bit counter can
    // hold.
    s.turn = static_cast<std::int16_t>(chance(rng, 0.05) ? uniform(rng, 32700, 32767) : uniform(rng, 1, 50));
    for (int k = 1; k <= kScienceFields; ++k)
        s.investment[static_cast<std::size_t>(k)] = chance(rng, 0.8) ? 0 : uniform(rng, 0, 5000);

    // The map: sea and land in random proportion, then empires grown from
    // seed cells; some land may stay without owner.
    const double seaShare = real(rng, 0, 0.7);
    // Terrain 0 is sea and 1 to 9 are kinds of land. With a seaShare of 0.7 about 30 cells in 100
    // become land; with 0 the whole map does.
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            s.cell(r, c).terrain = static_cast<std::int16_t>(chance(rng, seaShare) ? 0 : uniform(rng, 1, 9));
    for (int e = 1; e <= n; ++e) {
        // An empire may start without land (it is out from its first turn).
        if (chance(rng, 0.05)) continue;
        // The tries are bounded because a map may have little or no free land. An empire that
        // misses fifty times stays landless, like one skipped above.
        for (int tries = 0; tries < 50; ++tries) {
            Territory& t = s.cell(uniform(rng, 1, kMapSize), uniform(rng, 1, kMapSize));
            if (t.terrain != 0 && t.owner == 0) {
                t.owner = t.originalOwner = static_cast<std::int16_t>(e);
                break;
            }
        }
    }
    // Each step picks a random cell and, if it is owned, tries to pass its owner to one random
    // neighbour. Many steps hit unowned cells, sea or borders, so 3000 steps gain far fewer cells,
    // and 0 leaves each empire its seed cell alone.
    const int growth = uniform(rng, 0, 3000);
    for (int k = 0; k < growth; ++k) {
        const int r = uniform(rng, 1, kMapSize), c = uniform(rng, 1, kMapSize);
        Territory& t = s.cell(r, c);
        if (t.owner == 0) continue;
        const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
        const int d = uniform(rng, 0, 3);
        // Must come before the cell is fetched: from row 1 the upward step would ask for row 0,
        // which is off the map.
        if (!onMap(r + dr[d], c + dc[d])) continue;
        Territory& next = s.cell(r + dr[d], c + dc[d]);
        // Growth neither crosses sea nor takes a cell from another empire, so each empire's land
        // stays connected to its seed cell.
        if (next.terrain == 0 || next.owner != 0) continue;
        next.owner = next.originalOwner = t.owner;
    }
    bool anyLand = false;
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& t = s.cell(r, c);
            if (t.owner != 0) anyLand = true;
            // Sea cells get no buildings and no army.
            if (t.terrain == 0) continue;
            // Occupied land, where risings can break out.
            if (t.owner != 0 && chance(rng, 0.1)) t.originalOwner = static_cast<std::int16_t>(uniform(rng, 1, n));
            t.forts = static_cast<std::int16_t>(chance(rng, 0.01) ? uniform(rng, 30000, 32767) : uniform(rng, 0, 3));
            t.churches = static_cast<std::int16_t>(chance(rng, 0.01) ? uniform(rng, 30000, 32767) : uniform(rng, 0, 8));
            t.universities =
                static_cast<std::int16_t>(chance(rng, 0.01) ? uniform(rng, 30000, 32767) : uniform(rng, 0, 2));
            t.mills = static_cast<std::int16_t>(uniform(rng, 0, 4));
            // Unowned land keeps its buildings but gets no garrison drawn.
            if (t.owner != 0) t.army = troops(rng);
        }
    }
    if (!anyLand) {
        // At least one empire on at least one cell, or the file is refused.
        Territory& t = s.cell(8, 8);
        // The cell may be sea, so it is made land before it gets an owner. Empire 1 exists
        // whatever n is, since n is at least 1.
        t.terrain = 1;
        t.owner = t.originalOwner = 1;
    }

    for (int e = 1; e <= n; ++e) {
        Empire& x = s.emp(e);
        x.name = "Random " + std::to_string(e) + (chance(rng, 0.2) ? ", with a comma and  blanks" : "");
        // The upper end is inclusive, hence the size less one: with four profiles the index runs
        // from 0 to 3.
        x.controller = profiles[static_cast<std::size_t>(uniform(rng, 0, int(profiles.size()) - 1))];
        x.population = chance(rng, 0.05) ? uniform(rng, 1000000000, 2147483647) : uniform(rng, 0, 200000);
        x.gold = money(rng);
        x.ships = static_cast<std::int16_t>(chance(rng, 0.05) ? uniform(rng, 32000, 32767) : uniform(rng, 0, 60));
        // Drawn after the ships because they are its upper limit: an empire with 40 ships has at
        // most 40 troops at sea.
        x.troopsAtSea = static_cast<std::int16_t>(uniform(rng, 0, x.ships));
        x.troopsEmbarked = 0;
        // The limit is drawn first: one empire in ten may tax up to the whole, the others up to
        // 0.4.
        x.taxRate = static_cast<float>(real(rng, 0, chance(rng, 0.1) ? 1 : 0.4));
        x.trust = static_cast<float>(real(rng, 0, 1));
        for (int f = 1; f <= kScienceFields; ++f) x.science[static_cast<std::size_t>(f)] = scienceLevel(rng);
    }
    for (int a = 1; a <= n; ++a) {
        // An empire counts as allied with itself. Relations are symmetric, so each pair is drawn
        // once and stored both ways; attitudes are drawn for each direction separately and may
        // disagree.
        s.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(a)] = alliance;
        for (int b = a + 1; b <= n; ++b) {
            const auto level = static_cast<std::int16_t>(uniform(rng, war, alliance));
            s.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = level;
            s.relation[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] = level;
        }
        for (int b = 1; b <= n; ++b)
            s.attitude[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] =
                static_cast<std::int16_t>(uniform(rng, -1, 1));
    }
    return s;
}

// Writes nine blocks, each a heading line with the terrain number followed by four numbers on
// lines of their own.
void writeRandomTerrain(std::mt19937& rng, const std::string& fileName) {
    TextFile f = TextFile::create(fileName);
    for (int t = 1; t <= 9; ++t) {
        f.writeText("terrain " + std::to_string(t), End::NextLine);
        // Food down to 0: the guards against starved land must hold.
        f.writeNumber(static_cast<float>(chance(rng, 0.1) ? 0 : real(rng, 0.1, 15)), End::NextLine);
        f.writeNumber(static_cast<float>(uniform(rng, 0, 5)), End::NextLine);
        f.writeNumber(static_cast<float>(real(rng, 0, 1)), End::NextLine);
        f.writeNumber(static_cast<float>(uniform(rng, 0, 15)), End::NextLine);
    }
    f.commit();
}

// Writes 36 numbers, one to a line and without names, so a value is known only by its position.
// The order of the push_back calls is therefore the file format, and inserting one shifts all that
// follow.
void writeRandomProfile(std::mt19937& rng, const std::string& fileName) {
    auto frac = [&rng] { return static_cast<float>(real(rng, 0, 1)); };
    std::vector<float> v;
    v.push_back(static_cast<float>(real(rng, 0.1, 3)));  // foodWeight: never both weights 0
    v.push_back(static_cast<float>(real(rng, 0, 3)));    // resourceWeight
    v.push_back(frac());                                  // lostLandWeight
    v.push_back(static_cast<float>(real(rng, 0, 5)));    // indirectRelationWeight
    v.push_back(static_cast<float>(real(rng, 0, 3)));    // attackCostScale
    v.push_back(frac());                                  // attackCostSpread
    v.push_back(frac());                                  // distrustWeight
    v.push_back(static_cast<float>(real(rng, 0, 3)));    // overseasPenalty
    v.push_back(frac());                                  // hostilityTrust
    for (int k = 0; k < 3; ++k) v.push_back(frac());      // proposal rates
    v.push_back(frac());                                  // moraleFloorFactor
    v.push_back(static_cast<float>(real(rng, 0, 0.25)));  // minimumTaxRate
    v.push_back(static_cast<float>(real(rng, 1, 3)));     // threatWeight[war] at least 1
    // These four follow the war entry and, unlike it, may be as low as 0.
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<float>(real(rng, 0, 1.5)));
    for (int k = 0; k < 7; ++k) v.push_back(frac());      // budgets, development, shares, universities
    for (int k = 0; k < 6; ++k) v.push_back(frac());      // research shares
    v.push_back(frac());                                  // navalReluctance
    v.push_back(static_cast<float>(real(rng, 0, 20)));   // upkeepHorizon
    v.push_back(static_cast<float>(real(rng, 1, 5)));    // dominanceOverOwn
    v.push_back(static_cast<float>(real(rng, 1, 3)));    // dominanceOverAverage
    TextFile f = TextFile::create(fileName);
    for (float x : v) f.writeNumber(x, End::NextLine);
    f.commit();
}

// An empty result means the compared fields agree. Values such as landCount, soldiers and morale
// are not compared, so a difference in them goes unreported.
std::vector<std::string> storedDifferences(const GameState& a, const GameState& b) {
    std::vector<std::string> out;
    auto differ = [&out](const std::string& what, auto x, auto y) {
        if (!(x == y)) out.push_back(what + " differs");
    };
    differ("empireCount", a.empireCount, b.empireCount);
    differ("currentEmpire", a.currentEmpire, b.currentEmpire);
    differ("turn", a.turn, b.turn);
    differ("investment", a.investment, b.investment);
    // The count of a sets how many empires are compared, clamped so that a bad count can't index
    // outside the tables. If b has another count, the first check has already reported it.
    const int n = std::clamp<int>(a.empireCount, 0, kMaxEmpires);
    for (int e = 1; e <= n; ++e) {
        const Empire& x = a.emp(e);
        const Empire& y = b.emp(e);
        const std::string who = "empire " + std::to_string(e) + " ";
        differ(who + "name", x.name, y.name);
        differ(who + "controller", x.controller, y.controller);
        differ(who + "population", x.population, y.population);
        differ(who + "gold", x.gold, y.gold);
        differ(who + "ships", x.ships, y.ships);
        differ(who + "troopsAtSea", x.troopsAtSea, y.troopsAtSea);
        differ(who + "troopsEmbarked", x.troopsEmbarked, y.troopsEmbarked);
        // Singles pass through their printed form of at most 7 digits: the
        // text must be the same, not every bit.
        differ(who + "taxRate", formatNumber(x.taxRate), formatNumber(y.taxRate));
        // Compared as text for the same reason as the tax rate: two floats that differ only beyond
        // the printed digits count as equal.
        differ(who + "trust", formatNumber(x.trust), formatNumber(y.trust));
        for (std::size_t f = 1; f <= kScienceFields; ++f)
            differ(who + "science " + std::to_string(f), formatNumber(x.science[f]), formatNumber(y.science[f]));
        // The message names only empire e, so one empire can yield several identical lines, one
        // for each partner that differs.
        for (int o = 1; o <= n; ++o) {
            differ(who + "relation", a.relation[std::size_t(e)][std::size_t(o)], b.relation[std::size_t(e)][std::size_t(o)]);
            differ(who + "attitude", a.attitude[std::size_t(e)][std::size_t(o)], b.attitude[std::size_t(e)][std::size_t(o)]);
        }
    }
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& x = a.cell(r, c);
            const Territory& y = b.cell(r, c);
            // A cell gives at most one line, however many of its fields differ.
            if (x.owner != y.owner || x.originalOwner != y.originalOwner || x.terrain != y.terrain ||
                x.forts != y.forts || x.churches != y.churches || x.universities != y.universities ||
                x.mills != y.mills || x.army != y.army || x.incomingTroops != y.incomingTroops)
                out.push_back("cell [" + std::to_string(r) + "][" + std::to_string(c) + "] differs");
        }
    }
    return out;
}

void printFaults(const std::vector<std::string>& faults) {
    for (const std::string& f : faults) std::fprintf(stderr, "    %s\n", f.c_str());
}

}  // namespace soak
