// demo: four plasma effects one after the other, each with a fresh random
// palette and waves, fading in from white and out to white, then a title bar
// "Plasmas" on the text screen. Pictures come from integer wave tables filled
// before the first frame of an effect; a frame only looks them up.
#pragma once

#include "demos/vga/vga.h"

#include <array>
#include <cstdint>
#include <random>

namespace showcase {

struct Colour {
    std::int16_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

// Wave tables S1..S4 and C1..C4 over j = −720 … 786. The upper end is past the
// 720 the effects fill at most with their own loops: effect 2's diagonal index
// x + y + p3 reaches 319 + 199 + 268 = 786, so its tables are filled that far
// and the picture has no seam in its lower right corner.
constexpr int waveLow = -720;
constexpr int waveHigh = 786;

struct WaveTable {
    std::array<std::int16_t, waveHigh - waveLow + 1> values{};
    std::int16_t operator()(int j) const { return values[std::size_t(j - waveLow)]; }
    std::int16_t& at(int j) { return values[std::size_t(j - waveLow)]; }
};

struct Showcase {
    std::array<Colour, 256> paletteTable{};
    std::array<std::int16_t, 5> waveAmplitude{};  // [1..4]
    std::array<std::int16_t, 5> wavePeriod{};     // [1..4]
    std::array<WaveTable, 5> sine{}, cosine{};    // [1..4]
    // Phase offsets p[w], q[w] and the colour offset k of the running effect.
    std::array<std::int16_t, 5> p{}, q{};
    std::int16_t k = 0;
    std::mt19937 generator;

    // Seeded like every program of the package: milliseconds of the clock.
    explicit Showcase(double clockSeconds);
    // A uniform single in [0, 1).
    float rnd();
};

void storePaletteEntry(Showcase& s, int i, int r, int g, int b);
void makeGradient(Showcase& s, int first, int r1, int g1, int b1, int last, int r2, int g2, int b2);
void makeColourGrid(Showcase& s, int r1, int g1, int b1, int r2, int g2, int b2, int r3, int g3,
                    int b3, int r4, int g4, int b4);
// A component c at fade level m: 0 is c itself, 63 is white.
int fade(int c, int m);

// An effect's palette, waves and tables, with phases and k at 0.
void setUpEffect(Showcase& s, int effect);
// The phase advance and drawing of one frame (effect 4 advances after drawing).
void advancePhases(Showcase& s, int effect);
void drawEffect(const Showcase& s, int effect, std::uint8_t* frame);
// The display palette: every entry of paletteTable faded to level m.
void writeFadedPalette(const Showcase& s, vga::Vga& display, int m);

// Frames 1..1000 of one effect on the display, cut short by a key. Returns the
// number of frames shown.
int runEffect(Showcase& s, vga::Vga& display, int effect);
// The whole program: mode switch, the four effects, the title bar and credits.
void runShowcase(vga::Vga& display);

}  // namespace showcase
