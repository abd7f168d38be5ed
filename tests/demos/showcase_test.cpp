// The four-plasma showcase: palette building, fades, wave tables, frames and
// the way keys cut an effect short.
#include "demo_machine.h"
#include "demos/showcase/showcase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using demotest::DemoMachine;
using showcase::Colour;
using showcase::Showcase;

TEST(ShowcasePalette, GradientStartsOneStepInAndEndsOneStepPastClamped) {
    struct Case {
        int first, last;
        Colour from, to;
        std::vector<int> reds;  // the red component of entries first..last
    };
    const Case cases[] = {
        // 0 → 63 over 32: 2, 4, … 62 and then 63 (clamped from 64).
        {0, 31, {63, 0, 0}, {0, 0, 63}, {}},
        // Steps of 1.5 meet halves: 1.5 → 2, 3, 4.5 → 4, 6.
        {10, 13, {0, 0, 0}, {5, 0, 0}, {2, 3, 4, 6}},
        // Downwards: (0 − 63 + 1) / 4 = −15.5 a step.
        {0, 3, {63, 0, 0}, {0, 0, 0}, {48, 32, 16, 1}},
        // One entry: the end colour plus one.
        {7, 7, {20, 0, 0}, {30, 0, 0}, {31}},
        {8, 8, {20, 0, 0}, {63, 0, 0}, {63}},
    };
    for (const Case& c : cases) {
        Showcase s(0);
        showcase::makeGradient(s, c.first, c.from.r, c.from.g, c.from.b, c.last, c.to.r, c.to.g,
                               c.to.b);
        for (std::size_t i = 0; i < c.reds.size(); ++i)
            EXPECT_EQ(s.paletteTable[std::size_t(c.first) + i].r, c.reds[i])
                << "gradient at " << c.first << " entry " << i;
    }
    Showcase s(0);
    showcase::makeGradient(s, 0, 0, 0, 0, 31, 0, 0, 63);
    // Red and green step by (0 − 0 + 1) / 32 too: 16/32 rounds to 0, 17/32 to 1.
    for (int i = 0; i < 32; ++i) {
        const auto rg = std::int16_t(i < 16 ? 0 : 1);
        EXPECT_EQ(s.paletteTable[std::size_t(i)], (Colour{rg, rg, std::int16_t(i < 31 ? 2 * i + 2 : 63)}))
            << i;
    }
    EXPECT_EQ(s.paletteTable[32], Colour{}) << "nothing past the last entry";
}

TEST(ShowcasePalette, ColourGridRowsRunBetweenTheLeftAndRightEdgeColours) {
    Showcase s(0);
    showcase::makeColourGrid(s, 0, 0, 0, 0, 0, 63, 63, 0, 0, 0, 0, 0);
    // Steps roundEven(63 / 16) = 4 and roundEven(−63 / 16) = −4: row f runs from
    // (4f, 0, 0) to (0, 0, 63 − 4f); row 16 from (64, 0, 0) to (0, 0, −1).
    EXPECT_EQ(s.paletteTable[0], (Colour{4, 0, 4}));    // 4 − 3/16, 60/16
    EXPECT_EQ(s.paletteTable[15], (Colour{1, 1, 60}));  // green steps by 1/16
    EXPECT_EQ(s.paletteTable[240], (Colour{60, 0, 0}));  // 64 − 63/16
    EXPECT_EQ(s.paletteTable[255], (Colour{1, 1, 0}));
    for (int i = 0; i < 256; ++i) {
        const Colour& c = s.paletteTable[std::size_t(i)];
        for (int v : {c.r, c.g, c.b}) {
            EXPECT_GE(v, 0) << i;
            EXPECT_LE(v, 63) << i;
        }
        EXPECT_EQ(c.g, i % 16 < 8 ? 0 : 1) << "green (b + 1) / 16, 8/16 rounding to 0";
    }
    // Down a column red grows and blue shrinks; along a row red falls, blue rises.
    EXPECT_LT(s.paletteTable[16 * 2 + 5].r, s.paletteTable[16 * 9 + 5].r);
    EXPECT_GT(s.paletteTable[16 * 2 + 5].b, s.paletteTable[16 * 9 + 5].b);
    EXPECT_GT(s.paletteTable[16 * 7 + 1].r, s.paletteTable[16 * 7 + 14].r);
}

TEST(ShowcaseFade, LevelZeroIsTheColourAndSixtyThreeIsWhite) {
    struct Case {
        int c, m, faded;
    };
    const Case cases[] = {{0, 0, 0},   {40, 0, 40},  {0, 63, 63}, {17, 63, 63}, {63, 30, 63},
                          {0, 1, 1},   {0, 32, 32},  {10, 1, 11}, {40, 10, 44}, {1, 62, 62},
                          {62, 1, 62}, {20, 53, 56}};
    for (const Case& c : cases) EXPECT_EQ(showcase::fade(c.c, c.m), c.faded) << c.c << " at " << c.m;
}

