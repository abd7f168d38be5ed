// The best-results file "bestturn.txt": one entry per empire slot 1, 2, 3, ...
// of four items (record holder's name, turns, controller, date).
#pragma once

#include "state/state.h"

#include <cstddef>
#include <string>

class TextFile;

// Nine entries take a few kilobytes at most (names are at most 255 bytes).
inline constexpr std::size_t kMaxBestResultsSize = std::size_t(64) << 10;

// Reads the next entry: a string, a number (a single), two strings. Control
// selection, the victory screen and the file checker all read through this.
BestResult readBestResult(TextFile& file);
// Writes one entry as a line that readBestResult() reads back to the same
// values: the victory screen's form (strings in double quotes, the turns
// without a blank, commas, CR LF). A quoted field cannot hold a double quote;
// a text holding one (only an unquoted field of the file read can) is written
// unquoted as it was read. A text that fits neither form is refused
// ("Bad record", naming the file): the game never holds one.
void writeBestResult(TextFile& file, const BestResult& entry);
