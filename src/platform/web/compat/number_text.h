// Scientific number text of whole numbers and floats, exact in integer
// arithmetic: the fast path of the browser build's floating-point <charconv>
// (compat/charconv). The C library there converts through a 128-bit long
// double that the engine emulates in software, and the game's number text
// makes several conversions of each number it shows. What is out of reach
// here is left to the C library. Plain C++: the native tests hold it to the
// C library's printf, strtof and strtod.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vardan_number_text {

// A whole number below 2^(the type's mantissa bits): every float or double
// in that range is one, and the neighbours of each are at most 1 apart.
template <typename Real>
inline bool whole(Real value, std::uint64_t& n) {
    constexpr std::uint64_t limit = std::uint64_t(1) << std::numeric_limits<Real>::digits;
    const Real a = std::fabs(value);
    if (!(a < Real(limit))) return false;  // also NaN
    const std::uint64_t u = std::uint64_t(a);
    if (Real(u) != a) return false;
    n = u;
    return true;
}

inline int decimalDigits(std::uint64_t n, char* out) {
    char rev[20];
    int len = 0;
    do {
        rev[len++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    for (int i = 0; i < len; ++i) out[i] = rev[len - 1 - i];
    return len;
}

// 10^k for k up to 22: exact in double.
inline double power10Double(int k) {
    double p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

inline std::uint64_t power10(int k) {
    std::uint64_t p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

// What printf's "%.*e" writes for the whole number n (below 2^53): its
// precision + 1 significant digits, rounded half to even. Returns the length
// (at most 32 + precision), written into out.
inline int scientific(bool negative, std::uint64_t n, int precision, char* out) {
    char digits[20];
    const int len = decimalDigits(n, digits);
    const int keep = precision + 1;
    int exponent = len - 1;
    char mantissa[24];
    int m = 0;
    if (keep >= len) {
        for (int i = 0; i < len; ++i) mantissa[m++] = digits[i];
    } else {
        const int dropped = len - keep;
        const std::uint64_t unit = power10(dropped);
        std::uint64_t head = n / unit;
        const std::uint64_t tail = n % unit, half = unit / 2;
        if (tail > half || (tail == half && (head & 1) != 0)) ++head;
        if (head == power10(keep)) {  // 9.99 rounded up: 10.0
            head /= 10;
            ++exponent;
        }
        m = decimalDigits(head, mantissa);
    }
    int at = 0;
    if (negative) out[at++] = '-';
    out[at++] = mantissa[0];
    if (precision > 0) {
        out[at++] = '.';
        for (int i = 1; i <= precision; ++i) out[at++] = i < m ? mantissa[i] : '0';
    }
    out[at++] = 'e';
    out[at++] = '+';
    if (exponent < 10) out[at++] = '0';
    char e[4];
    const int el = decimalDigits(std::uint64_t(exponent), e);
    for (int i = 0; i < el; ++i) out[at++] = e[i];
    return at;
}

// The shortest "%.*e" text of the whole number n that reads back to it:
// its digits without trailing zeros (a shorter text is another whole
// number, at least 1 away, so another value of the type).
inline int shortestScientific(bool negative, std::uint64_t n, char* out) {
    char digits[20];
    int len = decimalDigits(n, digits);
    while (len > 1 && digits[len - 1] == '0') --len;
    return scientific(negative, n, len - 1, out);
}

// Reads [-]d[.ddd][e[+|-]dd] spanning all of [first, last) when its value is
// a whole number below 2^63, or (a float) a fraction of digits below 2^53
// whose double quotient settles the float; false for anything else (left to
// the C library).
template <typename Real>
inline bool parse(const char* first, const char* last, Real& value) {
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool any = false;
    for (; p < last && *p >= '0' && *p <= '9'; ++p, any = true) {
        if (mantissa == 0 && *p == '0') continue;
        if (++digits > 19) return false;
        mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    }
    if (!any) return false;
    if (p < last && *p == '.') {
        ++p;
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            ++fraction;
            if (mantissa == 0 && *p == '0') continue;
            if (++digits > 19) return false;
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
        }
    }
    int exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool minus = false;
        if (p < last && (*p == '+' || *p == '-')) minus = *p++ == '-';
        if (p == last || *p < '0' || *p > '9') return false;
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            exponent = exponent * 10 + (*p - '0');
            if (exponent > 400) return false;
        }
        if (minus) exponent = -exponent;
    }
    if (p != last) return false;
    int scale = exponent - fraction;
    // Trailing zeros of the fraction may make up a negative scale.
    while (scale < 0 && mantissa % 10 == 0 && mantissa != 0) {
        mantissa /= 10;
        ++scale;
    }
    if (mantissa == 0) scale = 0;
    if (scale < 0) {
        // A float from a fraction d / 10^k: the division in double is the
        // exact quotient rounded once; rounded again to a float it is the
        // float nearest the quotient unless it fell on the middle between
        // two floats (then the C library decides). Normal floats only.
        if constexpr (sizeof(Real) != sizeof(float)) {
            return false;
        } else {
            if (scale < -22 || mantissa >= (std::uint64_t(1) << 53)) return false;
            const double q = double(mantissa) / power10Double(-scale);
            if (!(q >= double(std::numeric_limits<float>::min()) && q <= double(std::numeric_limits<float>::max())))
                return false;
            const float f = float(q);
            const float other = double(f) < q ? std::nextafter(f, std::numeric_limits<float>::infinity())
                                              : std::nextafter(f, 0.0f);
            if (q == (double(f) + double(other)) / 2) return false;
            value = negative ? -f : f;
            return true;
        }
    }
    if (scale > 19) return false;
    const std::uint64_t limit = std::uint64_t(1) << 63;
    for (; scale > 0; --scale) {
        if (mantissa > limit / 10) return false;
        mantissa *= 10;
    }
    if (mantissa >= limit) return false;
    // One rounding, to nearest, ties to even: as the C library's.
    const Real v = Real(mantissa);
    value = negative ? -v : v;
    return true;
}

// --- Any float ----------------------------------------------------------------
// A float is M x 2^E with M below 2^24, so the digits of "%.*e" (up to nine)
// come from M x 5^q and a shift, or from a division, all in 64 bits for the
// floats a game shows (any exponent that would need more is left to the C
// library).

// N = round(|v| x 10^q), half to even, exactly; false when it would not fit.
inline bool scaledFloat(float v, int q, std::uint64_t& n) {
    int e2 = 0;
    const float frac = std::frexp(std::fabs(v), &e2);
    const std::uint64_t m = std::uint64_t(std::ldexp(frac, 24));  // exact: 24 bits
    int e = e2 - 24;  // |v| = m x 2^e
    std::uint64_t num = m, den = 1;
    if (q >= 0) {
        for (int i = 0; i < q; ++i) {
            if (num > (std::uint64_t(1) << 60) / 5) return false;
            num *= 5;
        }
        e += q;  // x 10^q = x 5^q x 2^q
    } else {
        for (int i = 0; i < -q; ++i) {
            if (den > (std::uint64_t(1) << 59) / 10) return false;
            den *= 10;
        }
    }
    if (e > 0) {
        if (e > 62 || num > (std::uint64_t(1) << (62 - e))) return false;
        num <<= e;
    } else if (e < 0) {
        if (-e > 62 || den > (std::uint64_t(1) << (62 + e))) return false;
        den <<= -e;
    }
    n = num / den;
    const std::uint64_t r = num % den;
    if (r > den - r || (r == den - r && (n & 1) != 0)) ++n;
    return true;
}

// "%.*e" of a finite, non-zero float with precision 0..8 (false: not done).
inline int floatScientific(float v, int precision, char* out) {
    if (!(std::fabs(v) >= 1e-30f) || std::fabs(v) > 1e30f || precision < 0 || precision > 8) return 0;
    int x = int(std::floor(std::log10(std::fabs(double(v)))));
    const std::uint64_t low = power10(precision), high = low * 10;
    std::uint64_t n = 0;
    for (int tries = 0;; ++tries) {
        // The exponent x is right when |v| x 10^(p - x), before rounding,
        // lies in [10^p, 10^(p+1)): the whole part's digit count tells.
        if (tries > 3 || !scaledFloat(v, precision - x, n)) return 0;
        // Rounding may reach 10^(p+1) from below: that is 10^p at x + 1.
        if (n < low) {
            --x;
            continue;
        }
        if (n > high) {
            ++x;
            continue;
        }
        if (n == high) {
            // Either |v| rounds up to it (the exponent is x + 1 then) or x is
            // one too small; both read as 10^p at x + 1.
            n = low;
            ++x;
        }
        break;
    }
    char digits[20];
    const int len = decimalDigits(n, digits);  // precision + 1
    int at = 0;
    if (std::signbit(v)) out[at++] = '-';
    out[at++] = digits[0];
    if (precision > 0) {
        out[at++] = '.';
        for (int i = 1; i < len; ++i) out[at++] = digits[i];
    }
    out[at++] = 'e';
    out[at++] = x < 0 ? '-' : '+';
    const int ax = x < 0 ? -x : x;
    if (ax < 10) out[at++] = '0';
    char e[4];
    const int el = decimalDigits(std::uint64_t(ax), e);
    for (int i = 0; i < el; ++i) out[at++] = e[i];
    return at;
}

// The shortest "%.*e" of a float that reads back to it, searched as the C
// library's conversions would be: the first of 1 ... 9 digits (0: a step
// could not be made here).
inline int floatShortestScientific(float v, char* out) {
    for (int p = 1; p <= 9; ++p) {
        const int n = floatScientific(v, p - 1, out);
        float back = 0;
        if (n == 0 || !parse(out, out + n, back)) return 0;
        if (back == v || p == 9) return n;
    }
    return 0;
}

}  // namespace vardan_number_text
