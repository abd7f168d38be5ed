// MT19937: the very sequence of std::mt19937, seed for seed and word for word
// (a test holds it to the standard library's), kept in 32-bit words.
//
// The game's draws are the standard generator's, but a computer turn takes
// hundreds of them, and the library regenerates its state one 64-bit word at
// a time. Here the regeneration (random.cpp) is written so that the compiler
// does it several words at once, and so is the tempering of the words into
// draws; draws nobody looks at can be passed over without reading them.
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

    static constexpr std::uint32_t kWords = 624;

private:
    // The next 624 words of the state and their draws; then next_ = 0.
    // (Out of line: it runs once every 624 draws, and on a processor with
    // wider vectors it takes the wider instructions.)
    void regenerate();

    std::array<std::uint32_t, kWords> state_{};
    std::array<std::uint32_t, kWords> tempered_{};  // the draws of the words in state_
    std::uint32_t next_ = kWords;
};
