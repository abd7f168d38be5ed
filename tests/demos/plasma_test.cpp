// The six plasma programs: palettes, the rounding and wrap of the sums, which
// pixels each writes, what the presented picture shows and how each ends.
#include "demo_machine.h"
#include "demos/plasma/plasma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

using demotest::DemoMachine;
using plasma::Program;
using vga::Rgb6;

// Each call gets its own machine and display, so no palette carries over from the program before.
// Graphics mode is set before the palette because entries a program leaves alone, such as 0 in
// plasma, must show the default.
std::array<Rgb6, 256> paletteOf(Program program) {
    DemoMachine machine;
    vga::Vga display(machine);
    display.setGraphicsMode();
    plasma::setUpPalette(display, program);
    std::array<Rgb6, 256> p;
    for (int i = 0; i < 256; ++i) p[std::size_t(i)] = display.paletteEntry(i);
    return p;
}

TEST(PlasmaPalette, RampsEndAsTheLaterWriteLeavesThem) {
    struct Case {
        Program program;
        int index;
        Rgb6 colour;
    };
    // fluxa entry 100 is 37 steps into the second ramp, so red is 37 and blue stays 63; entry 200
    // is 11 steps into the last, where 63 − 11 leaves 52. In fluxe entry 100 the same 37 steps
    // raise green and take blue down to 26.
    const Case cases[] = {
        // plasma: a from 1; roundEven(a / 2) and roundEven(31 − a / 2) round halves to even.
        {Program::plasma, 0, {0, 0, 0}},  // never written: the default black
        {Program::plasma, 1, {0, 0, 1}},
        {Program::plasma, 3, {2, 0, 3}},
        {Program::plasma, 63, {32, 0, 63}},
        {Program::plasma, 64, {31, 1, 63}},
        {Program::plasma, 127, {30, 63, 62}},
        {Program::plasma, 189, {0, 63, 0}},  // roundEven(31 − 31.5) = 0
        {Program::plasma, 190, {0, 62, 0}},
        {Program::plasma, 252, {0, 0, 0}},
        {Program::plasma, 253, {0, 0, 0}},
        // fluxa: a from 0, ramps meet at 63, 126 and 189 with equal colours.
        {Program::fluxa, 0, {0, 0, 0}},
        {Program::fluxa, 63, {0, 0, 63}},
        {Program::fluxa, 100, {37, 0, 63}},
        {Program::fluxa, 126, {63, 0, 63}},
        {Program::fluxa, 150, {63, 24, 63}},
        {Program::fluxa, 189, {63, 63, 63}},
        {Program::fluxa, 200, {52, 52, 52}},
        {Program::fluxa, 252, {0, 0, 0}},
        // fluxd: ramp 1 starts at 1; ramps 1 and 2 overlap at 63 and 64.
        {Program::fluxd, 0, {0, 0, 0}},
        {Program::fluxd, 1, {0, 0, 0}},
        {Program::fluxd, 63, {0, 0, 62}},
        {Program::fluxd, 64, {0, 0, 63}},
        {Program::fluxd, 65, {2, 2, 63}},
        {Program::fluxd, 127, {63, 63, 63}},
        {Program::fluxd, 191, {0, 63, 0}},
        {Program::fluxd, 254, {0, 0, 0}},
        // fluxe
        {Program::fluxe, 10, {0, 0, 10}},
        {Program::fluxe, 100, {0, 37, 26}},
        {Program::fluxe, 126, {0, 63, 0}},
        {Program::fluxe, 150, {24, 39, 0}},
        {Program::fluxe, 189, {63, 0, 0}},
        {Program::fluxe, 252, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paletteOf(c.program)[std::size_t(c.index)], c.colour)
            << plasma::programTable(c.program).name << " entry " << c.index;
    EXPECT_EQ(paletteOf(Program::fluxb), paletteOf(Program::plasma));
    EXPECT_EQ(paletteOf(Program::fluxc), paletteOf(Program::fluxa));
}

TEST(PlasmaSums, RoundToNearestWithHalvesToEvenThenWrapToEightBits) {
    // The wrap keeps the low eight bits, also of negative sums: 1136.7 rounds to 1137 and 1137 −
    // 1024 is 113; −1136.5 is a tie that goes to −1136, and −1136 + 1280 is 144.
    const std::pair<float, int> cases[] = {
        {0.0f, 0},     {-0.5f, 0},   {-1.5f, 254}, {0.5f, 0},     {1.5f, 2},    {2.5f, 2},
        {-1.0f, 255},  {300.0f, 44}, {255.5f, 0},  {-0.49f, 0},   {-0.51f, 255}, {1136.7f, 113},
        {-1136.5f, 144},
    };
    for (auto [v, expected] : cases) EXPECT_EQ(plasma::wrapRound(v), expected) << v;
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> range(-2000.0f, 2000.0f);
    for (int i = 0; i < 10000; ++i) {
        const float v = range(gen);
        // Goes through int because converting a negative floating value straight to an unsigned
        // byte is undefined. nearbyint follows the current rounding mode, by default to nearest
        // with ties to even.
        EXPECT_EQ(plasma::wrapRound(v), std::uint8_t(int(std::nearbyint(v)))) << v;
    }
}

TEST(PlasmaFrame, PlasmaAtPhaseZeroStartsWithZeroAtTheTopLeft) {
    plasma::PlasmaState state;
    plasma::computeTables(Program::plasma, state);
    EXPECT_EQ(state.xTable[0], 0.0f);
    EXPECT_EQ(state.yTable[0], 0.0f);
    std::vector<std::uint8_t> frame(vga::frameBytes, 0xEE);
    plasma::drawCells(Program::plasma, state, frame.data());
    EXPECT_EQ(frame[0], 0);
    // Column 5 at t = 0: 80 sin(5/22) + 50 sin(5/12) − 115 sin(5/30), in singles.
    const float s1 = 80.0f * std::sin(5.0f / 22.0f), s2 = 50.0f * std::sin(5.0f / 12.0f),
                s3 = 115.0f * std::sin(5.0f / 30.0f);
    // Exact equality asks for the same single precision steps in the same order on both sides.
    EXPECT_EQ(state.xTable[5], s1 + s2 - s3);
    EXPECT_EQ(state.yTable[5], s1 - s2 + s3);
    // Row 0 adds a zero from yTable, so xTable alone counts: about 19.18, shown as 19. At (5, 5)
    // yTable adds about 16.87, and 36.05 becomes 36.
    EXPECT_EQ(frame[5], std::uint8_t(int(std::nearbyint(s1 + s2 - s3))));
    EXPECT_EQ(frame[320 * 5 + 5], std::uint8_t(int(std::nearbyint((s1 + s2 - s3) + (s1 - s2 + s3)))));
}

// Which pixels a program's cells write, and from which table entries.
struct Pattern {
    Program program;
    // The cell (table column, table row) whose value pixel (x, y) shows, or
    // false when the program never writes it.
    std::function<bool(int x, int y, int& cx, int& cy)> cellOf;
};

TEST(PlasmaFrame, EachProgramWritesItsOwnCellsAndLeavesTheRestAlone) {
    const Pattern patterns[] = {
        {Program::plasma, [](int x, int y, int& cx, int& cy) { cx = x, cy = y; return true; }},
        {Program::fluxa, [](int x, int y, int& cx, int& cy) { cx = x, cy = y; return true; }},
        {Program::fluxb,
         [](int x, int y, int& cx, int& cy) { cx = x, cy = y; return y < 100; }},
        {Program::fluxc,
         [](int x, int y, int& cx, int& cy) {
             // Each 2 by 2 block shows its diagonal only: (3, 5) has an even sum and takes cell
             // (2, 4), the same as pixel (2, 4), while (2, 5) stays untouched.
             if (y >= 100 || (x + y) % 2 != 0) return false;
             cx = x - x % 2, cy = y - y % 2;
             return true;
         }},
        {Program::fluxd,
         [](int x, int y, int& cx, int& cy) {
             // The same diagonal pixels, but over the full height and with halved table indices:
             // (3, 5) takes cell (1, 2).
             if ((x + y) % 2 != 0) return false;
             cx = x / 2, cy = y / 2;
             return true;
         }},
        {Program::fluxe,
         [](int x, int y, int& cx, int& cy) {
             // One pixel of a block is written, the upper left, and row 198 is left out although
             // it is even.
             if (x % 2 != 0 || y % 2 != 0 || y > 196) return false;
             cx = x / 2, cy = y / 2;
             return true;
         }},
    };
    for (const Pattern& p : patterns) {
        plasma::PlasmaState state;
        state.t = 37;
        plasma::computeTables(p.program, state);
        // 0xEE stands for a pixel that was not written, so stray writes show up as well as missing
        // ones.
        std::vector<std::uint8_t> frame(vga::frameBytes, 0xEE);
        plasma::drawCells(p.program, state, frame.data());
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                int cx = 0, cy = 0;
                const std::uint8_t got = frame[std::size_t(x + 320 * y)];
                // cellOf has to run first, as it fills cx and cy; the conditional guarantees that
                // order.
                const int expected =
                    p.cellOf(x, y, cx, cy)
                        ? std::uint8_t(int(std::nearbyint(state.xTable[std::size_t(cx)] +
                                                          state.yTable[std::size_t(cy)])))
                        : 0xEE;
                if (got != expected && ++wrong <= 3)
                    ADD_FAILURE() << plasma::programTable(p.program).name << " pixel (" << x
                                  << ", " << y << ") is " << int(got) << ", expected " << expected;
            }
        EXPECT_EQ(wrong, 0) << plasma::programTable(p.program).name;
    }
}

