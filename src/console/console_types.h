#pragma once

// How a print ends: stay on the row, go to column 1 of the next row (scrolling
// on row 30), or go to the next 14-column print zone (1, 15, 29, 43, 57, 71).
enum class End { Stay, NextLine, NextZone };

// drawLine shapes.
enum class Shape { Line, Box, FilledBox };
