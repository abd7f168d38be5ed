// Front distances and the panel's details rule on small fixture maps.
#include "flow/flow.h"
#include "support/state_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

using fixture::makeState;
using fixture::own;
using fixture::ownBlock;

namespace {

TEST(FrontDistance, WarFrontAndInlandWithoutSea) {
    // No sea: empire 1 holds rows 1..12, empire 2 rows 13..15, at war.
    GameState s = makeState(2);
    ownBlock(s, 1, 1, 12, 15, 1);
    ownBlock(s, 13, 1, 15, 15, 2);
    fixture::setRelation(s, 1, 2, war);
    computeFrontDistance(s);
    // A cell among its own land is never further than 4 (the relation with
    // oneself is alliance), so the inland rows stop there.
    const int expected[16] = {0, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 1, 2};
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 15; ++c) EXPECT_EQ(s.cell(r, c).frontDistance, expected[r]) << r << "," << c;
}

TEST(FrontDistance, IslandCoastAndRings) {
    GameState s = makeState(1);
    ownBlock(s, 4, 4, 12, 12, 1);  // 9 x 9 island
    computeFrontDistance(s);
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 15; ++c) {
            const bool land = r >= 4 && r <= 12 && c >= 4 && c <= 12;
            int ring = 0;
            if (land) ring = 1 + std::min(std::min(r - 4, 12 - r), std::min(c - 4, 12 - c));
            EXPECT_EQ(s.cell(r, c).frontDistance, land ? std::min(ring, 4) : 0) << r << "," << c;
        }
}

TEST(FrontDistance, RelationLevelsSeedTheBorder) {
    struct Case {
        int relation;
        int border;  // distance of the cells along the common border
    };
    const Case cases[] = {{war, 0}, {neutrality, 1}, {tradeRelation, 2}, {friendship, 3}, {alliance, 4}};
    for (const Case& k : cases) {
        GameState s = makeState(2);
        ownBlock(s, 1, 1, 15, 7, 1);
        ownBlock(s, 1, 8, 15, 15, 2);
        fixture::setRelation(s, 1, 2, k.relation);
        computeFrontDistance(s);
        for (int r = 1; r <= 15; ++r) {
            EXPECT_EQ(s.cell(r, 7).frontDistance, k.border) << "relation " << k.relation;
            EXPECT_EQ(s.cell(r, 8).frontDistance, k.border) << "relation " << k.relation;
            EXPECT_EQ(s.cell(r, 5).frontDistance, std::min(k.border + 2, 4)) << "relation " << k.relation;
            EXPECT_EQ(s.cell(r, 11).frontDistance, std::min(k.border + 3, 4)) << "relation " << k.relation;
        }
    }
}

TEST(FrontDistance, IsolatedCellsOfOneEmpireReachEachOther) {
    // A lone cell of empire 1 inside empire 2's land (neutral) is 1 away;
    // the war front at the bottom reaches through the sweeps.
    GameState s = makeState(3);
    ownBlock(s, 1, 1, 15, 15, 2);
    own(s, 3, 3, 1);
    ownBlock(s, 15, 1, 15, 15, 3);
    fixture::setRelation(s, 2, 3, war);
    computeFrontDistance(s);
    EXPECT_EQ(s.cell(3, 3).frontDistance, 1);
    EXPECT_EQ(s.cell(14, 8).frontDistance, 0);
    EXPECT_EQ(s.cell(13, 8).frontDistance, 1);
    EXPECT_EQ(s.cell(12, 8).frontDistance, 2);
    EXPECT_EQ(s.cell(2, 3).frontDistance, 1);  // next to the neutral cell
}

TEST(DetailsVisible, OwnNeighboursAndFullInformation) {
    struct Case {
        const char* name;
        int row, column;
        int infoLevel;  // about the cell's owner
        int visible;
    };
    // Empire 1 holds [5][5]; empire 2 holds [5][6] and [9][9]; [1][1] is sea.
    const Case cases[] = {
        {"own cell", 5, 5, 2, 1},
        {"foreign cell next to own", 5, 6, 0, 1},
        {"foreign cell far away", 9, 9, 0, 0},
        {"far away, general information", 9, 9, 1, 0},
        {"far away, full information", 9, 9, 2, 1},
        {"sea next to own", 4, 5, 2, 0},
        {"sea far away", 1, 1, 2, 0},
    };
    for (const Case& k : cases) {
        GameState s = makeState(2);
        own(s, 5, 5, 1);
        own(s, 5, 6, 2);
        own(s, 9, 9, 2);
        s.cursorRow = static_cast<std::int16_t>(k.row);
        s.cursorColumn = static_cast<std::int16_t>(k.column);
        const int owner = s.cell(k.row, k.column).owner;
        s.infoLevel[static_cast<std::size_t>(owner)] = static_cast<std::int16_t>(k.infoLevel);
        s.detailsVisible = 7;
        updateDetailsVisible(s);
        EXPECT_EQ(s.detailsVisible, k.visible) << k.name;
    }
}

}  // namespace