TEST(PlasmaFrame, FluxdSumsStillRoundAndWrapAfterMillionsOfFrames) {
    // fluxd's sums fall by 2 a frame without end: after a few million frames
    // they are far from zero and must still round and wrap like any other.
    for (float t : {37.0f, 2.5e6f, 9.0e6f, 16777216.0f}) {
        // At 9.0e6 frames a fall of 2 each puts the sums near minus 18 million, where a single has
        // no fraction bits left and only the wrap matters. At 2.5e6 they are near minus 5 million,
        // in steps of a half, so ties can still occur.
        plasma::PlasmaState state;
        state.t = t;
        plasma::computeTables(Program::fluxd, state);
        std::vector<std::uint8_t> frame(vga::frameBytes, 0xEE);
        plasma::drawCells(Program::fluxd, state, frame.data());
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                const float v = state.xTable[std::size_t(x)] + state.yTable[std::size_t(y)];
                const auto expected = std::uint8_t(std::int64_t(std::nearbyint(v)));
                // Each cell fills two pixels of its block, the upper left and the lower right, and
                // both have to agree with the sum.
                wrong += frame[std::size_t(2 * x + 320 * 2 * y)] != expected;
                wrong += frame[std::size_t(2 * x + 1 + 320 * (2 * y + 1))] != expected;
            }
        EXPECT_EQ(wrong, 0) << "t = " << t;
    }
}

