#include "demos/plasma/plasma.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The pixel loops also get an AVX2 version, chosen when the program starts on
// a processor that has it.
#if defined(__x86_64__) && defined(__GNUC__)
#define VARDAN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VARDAN_VECTOR_CLONES
#endif

namespace plasma {

namespace {

// The components a palette ramp computes from its step a.
enum class Part { zero, a, halfA, c31, c63, inverse, halfDown };

int component(Part part, int a) {
    switch (part) {
    case Part::zero: return 0;
    case Part::a: return a;
    case Part::halfA: return int(std::nearbyint(float(a) / 2.0f));              // halves to even
    case Part::c31: return 31;
    case Part::c63: return 63;
    case Part::inverse: return 63 - a;
    case Part::halfDown: return int(std::nearbyint(31.0f - float(a) / 2.0f));  // halves to even
    }
    return 0;
}

struct Ramp {
    int offset;  // the entry is a + offset
    Part r, g, b;
};
using Ramps = std::array<Ramp, 4>;

constexpr Ramps plasmaRamps = {{{0, Part::halfA, Part::zero, Part::a},
                                {63, Part::c31, Part::a, Part::c63},
                                {126, Part::halfDown, Part::c63, Part::inverse},
                                {189, Part::zero, Part::inverse, Part::zero}}};
constexpr Ramps fluxaRamps = {{{0, Part::zero, Part::zero, Part::a},
                               {63, Part::a, Part::zero, Part::c63},
                               {126, Part::c63, Part::a, Part::c63},
                               {189, Part::inverse, Part::inverse, Part::inverse}}};
// fluxd's first two ramps overlap at 63 and 64; the later write stays.
constexpr Ramps fluxdRamps = {{{1, Part::zero, Part::zero, Part::a},
                               {63, Part::a, Part::a, Part::c63},
                               {127, Part::inverse, Part::c63, Part::inverse},
                               {191, Part::zero, Part::inverse, Part::zero}}};
constexpr Ramps fluxeRamps = {{{0, Part::zero, Part::zero, Part::a},
                               {63, Part::zero, Part::a, Part::inverse},
                               {126, Part::a, Part::inverse, Part::zero},
                               {189, Part::inverse, Part::zero, Part::zero}}};

// The wave formulas, all in single precision.
void plasmaTerms(float i, float t, float& x, float& y) {
    const float s1 = 80.0f * std::sin((i - t) / 22.0f);
    const float s2 = 50.0f * std::sin((i + t) / 12.0f);
    const float s3 = 115.0f * std::sin((i + t) / 30.0f);
    x = s1 + s2 - s3;
    y = s1 - s2 + s3;
}

void fluxaTerms(float i, float t, float& x, float& y) {
    const float s1 = 126.0f * std::sin(2.0f * std::cos(12.0f * std::sin((i + 800.0f * t) / 480.0f)));
    const float s2 = 126.0f * std::cos(4.0f * std::sin(42.0f * std::cos((i - 800.0f * t) / 480.0f)));
    const float s3 =
        316.0f * std::cos(18.0f * std::sin(22.0f * std::cos((i + 800.0f * t) / 2000.0f)));
    x = y = s1 + s2 + s3;
}

void fluxcTerms(float i, float t, float& x, float& y) {
    const float s1 = 20.0f * std::sin((i - t) / 20.0f);
    const float s2 = 40.0f * std::sin((i + t) / 40.0f);
    const float s3 = 20.0f * std::sin((i - t) / 80.0f);
    x = s1 + s2 + s3;
    y = s1 - s2 + s3;
}

// The final − t enters both tables: every pixel value drops by 2 a frame and
// the colours keep cycling where the pattern is nearly still.
void fluxdTerms(float i, float t, float& x, float& y) {
    const float s1 = 116.0f * std::sin((i - t / 2.0f) / 15.0f + t / 64.0f);
    const float s2 = 150.0f * std::sin((i + t) / 30.0f);
    const float s3 = 90.0f * std::sin((i + t) / 45.0f - t / 128.0f) - t;
    x = y = s1 + s2 + s3;
}

void fluxeTerms(float i, float t, float& x, float& y) {
    const float s1 = 21.0f * std::sin((i - t) / 22.0f);
    const float s2 = 11.0f * std::sin((i + t) / 12.0f);
    const float s3 = 8.0f * std::sin((i - t) / 12.0f);
    x = s1 - s2 + s3;
    y = s1 + s2 + s3;
}

struct Entry {
    ProgramTable table;
    const Ramps* ramps;
};

// name, clear, row repeat, first a, columns, column step, terms, cells, step,
// phase wrap, closing text, credit lines.
const std::array<Entry, 6> programs = {{
    {{"plasma", true, false, 1, 320, 1, plasmaTerms, CellPattern::Full, 1.0f, false, true,
      "This was ", "PLASMA", ", a demo shipped with Vardanex, a new port by the Vardanex team.",
      "Three sine waves across, three down, summed per pixel; C++20 and SDL2."},
     &plasmaRamps},
    {{"fluxa", true, false, 0, 320, 1, fluxaTerms, CellPattern::Full, 0.001f, true, true,
      "This was ", "FLUXA", ", a demo shipped with Vardanex, a new port by the Vardanex team.",
      "Sines of cosines of sines, the same wave on both axes; C++20 and SDL2."},
     &fluxaRamps},
    {{"fluxb", true, true, 1, 320, 1, plasmaTerms, CellPattern::TopHalf, 2.0f, false, true,
      "This was ", "FLUXB", ", a demo shipped with Vardanex, a new port by the Vardanex team.",
      "The plasma at double speed, each row four scan lines high; C++20 and SDL2."},
     &plasmaRamps},
    {{"fluxc", false, true, 0, 160, 2, fluxcTerms, CellPattern::DiagonalPair, 2.0f, false,
      false, {}, {}, {}, {}},
     &fluxaRamps},
    {{"fluxd", true, false, 0, 160, 1, fluxdTerms, CellPattern::BlockDiagonal, 1.0f, false,
      false, {}, {}, {}, {}},
     &fluxdRamps},
    {{"fluxe", true, false, 0, 160, 1, fluxeTerms, CellPattern::BlockCorner, 1.0f, false, false,
      {}, {}, {}, {}},
     &fluxeRamps},
}};

const Entry& entry(Program program) { return programs[std::size_t(program)]; }

}  // namespace

const ProgramTable& programTable(Program program) { return entry(program).table; }

std::optional<Program> programByName(std::string_view name) {
    for (Program p : allPrograms)
        if (programTable(p).name == name) return p;
    return std::nullopt;
}

void setUpPalette(vga::Vga& display, Program program) {
    const Entry& e = entry(program);
    for (int a = e.table.firstRampStep; a <= 63; ++a)
        for (const Ramp& ramp : *e.ramps)
            display.setPaletteEntry(a + ramp.offset, component(ramp.r, a), component(ramp.g, a),
                                    component(ramp.b, a));
}

void computeTables(Program program, PlasmaState& state) {
    const ProgramTable& p = programTable(program);
    for (int n = 0; n < p.columnCount; ++n) {
        const int i = n * p.columnStep;
        p.terms(float(i), state.t, state.xTable[std::size_t(i)], state.yTable[std::size_t(i)]);
    }
}

namespace {

// The cells of one frame, each value rounded and wrapped by `round`.
template <typename Round>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void writeCells(CellPattern cells, const std::array<float, 320>& xs,
                       const std::array<float, 320>& ys, std::uint8_t* frame, Round round) {
    constexpr int w = vga::screenWidth;
    std::array<std::uint8_t, 320> values;
    switch (cells) {
    case CellPattern::Full:
    case CellPattern::TopHalf: {
        const int rows = cells == CellPattern::Full ? 200 : 100;
        for (int y = 0; y < rows; ++y) {
            const float yv = ys[std::size_t(y)];
            for (int x = 0; x < w; ++x) values[std::size_t(x)] = round(xs[std::size_t(x)] + yv);
            std::memcpy(frame + y * w, values.data(), w);
        }
        break;
    }
    case CellPattern::DiagonalPair:
        // Columns outer, rows inner; each cell also sets the pixel below right.
        for (int x = 0; x < 320; x += 2)
            for (int y = 0; y < 100; y += 2) {
                const std::uint8_t c = round(xs[std::size_t(x)] + ys[std::size_t(y)]);
                frame[x + w * y] = c;
                frame[x + 1 + w * (y + 1)] = c;
            }
        break;
    case CellPattern::BlockDiagonal:
        for (int y = 0; y < 100; ++y) {
            const float yv = ys[std::size_t(y)];
            for (int x = 0; x < 160; ++x) values[std::size_t(x)] = round(xs[std::size_t(x)] + yv);
            std::uint8_t* top = frame + w * 2 * y;
            std::uint8_t* bottom = top + w;
            for (int x = 0; x < 160; ++x) {
                top[2 * x] = values[std::size_t(x)];
                bottom[2 * x + 1] = values[std::size_t(x)];
            }
        }
        break;
    case CellPattern::BlockCorner:
        for (int y = 0; y < 99; ++y) {
            const float yv = ys[std::size_t(y)];
            for (int x = 0; x < 160; ++x) values[std::size_t(x)] = round(xs[std::size_t(x)] + yv);
            std::uint8_t* top = frame + w * 2 * y;
            for (int x = 0; x < 160; ++x) top[2 * x] = values[std::size_t(x)];
        }
        break;
    }
}

float largestMagnitude(const std::array<float, 320>& values) {
    float m = 0;
    for (float v : values) m = std::max(m, std::fabs(v));
    return m;
}

}  // namespace

VARDAN_VECTOR_CLONES
void drawCells(Program program, const PlasmaState& state, std::uint8_t* frame) {
    // Local copies: the compiler then knows the byte stores cannot change the
    // tables, and the inner loops vectorise.
    const std::array<float, 320> xs = state.xTable;
    const std::array<float, 320> ys = state.yTable;
    const CellPattern cells = programTable(program).cells;
    // The quick rounding holds while every sum stays below 2^22. fluxd's sums
    // fall by 2 a frame for ever and leave that range after about two million
    // frames; from then on each value is rounded the plain way.
    if (largestMagnitude(xs) + largestMagnitude(ys) < 4194304.0f)
        writeCells(cells, xs, ys, frame, [](float v) { return wrapRound(v); });
    else
        writeCells(cells, xs, ys, frame,
                   [](float v) { return std::uint8_t(std::int64_t(std::nearbyint(v))); });
}

float nextPhase(Program program, float t) {
    const ProgramTable& p = programTable(program);
    t += p.step;
    if (p.wrapPhase && t > 6.28f) t = 0;
    return t;
}

void runPlasma(vga::Vga& display, Program program) {
    const ProgramTable& p = programTable(program);
    if (p.clearBeforeMode) {
        display.clearText();
        display.present();
    }
    display.setGraphicsMode();
    if (p.rowRepeat) {
        display.out(vga::crtcIndexPort, vga::crtcMaxScanLine);
        display.out(vga::crtcDataPort, 3);
    }
    setUpPalette(display, program);

    PlasmaState state;
    for (;;) {
        computeTables(program, state);
        drawCells(program, state, display.frame());
        state.t = nextPhase(program, state.t);
        display.present();
        if (display.pollKey()) break;
    }

    // Back to the text display in every case, as the other programs expect it.
    display.setTextMode();
    if (!p.endWithText) return;
    display.printLine("REAL PLASMA!...damnit!!!!");
    display.setTextColour(7);
    display.print(p.creditBefore);
    display.setTextColour(12);
    display.print(p.creditName);
    display.setTextColour(7);
    display.printLine(p.creditAfter);
    display.printLine(p.creditSecond);
    display.waitKey();
    display.waitKey();
}

}  // namespace plasma
