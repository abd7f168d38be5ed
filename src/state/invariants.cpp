// The rules the game state keeps between turns, checked from the state alone.
#include "state/invariants.h"

#include <cmath>
#include <string>

namespace {

using Report = std::vector<std::string>;

std::string at(int r, int c) { return "cell [" + std::to_string(r) + "][" + std::to_string(c) + "]"; }
std::string emp(int e) { return "empire " + std::to_string(e); }

// The name of a value is only spelled out when the value breaks its rule: the
// check runs after every turn of long soaks and must stay cheap.
template <typename Name>
void finite(Report& out, const Name& what, float v) {
    // Catches both infinities and NaN, which a range comparison would let through because every
    // ordering test on NaN is false.
    if (!std::isfinite(v)) out.push_back(what() + " is " + std::to_string(v));
}

template <typename Name>
void notNegative(Report& out, const Name& what, long long v) {
    if (v < 0) out.push_back(what() + " is negative (" + std::to_string(v) + ")");
}

template <typename Name>
void inRange(Report& out, const Name& what, long long v, long long lo, long long hi) {
    // Both ends are allowed values: with 1..7, 7 passes and 8 is reported.
    if (v < lo || v > hi)
        out.push_back(what() + " " + std::to_string(v) + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
}

// A fixed name.
auto named(const char* s) {
    // The lambda keeps the pointer, not a copy of the text, so the name must outlive it; the
    // callers pass string literals.
    return [s] { return std::string(s); };
}

// Indexed by layer number, 1 to 9, the same numbers handed to mapLayer() below; entry 0 is a
// filler.
const char* kLayerName[10] = {"",      "owner", "originalOwner", "terrain", "forts", "churches",
                              "universities", "mills", "army", "incomingTroops"};

}  // namespace

// Returns one message per broken rule and goes on after a failure, so an empty list means that all
// rules here hold. The exception is a bad empireCount, which ends the check at once.
std::vector<std::string> checkStoredRanges(const GameState& s) {
    Report out;
    inRange(out, named("empireCount"), s.empireCount, 1, kMaxEmpires);
    // Only the count has been tested so far, so a message here means that it is wrong. It bounds
    // the loops and the allowed owners below.
    if (!out.empty()) return out;  // nothing else can be read safely
    const int n = s.empireCount;
    inRange(out, named("currentEmpire"), s.currentEmpire, 1, n);
    inRange(out, named("cursorRow"), s.cursorRow, 1, kMapSize);
    inRange(out, named("cursorColumn"), s.cursorColumn, 1, kMapSize);
    inRange(out, named("unitSizeIndex"), s.unitSizeIndex, 1, 7);
    notNegative(out, named("saveCounter"), s.saveCounter);
    finite(out, named("uprisingEmpire"), s.uprisingEmpire);
    finite(out, named("uprisingStrength"), s.uprisingStrength);
    for (std::size_t t = 0; t <= 9; ++t) {
        const TerrainType& tt = s.terrain[t];
        // Calling name() builds no text yet: it returns a second lambda that holds the index and
        // field, and the string is made only if finite() calls it.
        auto name = [t](const char* field) { return [t, field] { return "terrain " + std::to_string(t) + " " + field; }; };
        finite(out, name("food"), tt.food);
        finite(out, name("resources"), tt.resources);
        finite(out, name("defenceBonus"), tt.defenceBonus);
        finite(out, name("colour"), tt.colour);
    }

    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            auto layer = [r, c](int k) { return [r, c, k] { return at(r, c) + " " + kLayerName[k]; }; };
            // Owner 0 is legal and means that no empire holds the cell.
            inRange(out, layer(1), t.owner, 0, n);
            inRange(out, layer(2), t.originalOwner, 0, n);
            inRange(out, layer(3), t.terrain, 0, 9);
            for (int k = 4; k <= 9; ++k) notNegative(out, layer(k), mapLayer(t, k));
            // Terrain 0 is sea and must have neither owner. With five empires, a sea cell with
            // owner 3 passes the range tests above and is caught only here.
            if (t.terrain == 0 && (t.owner != 0 || t.originalOwner != 0))
                out.push_back(at(r, c) + ": sea cell owned by " + std::to_string(t.owner) + " (original " +
                              std::to_string(t.originalOwner) + ")");
            finite(out, [r, c] { return at(r, c) + " morale"; }, t.morale);
        }
    }

    for (int e = 1; e <= n; ++e) {
        const Empire& x = s.emp(e);
        auto field = [e](const char* f) { return [e, f] { return emp(e) + " " + f; }; };
        // Gold has no rule here: the science screen subtracts spending without a floor, so it can
        // go below zero. The science levels are only tested for being finite, as a scenario may
        // hold negative ones.
        notNegative(out, field("population"), x.population);
        notNegative(out, field("ships"), x.ships);
        notNegative(out, field("troopsAtSea"), x.troopsAtSea);
        notNegative(out, field("troopsEmbarked"), x.troopsEmbarked);
        finite(out, field("taxRate"), x.taxRate);
        finite(out, field("trust"), x.trust);
        for (int f = 1; f <= kScienceFields; ++f)
            finite(out, [e, f] { return emp(e) + " science " + std::to_string(f); },
                   x.science[static_cast<std::size_t>(f)]);
        finite(out, field("morale"), x.morale);
        finite(out, field("navalShare"), x.navalShare);
        finite(out, field("tradeArea"), x.tradeArea);
        for (int b = 1; b <= n; ++b) {
            const auto ue = static_cast<std::size_t>(e), ub = static_cast<std::size_t>(b);
            const int rel = s.relation[ue][ub];
            inRange(out, [e, b] { return "relation[" + std::to_string(e) + "][" + std::to_string(b) + "]"; }, rel, war,
                    alliance);
            // A relation must read the same from both sides. Comparing only when b > e reports a
            // mismatch once: the pair 2 and 5 is tested at e = 2 and skipped at e = 5.
            if (b > e && rel != s.relation[ub][ue])
                out.push_back("relation[" + std::to_string(e) + "][" + std::to_string(b) + "] " + std::to_string(rel) +
                              " but relation[" + std::to_string(b) + "][" + std::to_string(e) + "] " +
                              std::to_string(s.relation[ub][ue]));
            // Attitudes are not compared in both directions; two empires may hold different ones
            // towards each other.
            inRange(out, [e, b] { return "attitude[" + std::to_string(e) + "][" + std::to_string(b) + "]"; },
                    s.attitude[ue][ub], -1, 1);
        }
    }
    return out;
}