TEST(PlasmaPhase, FluxaRunsUpToTheLastStepNotAbove628AndStartsAgain) {
    float t = 0;
    int steps = 0;
    float last = 0;
    // The condition comes after the step because 0 is both the start and the value that marks the
    // wrap. The step cap ends the loop if the phase does not return to 0.
    do {
        last = t;
        t = plasma::nextPhase(Program::fluxa, t);
        ++steps;
    } while (t != 0 && steps < 100000);
    EXPECT_EQ(t, 0.0f);
    EXPECT_LE(last, 6.28f);
    // last is the phase just before the wrap; one more step of 0.001 would pass 6.28. About 6280
    // steps are due, and the margin allows for rounding errors summed up in single precision.
    EXPECT_GT(last + 0.001f, 6.28f);
    EXPECT_GT(steps, 6270);
    EXPECT_LT(steps, 6290);
    // The other programs never wrap.
    EXPECT_EQ(plasma::nextPhase(Program::plasma, 6.28f), 7.28f);
    EXPECT_EQ(plasma::nextPhase(Program::fluxb, 10.0f), 12.0f);
}

TEST(PlasmaRun, AKeyEndsEachProgramAfterTheFrameItCameIn) {
    for (Program program : plasma::allPrograms) {
        const auto& table = plasma::programTable(program);
        DemoMachine machine;
        vga::Vga display(machine);
        int graphicsFrames = 0;
        machine.onPresent = [&](int) { graphicsFrames += display.mode() == vga::Vga::Mode::Graphics; };
        machine.pressAfter(0, 0x2D, 'x');  // typed before the start: ends the first frame
        machine.releaseAfter(0, 0x2D);
        // DemoMachine's waitKey takes the next queued event whether or not it is due, so these two
        // keys stay out of reach of the frame loop and still arrive at the waits.
        machine.pressAfter(5, 0x39, ' ');  // the first of the two closing waits
        machine.pressAfter(5, 0x1C, 13);   // the second
        plasma::runPlasma(display, program);
        EXPECT_EQ(graphicsFrames, 1) << table.name;
        EXPECT_EQ(display.mode(), vga::Vga::Mode::Text) << table.name;
        std::string firstRow;
        for (int c = 0; c < 25; ++c) firstRow += char(display.textCell(0, c).character);
        if (table.endWithText) {
            EXPECT_EQ(firstRow, "REAL PLASMA!...damnit!!!!") << table.name;
            // The program's name in the middle of the first credit line, in colour 12.
            int red = 0;
            for (int c = 0; c < 80; ++c) red += display.textCell(1, c).attribute == 12;
            EXPECT_EQ(red, int(table.creditName.size())) << table.name;
            EXPECT_EQ(display.textCell(1, 0).attribute, 7);
            EXPECT_NE(display.textCell(2, 0).character, ' ');
        } else {
            EXPECT_EQ(firstRow, std::string(25, ' ')) << table.name << " ends at once";
        }
    }
}

