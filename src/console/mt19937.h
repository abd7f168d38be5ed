// MT19937: the very sequence of std::mt19937, seed for seed and word for word
// (a test holds it to the standard library's), kept in 32-bit words.
//
// The game's draws are the standard generator's, but a computer turn takes
// hundreds of them, and the library regenerates its state one 64-bit word at
// a time. Here the regeneration is written so that the compiler does it
// several words at once, and so is the tempering of the words into draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Mt19937 {
public:
    static constexpr std::uint32_t kDefaultSeed = 5489u;

    explicit Mt19937(std::uint32_t value = kDefaultSeed) { seed(value); }

    void seed(std::uint32_t value) {
        state_[0] = value;
        for (std::uint32_t i = 1; i < kWords; ++i)
            state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
        next_ = kWords;
    }

    std::uint32_t operator()() {
        if (next_ >= kWords) regenerate();
        return tempered_[next_++];
    }

    // Passes over `count` words as if they had been drawn. The state still
    // goes through every regeneration on the way (each word depends on the
    // ones before), but nothing is read of the words passed over.
    void discard(std::uint64_t count) {
        while (count > 0) {
            if (next_ >= kWords) regenerate();
            const std::uint64_t left = kWords - next_;
            const std::uint32_t taken = static_cast<std::uint32_t>(count < left ? count : left);
            next_ += taken;
            count -= taken;
        }
    }

private:
    static constexpr std::uint32_t kWords = 624;
    static constexpr std::uint32_t kShift = 397;

    // One step of the recurrence: the upper bit of `a`, the lower 31 of `b`,
    // shifted and folded into `far`.
    static std::uint32_t step(std::uint32_t a, std::uint32_t b, std::uint32_t far) {
        const std::uint32_t y = (a & 0x80000000u) | (b & 0x7fffffffu);
        return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
    }

    void regenerate() {
        std::uint32_t* x = state_.data();
        // Words 0..226 read the old words 397 ahead; 227..622 the new ones
        // 227 behind: no step waits for one close before it.
        for (std::uint32_t i = 0; i < kWords - kShift; ++i) x[i] = step(x[i], x[i + 1], x[i + kShift]);
        for (std::uint32_t i = kWords - kShift; i < kWords - 1; ++i)
            x[i] = step(x[i], x[i + 1], x[i + kShift - kWords]);
        x[kWords - 1] = step(x[kWords - 1], x[0], x[kShift - 1]);
        // Every word tempered at once, in a loop the compiler runs several
        // words a step, rather than one at each draw.
        for (std::uint32_t i = 0; i < kWords; ++i) {
            std::uint32_t z = x[i];
            z ^= z >> 11;
            z ^= (z << 7) & 0x9d2c5680u;
            z ^= (z << 15) & 0xefc60000u;
            z ^= z >> 18;
            tempered_[i] = z;
        }
        next_ = 0;
    }

    std::array<std::uint32_t, kWords> state_{};
    std::array<std::uint32_t, kWords> tempered_{};  // the draws of the words in state_
    std::uint32_t next_ = kWords;
};
