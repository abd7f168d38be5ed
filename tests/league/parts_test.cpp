// A tournament in parts: the records a part writes read back bit for bit,
// the merge puts them back in the tournament's order, and refuses parts that
// do not make one whole tournament.
#include "league/league_games.h"
#include "league/league_parts.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace league;
using testsupport::ScratchDirectory;

namespace {

// Both tests start from this one setup. The 10 games are two series of 5: one with the scenario's
// own controllers, one for the only pair of profiles. The loops over g below count to a fixed 10,
// so a change to the scenarios, profiles or games here must be carried over to them.
TournamentSetup smallSetup() {
    TournamentSetup s;
    s.scenarios = {"duel.scn"};
    s.profiles = {"a.ai", "b.ai"};
    s.games = 5;  // 10 games in all
    s.rounds = 30;
    s.clock = 1234.5;
    return s;
}

// Game g of the tournament, told apart by every field.
GameRecord recordOf(int g) {
    GameRecord r;
    r.empireCount = 2 + g % 2;
    // Runs through 0, 1 and 2, so games without a winner (0) make the round trip too.
    r.winner = g % 3;
    r.rounds = 10 + g;
    r.openingChanges = 7 * g;
    r.storeAtLimit = g % 4 == 1;
    r.reference = g % 4;
    // Slot 0 and the slots past empireCount keep their defaults.
    for (int e = 1; e <= r.empireCount; ++e) {
        EmpireRecord& m = r.empires[std::size_t(e)];
        m.controller = e == 1 ? "a.ai" : "b.ai";
        m.attacks = g + e;
        m.turnsPlayed = 3 * g;
        m.allies = 0.1 * g + e;  // fractions that have no short decimal form
        m.partners = 1.0 / 3 + g;
        m.tradeArea = 12.25 * e;
        m.aliveAtScienceRound = e == 2;
        m.scienceAtScienceRound = 2.0 / 7;
        r.names[std::size_t(e)] = "Old, Kingdom " + std::to_string(e);
    }
    // Only games 0 to 4 get land, g + 1 rows each, so records with and without rows are both
    // covered. Game 3 has three empires and gets {0,0,0,9} up to {0,3,6,9}; game 2 has two, so its
    // last column stays 0.
    if (g < 5)
        for (int k = 0; k <= g; ++k) r.land.push_back({0, std::int16_t(k), std::int16_t(2 * k), std::int16_t(r.empireCount == 3 ? 9 : 0)});
    return r;
}

// Picks the games by the same inPart rule for every part and keeps them in ascending order, so the
// header alone decides which records the file holds.
void writePart(const ScratchDirectory& dir, const std::string& name, const PartHeader& h) {
    std::vector<GameRecord> mine;
    for (int g = 0; g < 10; ++g)
        if (inPart(std::size_t(g), h.part, h.parts)) mine.push_back(recordOf(g));
    dir.write(name, partText(h, mine));
}

// Compares field by field, so a field added to either record type goes unchecked until it is added
// here and in recordOf.
void expectSame(const GameRecord& a, const GameRecord& b, int g) {
    EXPECT_EQ(a.winner, b.winner) << g;
    EXPECT_EQ(a.rounds, b.rounds) << g;
    EXPECT_EQ(a.openingChanges, b.openingChanges) << g;
    EXPECT_EQ(a.storeAtLimit, b.storeAtLimit) << g;
    EXPECT_EQ(a.reference, b.reference) << g;
    EXPECT_EQ(a.empireCount, b.empireCount) << g;
    EXPECT_EQ(a.land, b.land) << g;
    EXPECT_EQ(a.names, b.names) << g;
    // Covers every slot, not just those up to empireCount, so a value read back into an unused
    // slot shows up as well.
    for (int e = 0; e <= kMaxEmpires; ++e) {
        const EmpireRecord &x = a.empires[std::size_t(e)], &y = b.empires[std::size_t(e)];
        EXPECT_EQ(x.controller, y.controller) << g;
        EXPECT_EQ(x.attacks, y.attacks) << g;
        EXPECT_EQ(x.turnsPlayed, y.turnsPlayed) << g;
        EXPECT_EQ(x.allies, y.allies) << g;  // bit for bit, not near
        EXPECT_EQ(x.partners, y.partners) << g;
        EXPECT_EQ(x.tradeArea, y.tradeArea) << g;
        EXPECT_EQ(x.aliveAtScienceRound, y.aliveAtScienceRound) << g;
        EXPECT_EQ(x.scienceAtScienceRound, y.scienceAtScienceRound) << g;
    }
}

}  // namespace

