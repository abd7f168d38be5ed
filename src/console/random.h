// The game's random numbers: uniform singles in [0, 1).
#pragma once

#include "console/mt19937.h"

#include <cstdint>

class Random {
public:
    // seed = uint32_t(int64_t(clockSeconds * 1000)): the same clock, the same game.
    void seedFromClock(double clockSeconds);
    void seed(std::uint32_t value);
    // The next draw: (gen() >> 8) * 2^-24, a single in [0, 1). Defined here:
    // a computer turn takes hundreds of draws, each worth no more than a call.
    float randomUnit() {
        ++draws_;
        return static_cast<float>(gen_() >> 8) * 0x1p-24f;
    }
    // Passes over `count` draws whose values nothing looks at: the draws
    // that follow are the ones they would be after drawing them all.
    void discard(std::uint64_t count) {
        draws_ += count;
        gen_.discard(count);
    }
    std::uint64_t drawCount() const { return draws_; }

private:
    Mt19937 gen_;
    std::uint64_t draws_ = 0;
};
