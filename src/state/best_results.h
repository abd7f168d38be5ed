// The best-results file "bestturn.txt": one entry per empire slot 1, 2, 3, ...
// of four items (record holder's name, turns, controller, date).
#pragma once

#include "state/state.h"

class TextFile;

// Reads the next entry: a string, a number (a single), two strings. Control
// selection, the victory screen and the file checker all read through this.
BestResult readBestResult(TextFile& file);