TEST(LeagueParts, MergedPartsGiveBackEveryRecordInOrder) {
    ScratchDirectory dir;
    const std::string command = "vardan-league --tournament --games 5 --rounds 30 --clock 1234.5";
    // Three parts of 4, 3 and 3 games, given in another order.
    for (long k = 1; k <= 3; ++k) writePart(dir, "part" + std::to_string(k), {smallSetup(), command, k, 3});
    const Merged m = mergeParts({"part3", "part1", "part2"});
    EXPECT_EQ(m.header.command, command);
    EXPECT_EQ(m.header.parts, 3);
    EXPECT_EQ(m.header.setup.profiles, smallSetup().profiles);
    EXPECT_EQ(m.header.setup.clock, 1234.5);
    // Stops the test on a wrong count, since the loop below indexes ten records.
    ASSERT_EQ(m.records.size(), 10u);
    for (int g = 0; g < 10; ++g) expectSame(m.records[std::size_t(g)], recordOf(g), g);
}

TEST(LeagueParts, RefusesPartsThatAreNotOneTournament) {
    ScratchDirectory dir;
    const std::string command = "vardan-league --tournament --games 5 --rounds 30 --clock 1234.5";
    writePart(dir, "one", {smallSetup(), command, 1, 2});
    writePart(dir, "two", {smallSetup(), command, 2, 2});
    // Differs from the first part only in its rounds, 31 against 30. The command text is the same,
    // so the refusal has to come from comparing the setups.
    TournamentSetup longer = smallSetup();
    longer.rounds = 31;
    writePart(dir, "other", {longer, command, 2, 2});
    const std::string whole = dir.read("two");
    // Cuts just after the last line break in the first half, so what is missing is whole records
    // and not the end of a line.
    dir.write("short", whole.substr(0, whole.rfind('\n', whole.size() / 2) + 1));  // whole lines
    dir.write("long", whole + "record 0 1 0 0 2 0 0\n");
    std::string wrongEmpires = whole;
    // This is game 1 as recordOf makes it: winner 1, 11 rounds, 7 opening changes, store at limit,
    // 3 empires, 2 land rows, reference 1. Only the empire count changes, to 12. The 23 is the
    // length of the searched text with both line breaks; if recordOf or the format changes, the
    // search fails and replace throws.
    wrongEmpires.replace(wrongEmpires.find("\nrecord 1 11 7 1 3 2 1\n"), 23, "\nrecord 1 11 7 1 12 2 1\n");
    dir.write("empires", wrongEmpires);
    dir.write("text", "just some notes\n");
    struct Case {
        std::vector<std::string> files;
        // A fragment of the expected message, not the whole of it.
        const char* says;
    };
    const Case cases[] = {
        {{"one"}, "part 2 of 2 is missing"},
        {{"one", "two", "two"}, "part 2 is also two"},
        {{"one", "other"}, "another tournament"},
        {{"one", "short"}, "ends early"},
        {{"one", "long"}, "more than the part's games"},
        {{"one", "empires"}, "out of range"},
        {{"text"}, "not a part file"},
        {{"nosuch"}, "cannot be read"},
        {{}, "no part"},
    };
    for (const Case& c : cases) {
        try {
            mergeParts(c.files);
            // Without this, a merge that wrongly succeeds would pass unnoticed.
            ADD_FAILURE() << "merged: " << c.says;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(LeagueParts, AStoreAtItsLimitIsSeen) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*set)(GameState&);
        bool atLimit;
    };
    // The 32766 and 32767 cases pin the boundary: one below the 16-bit maximum is not yet at the
    // limit. Gold is also checked at the bottom of the 32-bit range, written as a subtraction
    // because 2147483648 does not fit an int.
    const Case cases[] = {
        {"nothing", [](GameState&) {}, false},
        {"ships 32766", [](GameState& s) { s.emp(2).ships = 32766; }, false},
        {"ships 32767", [](GameState& s) { s.emp(2).ships = 32767; }, true},
        {"troops at sea", [](GameState& s) { s.emp(1).troopsAtSea = 32767; }, true},
        {"gold in debt", [](GameState& s) { s.emp(1).gold = -2147483647 - 1; }, true},
        {"population", [](GameState& s) { s.emp(2).population = 2147483647; }, true},
        {"an army", [](GameState& s) { s.cell(15, 15).army = 32767; }, true},
        {"mills", [](GameState& s) { s.cell(1, 1).mills = 32767; }, true},
        {"incoming troops", [](GameState& s) { s.cell(7, 3).incomingTroops = 32767; }, true},
        {"an investment", [](GameState& s) { s.investment[4] = 2147483647; }, true},
        // An empire beyond the scenario's count holds nothing of the game.
        {"empire 3 of 2", [](GameState& s) { s.emp(3).ships = 32767; }, false},
    };
    // Each case gets a fresh state with ordinary gold and an ordinary army, so "nothing" also
    // shows that stores in use are not reported. The setter runs last and may overwrite them, as
    // the debt case does.
    for (const Case& c : cases) {
        GameState s;
        s.empireCount = 2;
        s.emp(1).gold = 5000;
        s.cell(8, 8).army = 1200;
        c.set(s);
        EXPECT_EQ(storeAtLimit(s), c.atLimit) << c.what;
    }
}