TEST(ShowcaseWaves, TablesFollowTheFormulaAndEffectTwoReachesItsDiagonal) {
    for (int effect = 1; effect <= 4; ++effect) {
        Showcase s(1234.5);
        showcase::setUpEffect(s, effect);
        const int waves = effect <= 2 ? 3 : 4;
        const int from = effect <= 2 ? 0 : -720;
        const int to = effect == 2 ? 786 : 720;
        for (int w = 1; w <= waves; ++w) {
            const int a = s.waveAmplitude[std::size_t(w)], p = s.wavePeriod[std::size_t(w)];
            if (effect <= 2) {
                EXPECT_GE(a, 0);
                EXPECT_LT(a, 128);
                EXPECT_GE(p, 180);
                EXPECT_LT(p, 270);
            } else if (effect == 3) {
                EXPECT_EQ(a, 64);
                EXPECT_GE(p, 60);
                EXPECT_LT(p, 150);
            } else {
                EXPECT_EQ(a, 32);
                EXPECT_GE(p, 100);
                EXPECT_LT(p, 200);
            }
            for (int j = from; j <= to; ++j) {
                const double angle = double(j) / p * 6.2831852;
                ASSERT_EQ(s.sine[std::size_t(w)](j), std::nearbyint(a * std::sin(angle)))
                    << effect << " S" << w << "(" << j << ")";
                ASSERT_EQ(s.cosine[std::size_t(w)](j), std::nearbyint(a * std::cos(angle)))
                    << effect << " C" << w << "(" << j << ")";
            }
        }
    }
}

TEST(ShowcaseFrame, FirstFramesLookUpTheTablesAtTheAdvancedPhases) {
    Showcase s(99.0);
    std::vector<std::uint8_t> frame(vga::frameBytes);
    const auto& S = s.sine;
    const auto& C = s.cosine;

    showcase::setUpEffect(s, 1);
    showcase::advancePhases(s, 1);  // p1 1, q1 3, q2 3, p2 2, q3 2, p3 1, k 1
    showcase::drawEffect(s, 1, frame.data());
    auto v1 = [&](int x, int y) {
        return std::uint8_t(S[1](x + 1) + C[2](x + 2) + C[3](x + y + 1) + C[1](y + 3) +
                            S[2](y + 3) + S[3](y + 2) + 1);
    };
    for (auto [x, y] : {std::pair{0, 0}, {17, 3}, {159, 99}}) {
        for (int dx : {0, 1})
            for (int dy : {0, 1})
                EXPECT_EQ(frame[std::size_t(2 * x + dx + 320 * (2 * y + dy))], v1(x, y))
                    << "effect 1 block " << x << "," << y;
    }

    showcase::setUpEffect(s, 2);
    showcase::advancePhases(s, 2);  // as effect 1 but k 4
    showcase::drawEffect(s, 2, frame.data());
    auto v2 = [&](int x, int y) {
        return std::uint8_t(S[1](x + 1) + C[2](x + 2) + C[3](x + y + 1) + C[1](y + 3) +
                            S[2](y + 3) + S[3](y + 2) + 4);
    };
    for (auto [x, y] : {std::pair{0, 0}, {300, 7}, {319, 199}})
        EXPECT_EQ(frame[std::size_t(x + 320 * y)], v2(x, y)) << "effect 2 " << x << "," << y;

    showcase::setUpEffect(s, 3);
    showcase::advancePhases(s, 3);  // p1 1, q1 1, p2 −1, q2 −1, p3 −1, q3 1, p4 1, q4 −1, k 1
    showcase::drawEffect(s, 3, frame.data());
    for (auto [x, y] : {std::pair{0, 0}, {80, 50}, {159, 99}}) {
        const int k = 1 + 256;
        EXPECT_EQ(frame[std::size_t(2 * x + 640 * y)], (S[1](x + 1) + C[1](y + 1) + k) % 64);
        EXPECT_EQ(frame[std::size_t(2 * x + 1 + 640 * y)], (S[2](x + y - 1) + C[2](y - 1) + k) % 64 + 64);
        EXPECT_EQ(frame[std::size_t(2 * x + 320 + 640 * y)], (S[3](x - 1) + C[3](y + 1) + k) % 64 + 128);
        EXPECT_EQ(frame[std::size_t(2 * x + 321 + 640 * y)],
                  (S[4](x + y + 1) + C[4](y - 1) + k) % 64 + 192);
    }

    // Effect 4 draws first and advances after: the first frame uses phases 0.
    showcase::setUpEffect(s, 4);
    showcase::drawEffect(s, 4, frame.data());
    auto fold = [](int v) { v = std::abs(v) % 32; return v > 15 ? 31 - v : v; };
    for (auto [x, y] : {std::pair{0, 0}, {123, 45}, {319, 199}}) {
        const int a = fold(C[1](x) + C[4](x) + S[1](y) + S[4](y));
        const int b = fold(C[2](x) + C[3](x) + S[2](y) + S[3](y));
        EXPECT_EQ(frame[std::size_t(x + 320 * y)], 16 * b + a) << "effect 4 " << x << "," << y;
    }
    showcase::advancePhases(s, 4);
    EXPECT_EQ(s.p[3], -1);
    EXPECT_EQ(s.q[2], -1);
    EXPECT_EQ(s.k, 1);
}

