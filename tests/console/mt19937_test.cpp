// The game's generator must give exactly the standard library's sequence:
// every game and replay depends on it.
#include "console/mt19937.h"
#include "console/random.h"

#include <gtest/gtest.h>

#include <random>

TEST(Mt19937, GivesTheStandardSequenceForEverySeed) {
    // Seeds at the edges, the default, and game clocks (seconds * 1000).
    for (std::uint32_t seed : {0u, 1u, 5489u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 43200000u, 86399999u, 12345678u}) {
        std::mt19937 expected(seed);
        Mt19937 ours(seed);
        // Several regenerations of the state, and the words at their seams.
        for (int i = 0; i < 624 * 5 + 7; ++i) ASSERT_EQ(ours(), expected()) << "seed " << seed << ", draw " << i;
    }
}

TEST(Mt19937, StaysWithTheStandardSequenceOverALongRunAndAReseed) {
    std::mt19937 expected;
    Mt19937 ours;
    for (int i = 0; i < 2'000'000; ++i) ASSERT_EQ(ours(), expected()) << "draw " << i;
    // A reseed in the middle of a state starts again from the seed alone.
    expected.seed(777);
    ours.seed(777);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours(), expected()) << "after reseed, draw " << i;
}

TEST(Mt19937, GameDrawsAreTheStandardGeneratorsShiftedAndScaled) {
    Random random;
    random.seedFromClock(43200.0);
    std::mt19937 expected(43200000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(random.randomUnit(), static_cast<float>(expected() >> 8) * 0x1p-24f) << "draw " << i;
}

TEST(Mt19937, DiscardLeavesTheSequenceWhereDrawingWouldHave) {
    // Runs that stay inside one state, reach its end exactly, cross one or
    // several regenerations, and none at all.
    for (std::uint64_t run : {0u, 1u, 5u, 623u, 624u, 625u, 1248u, 2000u}) {
        for (int before : {0, 1, 300, 623, 624}) {
            std::mt19937 expected(43200000u);
            Mt19937 ours(43200000u);
            for (int i = 0; i < before; ++i) ASSERT_EQ(ours(), expected());
            expected.discard(run);
            ours.discard(run);
            for (int i = 0; i < 700; ++i)
                ASSERT_EQ(ours(), expected()) << "run " << run << " after " << before << ", draw " << i;
        }
    }
    Random random, drawn;
    random.seed(99);
    drawn.seed(99);
    for (int i = 0; i < 10; ++i) drawn.randomUnit();
    random.discard(10);
    EXPECT_EQ(random.drawCount(), drawn.drawCount());
    EXPECT_EQ(random.randomUnit(), drawn.randomUnit());
}
