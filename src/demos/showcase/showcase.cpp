/*
 * Shows four animated plasmas in turn on the emulated display and closes with a text screen. For
 * each effect runEffect has setUpEffect fill the palette and wave tables in the shared Showcase,
 * then loops over frames that step the phases, add table values into palette indices and present
 * the result. The same effect number must go to setUpEffect, advancePhases and drawEffect, because
 * wave ranges, phase steps and palette layout belong together. Fading rewrites the display's
 * palette and leaves paletteTable untouched.
 */
#include "demos/showcase/showcase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// The pixel loops also get an AVX2 version, chosen when the program starts on
// a processor that has it.
#if defined(__x86_64__) && defined(__GNUC__)
#define VARDAN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VARDAN_VECTOR_CLONES
#endif

namespace showcase {

namespace {

constexpr double programTwoPi = 6.2831852;  // the program's own value of 2π
constexpr int frameWidth = vga::screenWidth;

int roundEven(double v) { return int(std::nearbyint(v)); }

Colour randomColour(Showcase& s) {
    Colour c;
    c.r = std::int16_t(std::floor(s.rnd() * 64.0f));
    c.g = std::int16_t(std::floor(s.rnd() * 64.0f));
    c.b = std::int16_t(std::floor(s.rnd() * 64.0f));
    return c;
}

void gradient(Showcase& s, int first, Colour from, int last, Colour to) {
    makeGradient(s, first, from.r, from.g, from.b, last, to.r, to.g, to.b);
}

// Both ends are included and must lie within waveLow..waveHigh, as at() checks no range. The
// period is a divisor, so it has to be set to a non-zero value first. With amplitude 64 and period
// 60, j = 15 is a quarter turn and gives sine 64, cosine 0.
void fillWave(Showcase& s, int w, int from, int to) {
    const double amplitude = s.waveAmplitude[std::size_t(w)];
    const double period = s.wavePeriod[std::size_t(w)];
    for (int j = from; j <= to; ++j) {
        const double angle = double(j) / period * programTwoPi;
        s.sine[std::size_t(w)].at(j) = std::int16_t(roundEven(amplitude * std::sin(angle)));
        s.cosine[std::size_t(w)].at(j) = std::int16_t(roundEven(amplitude * std::cos(angle)));
    }
}

// a mod n with the sign of a, as the phases step through negative values.
std::int16_t stepMod(int a, int n) { return std::int16_t(a % n); }

}  // namespace

Showcase::Showcase(double clockSeconds)
    : generator(std::uint32_t(std::int64_t(clockSeconds * 1000))) {}

// Keeps the top 24 bits of the generator's 32, as many as a float holds exactly, so the conversion
// cannot round up to 1. That is why floor(rnd() * 64) ends at 63.
float Showcase::rnd() { return float(generator() >> 8) * 0x1p-24f; }

void storePaletteEntry(Showcase& s, int i, int r, int g, int b) {
    s.paletteTable[std::size_t(i & 255)] = {std::int16_t(r), std::int16_t(g), std::int16_t(b)};
}

// From 0 to 63 over entries 0..31 the step is 64 / 32 = 2: entry 0 gets 2, entry 30 gets 62, and
// entry 31 is clamped from 64 to 63. Equal ends still drift up by one: 0 to 0 over 16 entries
// steps by 1/16, so the ninth entry rounds to 1.
void makeGradient(Showcase& s, int first, int r1, int g1, int b1, int last, int r2, int g2, int b2) {
    const int n = last - first + 1;
    if (n <= 0) return;
    // The step is (end − start + 1) / n, so the first entry is one step past
    // the start colour and the last one past the end colour (then clamped).
    const double dr = double(r2 - r1 + 1) / n;
    const double dg = double(g2 - g1 + 1) / n;
    const double db = double(b2 - b1 + 1) / n;
    double r = r1, g = g1, b = b1;
    for (int i = first; i <= last; ++i) {
        r = std::clamp(r + dr, 0.0, 63.0);
        g = std::clamp(g + dg, 0.0, 63.0);
        b = std::clamp(b + db, 0.0, 63.0);
        storePaletteEntry(s, i, roundEven(r), roundEven(g), roundEven(b));
    }
}

// Colours 1 and 2 are the left and right ends at the top of a 16 × 16 grid, 3 and 4 those at the
// bottom. Both edges move down in whole steps, and makeGradient fills each row of 16 entries
// between them.
void makeColourGrid(Showcase& s, int r1, int g1, int b1, int r2, int g2, int b2, int r3, int g3,
                    int b3, int r4, int g4, int b4) {
    // Rounded steps can carry an edge past its corner: 63 / 16 = 3.94 becomes 4, and 16 rows reach
    // 64. The clamp in makeGradient absorbs this.
    const int sLeftR = roundEven((r3 - r1) / 16.0), sLeftG = roundEven((g3 - g1) / 16.0),
              sLeftB = roundEven((b3 - b1) / 16.0);
    const int sRightR = roundEven((r4 - r2) / 16.0), sRightG = roundEven((g4 - g2) / 16.0),
              sRightB = roundEven((b4 - b2) / 16.0);
    int lr = r1, lg = g1, lb = b1, rr = r2, rg = g2, rb = b2;
    for (int f = 1; f <= 16; ++f) {
        lr += sLeftR, lg += sLeftG, lb += sLeftB;
        rr += sRightR, rg += sRightG, rb += sRightB;
        makeGradient(s, 16 * f - 16, lr, lg, lb, 16 * f - 1, rr, rg, rb);
    }
}

// Moves c by the share m / 63 of its distance to 63: c = 21 at m = 21 gives 21 + 14 = 35.
int fade(int c, int m) { return roundEven(c - double((c - 63) * m) / 63.0); }

void setUpEffect(Showcase& s, int effect) {
    int waves = 3;
    switch (effect) {
    case 1:
    case 2: {
        const int count = effect == 1 ? 8 : 4;
        const int span = 256 / count;
        std::array<Colour, 8> c{};
        for (int i = 0; i < count; ++i) c[std::size_t(i)] = randomColour(s);
        // Each span runs to the next colour and the last returns to the first, so the palette is a
        // ring and an index wrapping from 255 to 0 meets a similar colour.
        for (int i = 0; i < count; ++i)
            gradient(s, span * i, c[std::size_t(i)], span * i + span - 1,
                     c[std::size_t((i + 1) % count)]);
        for (int w = 1; w <= 3; ++w) {
            s.waveAmplitude[std::size_t(w)] = std::int16_t(std::floor(s.rnd() * 128.0f));
            s.wavePeriod[std::size_t(w)] = std::int16_t(std::floor(s.rnd() * 90.0f) + 180);
        }
        break;
    }
    case 3:
        waves = 4;
        // Each quarter rises from black to a random colour and falls back, so an index wrapping
        // from 63 to 0 within its quarter stays among dark entries.
        for (int i = 0; i < 4; ++i) {
            const Colour c = randomColour(s);
            gradient(s, 64 * i, Colour{}, 64 * i + 31, c);
            gradient(s, 64 * i + 32, c, 64 * i + 63, Colour{});
        }
        for (int w = 1; w <= 4; ++w) {
            s.waveAmplitude[std::size_t(w)] = 64;
            s.wavePeriod[std::size_t(w)] = std::int16_t(std::floor(s.rnd() * 90.0f) + 60);
        }
        break;
    default:
        waves = 4;
        makeColourGrid(s, 0, 0, 0, 0, 0, 63, 63, 0, 0, 0, 0, 0);
        for (int w = 1; w <= 4; ++w) {
            s.waveAmplitude[std::size_t(w)] = 32;
            s.wavePeriod[std::size_t(w)] = std::int16_t(100 + std::floor(s.rnd() * 100.0f));
        }
        break;
    }
    // Effects 1 and 2 only index upwards from 0; effect 2 as far as 786.
    const int from = effect <= 2 ? 0 : -720;
    const int to = effect == 2 ? waveHigh : 720;
    for (int w = 1; w <= waves; ++w) fillWave(s, w, from, to);
    // An earlier effect may have left negative phases, and effects 1 and 2 do not fill their
    // tables below index 0.
    s.p.fill(0);
    s.q.fill(0);
    s.k = 0;
}

// Each offset is reduced by the period of its own wave, so a wrap lands on the same point of the
// wave: with period 200, 199 + 2 becomes 1, and −199 − 1 becomes 0. Offsets thus stay smaller in
// magnitude than the period, which bounds the table indices used in drawing.
void advancePhases(Showcase& s, int effect) {
    const auto P = [&](int w) { return int(s.wavePeriod[std::size_t(w)]); };
    auto& p = s.p;
    auto& q = s.q;
    switch (effect) {
    case 1:
    case 2:
        p[1] = stepMod(p[1] + 1, P(1));
        q[1] = stepMod(q[1] + 3, P(1));
        q[2] = stepMod(q[2] + 3, P(2));
        p[2] = stepMod(p[2] + 2, P(2));
        q[3] = stepMod(q[3] + 2, P(3));
        p[3] = stepMod(p[3] + 1, P(3));
        s.k = stepMod(s.k + (effect == 1 ? 1 : 4), 256);
        break;
    case 3:
        p[1] = stepMod(p[1] + 1, P(1));
        q[1] = stepMod(q[1] + 1, P(1));
        p[2] = stepMod(p[2] - 1, P(2));
        q[2] = stepMod(q[2] - 1, P(2));
        p[3] = stepMod(p[3] - 1, P(3));
        q[3] = stepMod(q[3] + 1, P(3));
        p[4] = stepMod(p[4] + 1, P(4));
        q[4] = stepMod(q[4] - 1, P(4));
        s.k = stepMod(s.k + 1, 256);
        break;
    default:
        q[1] = stepMod(q[1] + 1, P(1));
        p[1] = stepMod(p[1] + 1, P(1));
        q[2] = stepMod(q[2] - 1, P(2));
        p[2] = stepMod(p[2] + 1, P(2));
        q[3] = stepMod(q[3] + 1, P(3));
        p[3] = stepMod(p[3] - 1, P(3));
        q[4] = stepMod(q[4] - 1, P(4));
        p[4] = stepMod(p[4] - 1, P(4));
        s.k = stepMod(s.k + 1, 256);
        break;
    }
}

namespace {

// Effects 1 and 2 are a column sum, a row sum and the diagonal wave C3(x + y + p3).
VARDAN_VECTOR_CLONES
void drawDiagonalPlasma(const Showcase& s, bool blocks, std::uint8_t* frame) {
    const int columns = blocks ? 160 : 320, rows = blocks ? 100 : 200;
    const auto& S = s.sine;
    const auto& C = s.cosine;
    const auto& p = s.p;
    const auto& q = s.q;
    std::array<std::int16_t, 320> column{};
    for (int x = 0; x < columns; ++x)
        column[std::size_t(x)] = std::int16_t(S[1](x + p[1]) + C[2](x + p[2]));
    std::array<std::uint8_t, 320> values{};
    std::array<std::uint8_t, 320> line{};
    for (int y = 0; y < rows; ++y) {
        const auto row = std::int16_t(C[1](y + q[1]) + S[2](y + q[2]) + S[3](y + q[3]) + s.k);
        // Points at the entry for x = 0, so that diagonal[x] is C3(x + y + p3); subtracting
        // waveLow turns a wave position into an array index.
        const std::int16_t* diagonal = &C[3].values[std::size_t(y + p[3] - waveLow)];
        // Narrowing to a byte takes the sum modulo 256, negative sums included: 260 becomes 4 and
        // −1 becomes 255.
        for (int x = 0; x < columns; ++x)
            values[std::size_t(x)] = std::uint8_t(column[std::size_t(x)] + diagonal[x] + row);
        if (blocks) {
            for (int x = 0; x < 160; ++x)
                line[std::size_t(2 * x)] = line[std::size_t(2 * x + 1)] = values[std::size_t(x)];
            std::memcpy(frame + 2 * y * frameWidth, line.data(), frameWidth);
            std::memcpy(frame + (2 * y + 1) * frameWidth, line.data(), frameWidth);
        } else {
            std::memcpy(frame + y * frameWidth, values.data(), frameWidth);
        }
    }
}

// Effect 3: four plasmas interleaved in each 2 × 2 block, one per palette quarter.
// Every sum plus 256 is positive (amplitude 64, k ≥ 0), so mod 64 is the low six bits.
VARDAN_VECTOR_CLONES
void drawQuarterPlasmas(const Showcase& s, std::uint8_t* frame) {
    const auto& S = s.sine;
    const auto& C = s.cosine;
    const auto& p = s.p;
    const auto& q = s.q;
    const int k = s.k + 256;
    std::array<std::uint8_t, 160> a{}, b{}, c{}, d{};
    std::array<std::uint8_t, 320> top{}, bottom{};
    // Waves 1 and 3 depend on x alone here, so these pointers serve the whole frame; waves 2 and 4
    // also shift with y and are set again for each row.
    const std::int16_t* s1 = &S[1].values[std::size_t(p[1] - waveLow)];
    const std::int16_t* s3 = &S[3].values[std::size_t(p[3] - waveLow)];
    for (int y = 0; y < 100; ++y) {
        const auto r1 = std::int16_t(C[1](y + q[1]) + k), r2 = std::int16_t(C[2](y + q[2]) + k);
        const auto r3 = std::int16_t(C[3](y + q[3]) + k), r4 = std::int16_t(C[4](y + q[4]) + k);
        const std::int16_t* s2 = &S[2].values[std::size_t(y + p[2] - waveLow)];
        const std::int16_t* s4 = &S[4].values[std::size_t(y + p[4] - waveLow)];
        // The quarter's offset is added after the mask, so no plasma leaves its own 64 entries: a
        // sum of 286 masks to 30 and becomes 30, 94, 158 or 222.
        for (int x = 0; x < 160; ++x) {
            a[std::size_t(x)] = std::uint8_t((s1[x] + r1) & 63);
            b[std::size_t(x)] = std::uint8_t(((s2[x] + r2) & 63) + 64);
            c[std::size_t(x)] = std::uint8_t(((s3[x] + r3) & 63) + 128);
            d[std::size_t(x)] = std::uint8_t(((s4[x] + r4) & 63) + 192);
        }
        for (int x = 0; x < 160; ++x) {
            top[std::size_t(2 * x)] = a[std::size_t(x)];
            top[std::size_t(2 * x + 1)] = b[std::size_t(x)];
            bottom[std::size_t(2 * x)] = c[std::size_t(x)];
            bottom[std::size_t(2 * x + 1)] = d[std::size_t(x)];
        }
        std::memcpy(frame + 2 * y * frameWidth, top.data(), frameWidth);
        std::memcpy(frame + (2 * y + 1) * frameWidth, bottom.data(), frameWidth);
    }
}

// Effect 4: two separable sums folded into triangle waves pick row and column
// of the 16 × 16 colour grid.
VARDAN_VECTOR_CLONES
void drawColourGridPlasma(const Showcase& s, std::uint8_t* frame) {
    const auto& S = s.sine;
    const auto& C = s.cosine;
    const auto& p = s.p;
    const auto& q = s.q;
    std::array<std::int16_t, 320> columnA{}, columnB{};
    for (int x = 0; x < 320; ++x) {
        columnA[std::size_t(x)] = std::int16_t(C[1](x + p[1]) + C[4](x + p[4]));
        columnB[std::size_t(x)] = std::int16_t(C[2](x + p[2]) + C[3](x + p[3]));
    }
    std::array<std::uint8_t, 320> line{};
    for (int y = 0; y < 200; ++y) {
        const auto rowA = std::int16_t(S[1](y + q[1]) + S[4](y + q[4]) + s.k);
        const auto rowB = std::int16_t(S[2](y + q[2]) + S[3](y + q[3]) + s.k);
        for (int x = 0; x < 320; ++x) {
            // Folding runs up to 15 and back down, so neighbouring sums stay in the same or an
            // adjacent cell. A sum of −20 becomes 20, then 31 − 20 = 11; a sum of 40 masks to 8.
            // With column 11 and row 8 the entry is 16 * 8 + 11 = 139.
            auto sa = std::int16_t(columnA[std::size_t(x)] + rowA);
            auto sb = std::int16_t(columnB[std::size_t(x)] + rowB);
            sa = std::int16_t(sa < 0 ? -sa : sa);
            sb = std::int16_t(sb < 0 ? -sb : sb);
            auto a = std::int16_t(sa & 31);
            auto b = std::int16_t(sb & 31);
            a = std::int16_t(a > 15 ? 31 - a : a);
            b = std::int16_t(b > 15 ? 31 - b : b);
            line[std::size_t(x)] = std::uint8_t(16 * b + a);
        }
        std::memcpy(frame + y * frameWidth, line.data(), frameWidth);
    }
}

}  // namespace

void drawEffect(const Showcase& s, int effect, std::uint8_t* frame) {
    switch (effect) {
    case 1: drawDiagonalPlasma(s, true, frame); break;
    case 2: drawDiagonalPlasma(s, false, frame); break;
    case 3: drawQuarterPlasmas(s, frame); break;
    default: drawColourGridPlasma(s, frame); break;
    }
}

void writeFadedPalette(const Showcase& s, vga::Vga& display, int m) {
    for (int k = 0; k < 256; ++k) {
        const Colour& c = s.paletteTable[std::size_t(k)];
        display.setPaletteEntry(k, fade(c.r, m), fade(c.g, m), fade(c.b, m));
    }
}

int runEffect(Showcase& s, vga::Vga& display, int effect) {
    setUpEffect(s, effect);
    int shown = 0;
    for (int f = 1; f <= 1000; ++f) {
        // The level falls from 62 at f = 1 to 0 at f = 63; later frames keep that palette until
        // the fade-out.
        if (f < 64) writeFadedPalette(s, display, 63 - f);
        if (effect != 4) advancePhases(s, effect);
        drawEffect(s, effect, display.frame());
        if (effect == 4) advancePhases(s, effect);
        // A key at f = 20 finds level 43, and f becomes 980, where the fade-out has level 980 −
        // 937 = 43 as well. A key at f = 500 moves f to 937, so the next frame fades at level 1.
        if (display.pollKey()) {
            // Fade out from the brightness reached; a key during the fade-out
            // changes nothing.
            if (f < 64) f = 1000 - f;
            if (f < 937) f = 937;
        }
        if (f > 937) writeFadedPalette(s, display, f - 937);
        display.present();
        ++shown;
    }
    // Counted apart from f, which can jump: a key at f = 20 gives 20 frames before and 20 after
    // it, 40 in total.
    return shown;
}

void runShowcase(vga::Vga& display) {
    display.setGraphicsMode();
    Showcase s(display.clock());
    for (int effect = 1; effect <= 4; ++effect) runEffect(s, display, effect);
    display.setTextMode();
    display.setTextColour(14, 1);
    // The 7 + 73 = 80 characters colour the full row. print() already wraps after the last column,
    // so the line end added by printLine() leaves an empty row below the bar.
    display.printLine("Plasmas" + std::string(73, ' '));
    display.setTextColour(15, 0);
    display.printLine("A demo shipped with Vardanex, a new port by the Vardanex team.");
    display.printLine("Four plasmas from integer sine tables, each with a random palette.");
    display.printLine("Written in C++20 and SDL2; a key fades an effect out early.");
}

}  // namespace showcase
