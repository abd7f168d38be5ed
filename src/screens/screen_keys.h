// Small helpers shared by the information screens.
#pragma once

#include "console/console.h"
#include "console/numbers.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace screens {

// Sleeps until a key arrives and returns it (the screens compare keys as
// exact strings, extended keys included).
inline std::string awaitKey(Console& console) { return console.awaitKey(); }

// A fraction shown as the nearest whole percent: INT(x × 100 + 0.5).
inline std::int32_t percent(float fraction) { return toInt32(std::floor(double(fraction) * 100 + 0.5)); }

// The first column of empire e's column on the per-empire tables.
inline int empireColumn(int e) { return 8 * e + 1; }

}  // namespace screens
