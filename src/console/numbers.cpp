#include "console/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <charconv>
#include <limits>

// --- Stores ------------------------------------------------------------------

namespace {

template <typename Int>
Int roundSaturating(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::nearbyint(x);  // default mode: to nearest, halves to even
    if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(r);
}

template <typename Int>
bool roundsInto(double x) {
    if (std::isnan(x)) return false;
    const double r = std::nearbyint(x);
    return r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
           r <= static_cast<double>(std::numeric_limits<Int>::max());
}

}  // namespace

std::int16_t toInt16Saturating(double x) { return roundSaturating<std::int16_t>(x); }
std::int32_t toInt32Saturating(double x) { return roundSaturating<std::int32_t>(x); }
bool fitsInt16(double x) { return roundsInto<std::int16_t>(x); }
bool fitsInt32(double x) { return roundsInto<std::int32_t>(x); }

// --- Text ----------------------------------------------------------------------

namespace {

std::string integerText(std::int64_t x) {
    char buf[24];
    buf[0] = ' ';  // the sign position: a blank for non-negative values
    char* begin = x < 0 ? buf : buf + 1;
    char* end = std::to_chars(begin, buf + sizeof buf, x).ptr;
    return std::string(buf, end);
}

// Lays out significant digits `digits` (no trailing zeros) of a value
// d.ddd × 10^exp10 the way the game shows numbers: fixed notation when it
// takes at most `maxDigits` digit positions, else d.dddE+dd.
std::string layout(bool negative, const std::string& digits, int exp10, int maxDigits, char expLetter) {
    std::string out(1, negative ? '-' : ' ');
    const int n = static_cast<int>(digits.size());
    const int positions = exp10 >= 0 ? std::max(exp10 + 1, n) : -exp10 - 1 + n;
    if (positions <= maxDigits) {
        if (exp10 >= 0) {
            const int whole = exp10 + 1;
            if (n <= whole) {
                out += digits;
                out.append(static_cast<std::size_t>(whole - n), '0');
            } else {
                out.append(digits, 0, static_cast<std::size_t>(whole));
                out += '.';
                out.append(digits, static_cast<std::size_t>(whole), std::string::npos);
            }
        } else {
            out += '.';  // no leading zero before the point
            out.append(static_cast<std::size_t>(-exp10 - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (n > 1) {
        out += '.';
        out.append(digits, 1, std::string::npos);
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%c%02d", expLetter, exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    out += buf;
    return out;
}

std::string nonFiniteText(double x) {
    if (std::isnan(x)) return " NaN";
    return x < 0 ? "-INF" : " INF";
}

// Shortest %.{p}e, p = 1..maxDigits, that reads back to x (else maxDigits),
// split into its significant digits and decimal exponent. No p below the
// digit count of the shortest round-trip form can read back, so the search
// starts there (usually where it ends too).
template <typename Real>
std::string formatReal(Real x, int maxDigits, char expLetter) {
    if (!std::isfinite(x)) return nonFiniteText(x);
    if (x == 0) return " 0";  // also negative zero
    const bool negative = x < 0;
    const Real a = negative ? -x : x;
    char buf[64];
    auto sigDigits = [&buf](const char* end) {
        int n = 0;
        for (const char* p = buf; p < end && *p != 'e'; ++p) n += (*p >= '0' && *p <= '9');
        return n;
    };
    char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific).ptr;
    int used = maxDigits;
    for (int p = std::min(sigDigits(end), maxDigits); p < maxDigits; ++p) {
        end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, p - 1).ptr;
        Real back{};
        std::from_chars(buf, end, back);
        if (back == a) {
            used = p;
            break;
        }
    }
    end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, used - 1).ptr;
    // buf: d[.ddd]e±xx
    std::string digits;
    const char* q = buf;
    for (; q < end && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9') digits += *q;
    int exp10 = 0;
    if (q < end) {
        ++q;
        if (q < end && *q == '+') ++q;
        std::from_chars(q, end, exp10);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return layout(negative, digits, exp10, maxDigits, expLetter);
}

}  // namespace

std::string formatNumber(std::int16_t x) { return integerText(x); }
std::string formatNumber(std::int32_t x) { return integerText(x); }
std::string formatNumber(std::int64_t x) { return integerText(x); }

std::string formatNumber(float x) {
    // Whole numbers below ten million are exact singles of at most 7 digits:
    // their text is their digits (the common case on every screen).
    if (x > -1e7f && x < 1e7f && x == std::trunc(x)) {
        if (x == 0) return " 0";
        return integerText(static_cast<std::int64_t>(x));
    }
    return formatReal<float>(x, 7, 'E');
}

std::string formatNumber(double x) {
    if (x > -9007199254740992.0 && x < 9007199254740992.0 && x == std::trunc(x)) {
        if (x == 0) return " 0";
        return integerText(static_cast<std::int64_t>(x));
    }
    return formatReal<double>(x, 16, 'D');
}

std::string formatUsing(std::string_view format, double x) {
    // The field: the first run of '#' and '.'; text around it is copied.
    const std::size_t start = format.find_first_of("#.");
    if (start == std::string_view::npos) return std::string(format);
    std::size_t end = start;
    while (end < format.size() && (format[end] == '#' || format[end] == '.')) ++end;
    const std::string_view field = format.substr(start, end - start);
    const std::size_t point = field.find('.');
    const int before = static_cast<int>(point == std::string_view::npos ? field.size() : point);
    // Digits after the point (a picture is short; keep the rounding digit in range).
    const int after = point == std::string_view::npos
                          ? 0
                          : std::min(64, static_cast<int>(field.size() - point - 1));

    std::string body;
    bool negative = false;
    if (!std::isfinite(x)) {
        body = nonFiniteText(x).substr(1);
        negative = x < 0;
    } else {
        negative = std::signbit(x);
        // The exact decimal expansion (glibc prints doubles exactly), then
        // rounding half away from zero on the digits themselves.
        const double a = std::fabs(x);
        // At most 309 digits before the point and 1100 after.
        char buf[1500];
        const int n = std::snprintf(buf, sizeof buf, "%.1100f", a);
        const std::string exact(buf, static_cast<std::size_t>(std::clamp(n, 0, int(sizeof buf) - 1)));
        const std::size_t dot = exact.find('.');
        std::string whole = exact.substr(0, dot);
        std::string frac = exact.substr(dot + 1, static_cast<std::size_t>(after));
        const bool roundUp = exact[dot + 1 + static_cast<std::size_t>(after)] >= '5';
        std::string digits = whole + frac;
        if (roundUp) {
            int i = static_cast<int>(digits.size()) - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<std::size_t>(i)] == '9') {
                    digits[static_cast<std::size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<std::size_t>(i)];
                    break;
                }
            }
            if (i < 0) digits.insert(digits.begin(), '1');
        }
        whole = digits.substr(0, digits.size() - static_cast<std::size_t>(after));
        frac = digits.substr(digits.size() - static_cast<std::size_t>(after));
        while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
        // A value that rounds to zero shows no sign.
        if (whole.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos)
            negative = false;
        // No digit position before the point: a bare zero is left out.
        if (before - (negative ? 1 : 0) <= 0 && whole == "0") whole.clear();
        body = whole;
        if (point != std::string_view::npos) body += '.' + frac;
    }
    if (negative) body.insert(body.begin(), '-');

    const int width = static_cast<int>(field.size());
    std::string out(format.substr(0, start));
    const int bodyBefore = static_cast<int>(body.find('.') == std::string::npos ? body.size() : body.find('.'));
    if (bodyBefore > before) {
        out += '%';
        out += body;
    } else {
        out.append(static_cast<std::size_t>(std::max(0, width - static_cast<int>(body.size()))), ' ');
        out += body;
    }
    out += format.substr(end);
    return out;
}

namespace {

// The longest numeric prefix of VAL: sign, digits, point, E or D exponent.
// Returned with the exponent letter as 'E', or empty when there is no digit.
std::string numericPrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    std::string out;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
    bool anyDigit = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') out += text[i++], anyDigit = true;
    if (i < text.size() && text[i] == '.') {
        out += text[i++];
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') out += text[i++], anyDigit = true;
    }
    if (!anyDigit) return {};
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exp = "E";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
        bool expDigit = false;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') exp += text[j++], expDigit = true;
        if (expDigit) out += exp;  // "1E" alone is just 1
    }
    return out;
}

// Most fields of the game's files are plain integers ("-12", "5"): those are
// converted at once, to what strtod and strtof give them (an integer of at
// most 18 digits is exact in 64 bits, and its conversion rounds once, as they
// do). Anything else, "-0" included, goes the long way.
bool plainInteger(std::string_view text, std::int64_t& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const digits = p;
    std::int64_t v = 0;
    while (p != end && *p >= '0' && *p <= '9' && p - digits < 18) v = v * 10 + (*p++ - '0');
    if (p != end || p == digits || (negative && v == 0)) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace

double parseNumber(std::string_view text) {
    std::int64_t whole = 0;
    if (plainInteger(text, whole)) return static_cast<double>(whole);
    const std::string prefix = numericPrefix(text);
    if (prefix.empty()) return 0;
    return std::strtod(prefix.c_str(), nullptr);
}

float parseSingle(std::string_view text) {
    std::int64_t whole = 0;
    if (plainInteger(text, whole)) return static_cast<float>(whole);
    const std::string prefix = numericPrefix(text);
    if (prefix.empty()) return 0;
    return std::strtof(prefix.c_str(), nullptr);
}
