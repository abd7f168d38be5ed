// A small world for the computer player's tests: a map of sea with the land
// cells a test places, three empires at neutrality, and a profile whose
// numbers the test sets.
#pragma once

#include "ai/ai.h"
#include "console/console.h"
#include "platform/headless/headless.h"
#include "state/game.h"

#include <gtest/gtest.h>

#include <cstddef>

class AiWorld : public ::testing::Test {
protected:
    platform::HeadlessPlatform platform;
    Console console{platform};
    Game game{console};
    GameState& s = game.state;
    AiProfile p;
    AiTurn t;

    void SetUp() override {
        initConstants(s);
        game.random.seed(1234);
        s.terrain[1] = TerrainType{"plain", 2, 2, 0, 10};
        s.terrain[2] = TerrainType{"hills", 1, 3, 0.5f, 6};
        setEmpires(3);
        s.currentEmpire = 1;
        s.turn = 1;
        for (int level = 1; level <= 5; ++level) p.threatWeight[static_cast<std::size_t>(level)] = 1;
        p.foodWeight = 1;
        p.resourceWeight = 1;
        p.upkeepHorizon = 10;
    }

    void setEmpires(int n) {
        s.empireCount = static_cast<std::int16_t>(n);
        s.livingEmpires = static_cast<std::int16_t>(n);
        for (int a = 1; a <= n; ++a) {
            Empire& e = s.emp(a);
            e.name = "Empire" + std::to_string(a);
            e.controller = "default.ai";
            e.population = 1000;
            e.trust = 1;
            for (int f = 1; f <= kScienceFields; ++f) e.science[static_cast<std::size_t>(f)] = 1;
            for (int b = 1; b <= n; ++b) setRelation(a, b, a == b ? alliance : neutrality);
        }
    }

    void setRelation(int a, int b, int level) {
        s.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = static_cast<std::int16_t>(level);
        s.relation[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] = static_cast<std::int16_t>(level);
    }
    int attitude(int a, int b) const {
        return s.attitude[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
    }

    Territory& own(int row, int col, int owner, int army = 0, int original = -1, int terrain = 1) {
        Territory& c = s.cell(row, col);
        c.owner = static_cast<std::int16_t>(owner);
        c.originalOwner = static_cast<std::int16_t>(original < 0 ? owner : original);
        c.terrain = static_cast<std::int16_t>(terrain);
        c.army = static_cast<std::int16_t>(army);
        return c;
    }
    // Fills a block of rows r1..r2, columns c1..c2 with land of `owner`.
    void block(int r1, int r2, int c1, int c2, int owner, int army = 0) {
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) own(r, c, owner, army);
    }
    // Every land cell, so no cell of the map is sea.
    void fillLand(int owner) { block(1, kMapSize, 1, kMapSize, owner); }
};
