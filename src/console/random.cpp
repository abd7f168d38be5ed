#include "console/random.h"

void Random::seedFromClock(double clockSeconds) {
    // Through int64 first: the product is positive and below 2^27, but a
    // direct double -> uint32 conversion would be undefined for anything else.
    seed(static_cast<std::uint32_t>(static_cast<std::int64_t>(clockSeconds * 1000)));
}

void Random::seed(std::uint32_t value) {
    gen_.seed(value);
    draws_ = 0;
}

