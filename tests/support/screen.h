// Reading the screen back from its pixels, the way a player sees it: each
// 8 × 16 cell is matched against the font (any foreground colour on black).
#pragma once

#include "console/console.h"

#include <string>

namespace testsupport {

// The character drawn in a cell (rows 1..30, columns 1..80): ' ' for an
// empty cell, `unknown` when the cell holds no glyph of the font (graphics).
char screenChar(const Console& console, int row, int column, char unknown = '?');
// The 80 characters of a row.
std::string screenRow(const Console& console, int row, char unknown = '?');
// Columns first..last (inclusive) of a row.
std::string screenText(const Console& console, int row, int first, int last, char unknown = '?');
// A row without its trailing blanks.
std::string screenLine(const Console& console, int row);
// All 30 rows, trailing blanks removed, joined with '\n' (for failure output).
std::string screenDump(const Console& console);
// The foreground colour of a cell: its first non-black pixel, 0 when blank.
int cellColour(const Console& console, int row, int column);

// A row without its trailing blanks, and all 30 rows, of a 640 × 480 frame of
// colour indices (a network player's copy of the screen).
std::string frameLine(const std::uint8_t* frame, int row);
std::string frameDump(const std::uint8_t* frame);
int cellColour(const std::uint8_t* frame, int row, int column);

}  // namespace testsupport
