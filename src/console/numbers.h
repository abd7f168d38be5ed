// Number rules of the game: how values are stored, and how they turn into text.
//
// Expressions are evaluated in double. A store rounds to its destination: into
// a single by conversion, into an int16/int32 to nearest with halves to even.
// Every fractional literal of a formula is written as the single nearest to it,
// double(0.04f), because the floors at exact boundaries depend on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// --- Stores ------------------------------------------------------------------
// Round to nearest, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), then
// saturate at the type's limits (NaN gives 0). Used for every store during play.
// toInt16(x), toInt32(x): defined inline below.
std::int16_t toInt16Saturating(double x);  // their out-of-line path, for any x
std::int32_t toInt32Saturating(double x);
// The same rounding without saturation, for checks: true when x rounds into
// the type's range (a number read from a file that does not fit is "Overflow").
bool fitsInt16(double x);
bool fitsInt32(double x);
// Store into a single: plain conversion (kept finite: +-inf and NaN stay as they
// are; callers that must avoid them check).
inline float toSingle(double x) { return static_cast<float>(x); }

// Stores happen several times for every cell of every turn; a value well
// inside the range rounds inline: adding and taking away 1.5 * 2^52 leaves
// x rounded to a whole number in the default mode, to nearest with halves to
// even, exactly as nearbyint() does (|x| < 2^51; no excess precision and no
// reassociation in this build). NaN and values at or past the limits take
// the out-of-line path.
inline std::int16_t toInt16(double x) {
    if (x > -32768.0 && x < 32767.0) return static_cast<std::int16_t>((x + 0x1.8p52) - 0x1.8p52);
    return toInt16Saturating(x);
}
inline std::int32_t toInt32(double x) {
    if (x > -2147483648.0 && x < 2147483647.0) return static_cast<std::int32_t>((x + 0x1.8p52) - 0x1.8p52);
    return toInt32Saturating(x);
}
// toInt16(floor(x)) and toInt32(floor(x)) (INT stored), with the same
// inline rounding: one less where it rounded up.
inline std::int16_t floorToInt16(double x) {
    if (x > -32768.0 && x < 32767.0) {
        double r = (x + 0x1.8p52) - 0x1.8p52;
        if (r > x) r -= 1;
        return static_cast<std::int16_t>(r);
    }
    return toInt16Saturating(std::floor(x));
}
inline std::int32_t floorToInt32(double x) {
    if (x > -2147483648.0 && x < 2147483647.0) {
        double r = (x + 0x1.8p52) - 0x1.8p52;
        if (r > x) r -= 1;
        return static_cast<std::int32_t>(r);
    }
    return toInt32Saturating(std::floor(x));
}

// --- Text ----------------------------------------------------------------------
// The text of a number: a blank for a non-negative value or "-", then the
// digits. Singles: shortest form of at most 7 significant digits that reads
// back to the same single, no leading zero before the point (" .5", "-.25"),
// exponent form past 7 digits (" 1.234568E+07", " 1E+07"). Doubles: 16 digits
// and "D". Zero and negative zero are " 0".
std::string formatNumber(std::int16_t x);
std::string formatNumber(std::int32_t x);
std::string formatNumber(std::int64_t x);
std::string formatNumber(float x);
std::string formatNumber(double x);

// The picture "##.###": two digit positions, the point, three decimals,
// right-aligned in six characters, rounded half away from zero; a minus sign
// takes a digit position; a value that does not fit is printed in full
// preceded by "%" (123.4 -> "%123.400").
std::string formatUsing(std::string_view format, double x);

// VAL: the value of the longest numeric prefix of `text` (sign, digits, point,
// E or D exponent), 0 when there is none. Leading blanks are skipped.
double parseNumber(std::string_view text);
// The same prefix converted straight to a single (strtof), never via double.
float parseSingle(std::string_view text);