TEST(PlasmaRun, ClosingTextWaitsForTwoKeyPresses) {
    for (Program program : {Program::plasma, Program::fluxa, Program::fluxb}) {
        DemoMachine machine;
        vga::Vga display(machine);
        // The clear is shown first, so after five presents frame 4 is on screen.
        machine.pressAfter(5, 0x2D, 'x');
        machine.releaseAfter(5, 0x2D);
        // The frame loop sees the first key after the clear and four frames. The release must not
        // end a wait; the space ends the first, and with the queue empty the second stops the
        // program.
        machine.pressAfter(5, 0x39, ' ');  // one press: the second wait has nothing
        EXPECT_THROW(plasma::runPlasma(display, program), platform::ProgramStop);
        EXPECT_EQ(machine.presents(), 1 + 4 + 2) << "clear, four frames, two waits";
    }
}

TEST(PlasmaRun, RowRepeatStretchesTheTopHalfOverTheWholeScreen) {
    for (Program program : plasma::allPrograms) {
        const auto& table = plasma::programTable(program);
        DemoMachine machine;
        vga::Vga display(machine);
        std::vector<std::uint8_t> shown, buffer;
        machine.onPresent = [&](int) {
            // Keeps the first graphics frame only. Both pictures are copied, as later presents may
            // change them before the comparison.
            if (display.mode() != vga::Vga::Mode::Graphics || !shown.empty()) return;
            shown.assign(machine.frame(), machine.frame() + 320 * 400);
            buffer.assign(display.frame(), display.frame() + vga::frameBytes);
        };
        machine.pressAfter(0, 0x2D, 'x');
        machine.tapKey();
        machine.tapKey();
        plasma::runPlasma(display, program);
        ASSERT_EQ(shown.size(), 320u * 400u);
        const int linesPerRow = table.rowRepeat ? 4 : 2;
        for (int line = 0; line < 400; ++line) {
            const int row = line / linesPerRow;
            ASSERT_TRUE(std::equal(shown.begin() + line * 320, shown.begin() + line * 320 + 320,
                                   buffer.begin() + row * 320))
                << table.name << " scan line " << line;
        }
        if (table.rowRepeat) {
            // The whole height shows plasma although rows 100..199 were never computed.
            int nonZeroBottom = 0;
            for (int i = 320 * 300; i < 320 * 400; ++i) nonZeroBottom += shown[std::size_t(i)] != 0;
            EXPECT_GT(nonZeroBottom, 1000) << table.name;
        }
    }
}

}  // namespace
