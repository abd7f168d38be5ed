// The computer turn as a whole: what it shows while a human plays, and that a
// bad profile stops it before anything changed.
#include "ai_fixture.h"

#include "console/fatal.h"
#include "resolution/economy.h"
#include "support/runner.h"
#include "support/screen.h"

#include <string>

namespace {

class ComputerTurn : public AiWorld {
protected:
    testsupport::ScratchDirectory dir;
    void SetUp() override {
        AiWorld::SetUp();
        std::string profile;
        for (int i = 1; i <= 36; ++i) profile += (i == 15 ? "1" : ".2") + std::string("\r\n");
        dir.write("default.ai", profile);
        block(2, 4, 2, 4, 1, 3);
        block(10, 12, 10, 12, 2, 3);
        block(2, 4, 10, 12, 3, 3);
        recountAggregates(s);
    }
};

TEST_F(ComputerTurn, AnnouncedOnlyWhileAHumanPlays) {
    for (int humans : {0, 1}) {
        console.clearScreen();
        s.humanPlayers = static_cast<std::int16_t>(humans);
        playComputerTurn(game);
        EXPECT_EQ(testsupport::screenLine(console, 1), humans ? "Empire1's turn..." : "") << humans;
        EXPECT_EQ(console.row(), humans ? 2 : 1);
    }
}

TEST_F(ComputerTurn, MissingOrShortProfileStopsBeforeAnythingChanges) {
    dir.write("short.ai", "1\r\n2\r\n");
    for (const char* name : {"missing.ai", "short.ai", "../default.ai"}) {
        s.emp(1).controller = name;
        s.emp(1).taxRate = 0.33f;
        s.attitude[1][2] = -1;
        const GameState before = s;
        const auto draws = game.random.drawCount();
        EXPECT_THROW(playComputerTurn(game), FatalError) << name;
        EXPECT_EQ(s.emp(1).taxRate, 0.33f);
        EXPECT_EQ(s.attitude[1][2], -1);
        EXPECT_EQ(s.emp(1).gold, before.emp(1).gold);
        EXPECT_EQ(game.random.drawCount(), draws);
    }
}

TEST_F(ComputerTurn, AProfileEditedBetweenTurnsTakesEffectAndABrokenOneStillStops) {
    // A morale floor no rate can pass: the tax rate is the profile's minimum,
    // so every turn shows which text it played by.
    auto profileWithMinimumTax = [](const std::string& rate) {
        std::string text;
        for (int i = 1; i <= 36; ++i) text += (i == 13 ? "50" : i == 14 ? rate : ".2") + std::string("\r\n");
        return text;
    };
    struct Turn {
        const char* what;
        std::string text;
        float taxRate;  // 0: the turn must stop with `error`
        const char* error;
    } turns[] = {
        {"first", profileWithMinimumTax(".07"), 0.07f, ""},
        {"unchanged", profileWithMinimumTax(".07"), 0.07f, ""},
        {"edited", profileWithMinimumTax(".11"), 0.11f, ""},
        {"cut short", "1\r\n2\r\n", 0, "Input past end of file"},
        {"mended", profileWithMinimumTax(".11"), 0.11f, ""},
        {"back", profileWithMinimumTax(".07"), 0.07f, ""},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.what);
        dir.write("default.ai", turn.text);
        s.emp(1).taxRate = 0.33f;
        if (turn.taxRate == 0) {
            try {
                playComputerTurn(game);
                ADD_FAILURE() << "no error";
            } catch (const FatalError& e) {
                EXPECT_EQ(e.text, turn.error);
                EXPECT_NE(e.fileLine().find("default.ai"), std::string::npos) << e.fileLine();
            }
            EXPECT_EQ(s.emp(1).taxRate, 0.33f);
        } else {
            playComputerTurn(game);
            EXPECT_EQ(s.emp(1).taxRate, turn.taxRate);
        }
    }
}

TEST_F(ComputerTurn, LandingIsReportedWhileAHumanPlaysAndWaitsForAKey) {
    own(5, 5, 2);
    recountAggregates(s);
    s.humanPlayers = 1;
    s.emp(1).troopsAtSea = 40;
    platform.pushKey(" ");
    t.landingSite = Site{5, 3};
    own(5, 3, 2);
    console.clearScreen();
    embarkAndLand(game, t);
    EXPECT_EQ(testsupport::screenLine(console, 1), "Empire1 disembarks on 3  5");
    EXPECT_EQ(testsupport::cellColour(console, 1, 1), s.empireColour[1]);
    EXPECT_EQ(testsupport::cellColour(console, 1, 9), 7);
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(s.cell(5, 3).incomingTroops, 40);
}

TEST_F(ComputerTurn, SpendingDrawsOnlyUnderItsConditions) {
    // No gold: no military budget, no naval draw, no development draw.
    s.emp(1).gold = 0;
    const auto none = game.random.drawCount();
    spendGold(game, p, t);
    EXPECT_EQ(game.random.drawCount(), none);
    // Gold, development chance 1: r1 only, then a church draw per owned cell
    // in the one pass (9 cells). The naval draw comes first, but only while
    // the treasury flow is not negative: here the 27 soldiers cost more than
    // the interest brings.
    p.developmentChance = 1;
    p.peaceBudgetShare = 0;
    struct Case {
        int army;
        unsigned draws;
    } cases[] = {{3, 1 + 9}, {0, 1 + 1 + 9}};
    for (const Case& c : cases) {
        block(2, 4, 2, 4, 1, c.army);
        recountAggregates(s);
        s.emp(1).gold = 100;
        const auto before = game.random.drawCount();
        spendGold(game, p, t);
        EXPECT_EQ(game.random.drawCount() - before, c.draws) << c.army;
    }
    // Development chance 0 and full morale: r1, r2, then learning's draw.
    p.developmentChance = 0;
    s.emp(1).morale = 1;
    s.emp(1).gold = 100;
    const auto learning = game.random.drawCount();
    spendGold(game, p, t);
    EXPECT_EQ(game.random.drawCount() - learning, 1u + 1u + 1u + 1u);
}

}  // namespace
