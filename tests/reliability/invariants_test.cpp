// The invariant check must see every broken rule: a sound state passes, and
// each way of breaking one rule is reported by a line that names it.
#include "state/invariants.h"
#include "support/state_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

GameState soundState() {
    GameState s = fixture::makeState(3);
    fixture::ownBlock(s, 1, 1, 3, 3, 1);
    fixture::ownBlock(s, 5, 5, 6, 6, 2);
    fixture::own(s, 10, 10, 3, fixture::kHills);
    s.emp(1).ships = 5;
    s.emp(1).troopsAtSea = 5;
    s.emp(2).gold = -5000;  // debts are allowed
    return s;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& x : v) out += x + "\n";
    return out;
}

}  // namespace

TEST(Invariants, ASoundStatePassesAndEveryBrokenRuleIsNamed) {
    EXPECT_EQ(joined(checkInvariants(soundState())), "");

    struct Case {
        const char* what;
        std::function<void(GameState&)> breakIt;
        const char* named;  // a piece of the report line
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"empire count", [](GameState& s) { s.empireCount = 10; }, "empireCount 10"},
        {"current empire", [](GameState& s) { s.currentEmpire = 4; }, "currentEmpire 4"},
        {"cursor", [](GameState& s) { s.cursorRow = 0; }, "cursorRow 0"},
        {"unit size", [](GameState& s) { s.unitSizeIndex = 8; }, "unitSizeIndex 8"},
        {"owned sea", [](GameState& s) { s.cell(15, 15).owner = 2; }, "sea cell owned by 2"},
        {"sea with an original owner", [](GameState& s) { s.cell(15, 15).originalOwner = 1; }, "sea cell"},
        {"relation level", [](GameState& s) { s.relation[1][2] = s.relation[2][1] = 6; }, "relation[1][2] 6"},
        {"one-sided relation", [](GameState& s) { s.relation[1][3] = 4; }, "relation[1][3] 4 but relation[3][1] 2"},
        {"not allied with itself", [](GameState& s) { s.relation[2][2] = 4; }, "relation with itself 4"},
        {"attitude", [](GameState& s) { s.attitude[3][1] = -2; }, "attitude[3][1] -2"},
        {"negative army", [](GameState& s) { s.cell(1, 1).army = -1; }, "cell [1][1] army is negative"},
        {"negative forts", [](GameState& s) { s.cell(5, 5).forts = -3; }, "forts is negative"},
        {"negative ships", [](GameState& s) { s.emp(2).ships = -1; }, "empire 2 ships is negative"},
        {"negative population", [](GameState& s) { s.emp(3).population = -7; }, "population is negative"},
        {"NaN trust", [nan](GameState& s) { s.emp(1).trust = nan; }, "empire 1 trust is"},
        {"infinite science", [inf](GameState& s) { s.emp(2).science[sailing] = inf; }, "science 4 is"},
        {"NaN terrain food", [nan](GameState& s) { s.terrain[2].food = nan; }, "terrain 2 food"},
        {"troops at sea above ships", [](GameState& s) { s.emp(1).troopsAtSea = 6; }, "troopsAtSea 6 > ships 5"},
        {"embarked troops", [](GameState& s) { s.emp(1).troopsEmbarked = 2; }, "troopsEmbarked 2"},
        {"incoming troops on an owned cell", [](GameState& s) { s.cell(5, 6).incomingTroops = 4; },
         "cell [5][6]: 4 incoming troops"},
        {"a dead empire with gold", [](GameState& s) {
             s.cell(10, 10).owner = 2;
             s.emp(3).gold = 10;
         }, "empire 3 has no land but"},
        {"a living empire without people", [](GameState& s) { s.emp(2).population = 0; },
         "empire 2 holds 4 cells but has population 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState s = soundState();
        c.breakIt(s);
        const std::string report = joined(checkInvariants(s));
        EXPECT_NE(report.find(c.named), std::string::npos) << report;
    }
}

TEST(Invariants, WhatTheRulesAllowBetweenTurnsPasses) {
    GameState s = soundState();
    // Troops moved onto land without owner are never settled by the sweep.
    s.cell(12, 12).terrain = fixture::kPlains;
    s.cell(12, 12).incomingTroops = 9;
    // A dead empire keeps its science and trust; only its
    // people, gold, ships and troops at sea go.
    s.cell(10, 10).owner = 1;
    s.emp(3) = Empire{};
    s.emp(3).science = {0, 2, 2, 2, 2, 2, 2};
    s.emp(1).gold = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(joined(checkInvariants(s)), "");
    // In the middle of a turn troops may be aboard and on their way.
    s.emp(1).troopsEmbarked = 3;
    s.cell(1, 1).incomingTroops = 5;
    EXPECT_EQ(joined(checkStoredRanges(s)), "");
}
