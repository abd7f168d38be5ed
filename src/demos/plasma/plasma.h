// plasma, fluxa, fluxb, fluxc, fluxd and fluxe: one sine plasma, six sets of
// constants. Each program's column of the table in plasma.cpp says how it
// clears, which palette ramps it writes, its wave formulas, which cells of the
// screen it computes and how it ends.
#pragma once

#include "demos/vga/vga.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plasma {

enum class Program { plasma, fluxa, fluxb, fluxc, fluxd, fluxe };
constexpr std::array<Program, 6> allPrograms = {Program::plasma, Program::fluxa, Program::fluxb,
                                                Program::fluxc,  Program::fluxd, Program::fluxe};

// Which cells a program computes and which pixels each cell writes.
enum class CellPattern {
    Full,          // x 0..319, y 0..199: the pixel (x, y)
    TopHalf,       // x 0..319, y 0..99: the pixel (x, y)
    DiagonalPair,  // x 0, 2 … 318 and y 0, 2 … 98, columns outer: (x, y) and (x+1, y+1)
    BlockDiagonal, // x 0..159, y 0..99: (2x, 2y) and (2x+1, 2y+1)
    BlockCorner,   // x 0..159, y 0..98: (2x, 2y)
};

// The column and row functions of one program for column number i at phase t.
using WaveTerms = void (*)(float i, float t, float& x, float& y);

struct ProgramTable {
    std::string_view name;
    bool clearBeforeMode;
    bool rowRepeat;      // four scan lines per row: only rows 0..99 are shown
    int firstRampStep;   // a runs from this to 63
    int columnCount;     // i = 0 … columnCount − 1, times columnStep
    int columnStep;
    WaveTerms terms;
    CellPattern cells;
    float step;          // of t per frame
    bool wrapPhase;      // t starts again at 0 once it exceeds 6.28
    bool endWithText;    // the closing text and two key waits
    std::string_view creditBefore, creditName, creditAfter, creditSecond;
};

const ProgramTable& programTable(Program program);
std::optional<Program> programByName(std::string_view name);

// Writes the program's four palette ramps through the palette ports.
void setUpPalette(vga::Vga& display, Program program);

struct PlasmaState {
    float t = 0;
    std::array<float, 320> xTable{};
    std::array<float, 320> yTable{};
};

// The low 8 bits of v rounded to the nearest integer, halves to even
// (−0.5 → 0, −1.5 → 254). For |v| < 2^22, which every sum here is by far.
inline std::uint8_t wrapRound(float v) {
    // Adding 1.5 × 2^23 leaves exactly the rounded integer in the low mantissa
    // bits; this is the same rounding as nearbyint and it vectorises.
    return std::uint8_t(std::bit_cast<std::uint32_t>(v + 12582912.0f));
}

// One frame: fills the tables for the current phase, then writes the cells.
void computeTables(Program program, PlasmaState& state);
void drawCells(Program program, const PlasmaState& state, std::uint8_t* frame);
// The phase after one frame.
float nextPhase(Program program, float t);

// The whole program on `display`, from the start to its end.
void runPlasma(vga::Vga& display, Program program);

}  // namespace plasma