// Adds the rules that tie several values together to the range checks, and returns the messages of
// both in one list.
std::vector<std::string> checkInvariants(const GameState& s) {
    Report out = checkStoredRanges(s);
    // Tested again because a bad count comes back from the call above as just a message. Other
    // range faults do not stop the check, so the code below must cope with them.
    if (s.empireCount < 1 || s.empireCount > kMaxEmpires) return out;
    const int n = s.empireCount;

    // Cells are counted afresh from the map, so the land rules below do not depend on the stored
    // landCount.
    EmpireTable<int> land{};
    for (int r = 1; r <= kMapSize; ++r) {
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            // An owner beyond n has been reported already but can still turn up here, and would
            // index outside the table. Cells with owner 0 are skipped, so their incoming troops go
            // unreported.
            if (t.owner >= 1 && t.owner <= n) {
                ++land[static_cast<std::size_t>(t.owner)];
                if (t.incomingTroops != 0)
                    out.push_back(at(r, c) + ": " + std::to_string(t.incomingTroops) +
                                  " incoming troops left on a cell of " + emp(t.owner));
            }
        }
    }

    for (int e = 1; e <= n; ++e) {
        const Empire& x = s.emp(e);
        const std::string who = emp(e);
        // The range check accepts every relation from war to alliance; an empire's relation with
        // itself has to be alliance exactly.
        if (s.relation[static_cast<std::size_t>(e)][static_cast<std::size_t>(e)] != alliance)
            out.push_back(who + ": relation with itself " +
                          std::to_string(s.relation[static_cast<std::size_t>(e)][static_cast<std::size_t>(e)]));
        // Embarked troops must be back at zero when this check runs. A count of 500 passes
        // checkStoredRanges() but is reported here.
        if (x.troopsEmbarked != 0) out.push_back(who + ": troopsEmbarked " + std::to_string(x.troopsEmbarked));
        // One ship carries at most one unit of the troop count: with 40 ships, 40 troops at sea
        // pass and 41 are reported.
        if (x.troopsAtSea > x.ships)
            out.push_back(who + ": troopsAtSea " + std::to_string(x.troopsAtSea) + " > ships " +
                          std::to_string(x.ships));
        // An empire without cells must have nothing left, and a debt counts too: gold of -5 is
        // reported just like gold of 5.
        if (land[static_cast<std::size_t>(e)] == 0) {
            if (x.ships != 0 || x.gold != 0 || x.population != 0 || x.troopsAtSea != 0)
                out.push_back(who + " has no land but ships " + std::to_string(x.ships) + ", gold " +
                              std::to_string(x.gold) + ", population " + std::to_string(x.population) +
                              ", troops at sea " + std::to_string(x.troopsAtSea));
        } else if (x.population < 1) {
            // A population of 0 is legal for the range check, but not for an empire that still
            // holds a cell.
            out.push_back(who + " holds " + std::to_string(land[static_cast<std::size_t>(e)]) +
                          " cells but has population " + std::to_string(x.population));
        }
    }
    return out;
}