TEST(ShowcasePhases, NegativeStepsRunDownToMinusPeriodPlusOneAndBack) {
    Showcase s(5.0);
    showcase::setUpEffect(s, 3);
    const int period = s.wavePeriod[2];
    for (int f = 1; f < period; ++f) showcase::advancePhases(s, 3);
    EXPECT_EQ(s.p[2], -(period - 1));
    showcase::advancePhases(s, 3);
    EXPECT_EQ(s.p[2], 0);
    EXPECT_EQ(s.k, period % 256);
}

// Palette of the platform as shown, in 6-bit terms of entry `i`.
int shownRed(DemoMachine& m, int i) {
    std::uint8_t r, g, b;
    m.getPalette(i, r, g, b);
    return r >> 2;
}

TEST(ShowcaseRun, KeysCutTheEffectShortFromTheBrightnessReached) {
    struct Case {
        std::vector<int> keysAfter;  // presents before each key
        int frames;
    };
    const Case cases[] = {
        {{}, 1000},
        {{9}, 20},       // key in frame 10: frames 990..1000 follow
        {{9, 14}, 20},   // a key during the fade-out changes nothing
        {{0}, 2},        // key in frame 1: straight to 999
        {{99}, 163},     // key in frame 100: 937, then 938..1000
        {{950}, 1000},   // a key in the last 63 frames changes nothing
    };
    for (const Case& c : cases) {
        DemoMachine machine;
        vga::Vga display(machine);
        display.setGraphicsMode();
        for (int at : c.keysAfter) machine.pressAfter(at, 0x2D, 'x');
        Showcase s(3.0);
        std::vector<int> reds;  // entry 0's red as shown at each frame
        machine.onPresent = [&](int) { reds.push_back(shownRed(machine, 0)); };
        EXPECT_EQ(showcase::runEffect(s, display, 4), c.frames);
        ASSERT_EQ(int(reds.size()), c.frames);
        EXPECT_EQ(reds.back(), 63) << "every effect ends white";
        if (c.keysAfter == std::vector<int>{9}) {
            // Entry 0 of effect 4 is (4, 0, 4). Frame 10 fades in to level 53
            // and, as frame 990, fades out from that same level; frames 991 to
            // 1000 then brighten it to white.
            EXPECT_EQ(reds[8], showcase::fade(4, 54));
            EXPECT_EQ(reds[9], showcase::fade(4, 53));
            EXPECT_EQ(reds[10], showcase::fade(4, 54));
            EXPECT_EQ(reds[11], showcase::fade(4, 55));
            EXPECT_EQ(reds[18], showcase::fade(4, 62));
        }
    }
}

TEST(ShowcaseRun, WithoutKeysFourThousandFramesThenTheTitleBar) {
    DemoMachine machine;
    vga::Vga display(machine);
    int graphicsFrames = 0, whiteBetween = 0;
    machine.onPresent = [&](int n) {
        if (display.mode() != vga::Vga::Mode::Graphics) return;
        ++graphicsFrames;
        // The last frame of each effect is white before the next one fades in.
        if (n % 1000 == 0 && shownRed(machine, 200) == 63 && shownRed(machine, 3) == 63) ++whiteBetween;
    };
    showcase::runShowcase(display);
    EXPECT_EQ(graphicsFrames, 4000);
    EXPECT_EQ(whiteBetween, 4);
    ASSERT_EQ(display.mode(), vga::Vga::Mode::Text);
    std::string title;
    for (int c = 0; c < 80; ++c) {
        title += char(display.textCell(0, c).character);
        EXPECT_EQ(display.textCell(0, c).attribute, 14 | 1 << 4) << "column " << c;
    }
    EXPECT_EQ(title, "Plasmas" + std::string(73, ' '));
    int creditLines = 0;
    for (int row = 1; row < 25; ++row)
        if (display.textCell(row, 0).character != ' ') {
            ++creditLines;
            EXPECT_EQ(display.textCell(row, 0).attribute, 15) << "white on black";
        }
    EXPECT_EQ(creditLines, 3);
}

}  // namespace
