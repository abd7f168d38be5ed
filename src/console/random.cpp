#include "console/random.h"

namespace {

constexpr std::uint32_t kWords = Mt19937::kWords;
constexpr std::uint32_t kShift = 397;

// One step of the recurrence: the upper bit of `a`, the lower 31 of `b`,
// shifted and folded into `far`.
inline std::uint32_t step(std::uint32_t a, std::uint32_t b, std::uint32_t far) {
    const std::uint32_t y = (a & 0x80000000u) | (b & 0x7fffffffu);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
}

// Written so that the compiler does several words at once, and so is the
// tempering of the words into draws, rather than one at each draw.
[[gnu::always_inline]] inline void renew(std::uint32_t* x, std::uint32_t* tempered) {
    // Words 0..226 read the old words 397 ahead; 227..622 the new ones
    // 227 behind: no step waits for one close before it.
    for (std::uint32_t i = 0; i < kWords - kShift; ++i) x[i] = step(x[i], x[i + 1], x[i + kShift]);
    for (std::uint32_t i = kWords - kShift; i < kWords - 1; ++i) x[i] = step(x[i], x[i + 1], x[i + kShift - kWords]);
    x[kWords - 1] = step(x[kWords - 1], x[0], x[kShift - 1]);
    for (std::uint32_t i = 0; i < kWords; ++i) {
        std::uint32_t z = x[i];
        z ^= z >> 11;
        z ^= (z << 7) & 0x9d2c5680u;
        z ^= (z << 15) & 0xefc60000u;
        z ^= z >> 18;
        tempered[i] = z;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same words, eight at a time where the processor can (whole-number
// operations: the very same words either way).
__attribute__((target("avx2"))) void renewEightAtATime(std::uint32_t* x, std::uint32_t* tempered) {
    renew(x, tempered);
}
void renewFourAtATime(std::uint32_t* x, std::uint32_t* tempered) { renew(x, tempered); }
#endif

}  // namespace

void Mt19937::regenerate() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool eight = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    if (eight)
        renewEightAtATime(state_.data(), tempered_.data());
    else
        renewFourAtATime(state_.data(), tempered_.data());
#else
    renew(state_.data(), tempered_.data());
#endif
    next_ = 0;
}

void Random::seedFromClock(double clockSeconds) {
    // Through int64 first: the product is positive and below 2^27, but a
    // direct double -> uint32 conversion would be undefined for anything else.
    seed(static_cast<std::uint32_t>(static_cast<std::int64_t>(clockSeconds * 1000)));
}

void Random::seed(std::uint32_t value) {
    gen_.seed(value);
    draws_ = 0;
}

