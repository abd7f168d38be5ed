/*
 * Checks the rounding of doubles to 16 and 32 bit integers, the formatting of numbers and the
 * parsing of numeric text against tables of exact results. A failing row prints its input, so it
 * can be found at once. Formatting of singles is also compared with a second, plainer
 * implementation over random bit patterns, so a change to the layout rules has to be made in both
 * places.
 */
#include "console/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <limits>

namespace {

// 0.49999999999999994 is the largest double below one half: adding 0.5 and cutting off would give
// 1. 32767.5 is a tie that goes to the even 32768, which saturates at 16 bits and fits at 32.
TEST(Stores, RoundHalfToEvenAndSaturate) {
    struct Case {
        double x;
        int i16;
        long i32;
    };
    const Case cases[] = {
        {2.5, 2, 2},          {3.5, 4, 4},       {-2.5, -2, -2},     {-3.5, -4, -4},    {0.49999999999999994, 0, 0},
        {1.4999, 1, 1},       {-0.5, 0, 0},      {32767.4, 32767, 32767}, {32767.5, 32767, 32768},
        {-32768.5, -32768, -32768}, {40000, 32767, 40000}, {-1e12, -32768, -2147483647 - 1},
        {1e12, 32767, 2147483647}, {std::nan(""), 0, 0},
        {std::numeric_limits<double>::infinity(), 32767, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toInt16(c.x), c.i16) << c.x;
        EXPECT_EQ(toInt32(c.x), c.i32) << c.x;
    }
}

TEST(Stores, FitsChecksTheRoundedValue) {
    EXPECT_TRUE(fitsInt16(32767.4));
    EXPECT_FALSE(fitsInt16(32767.5));  // rounds to 32768
    EXPECT_TRUE(fitsInt16(-32768.5));  // rounds to -32768 (even)
    EXPECT_FALSE(fitsInt16(-32769));
    EXPECT_FALSE(fitsInt16(std::nan("")));
    EXPECT_TRUE(fitsInt32(2147483647.0));
    EXPECT_FALSE(fitsInt32(2147483647.5));
    EXPECT_FALSE(fitsInt32(std::numeric_limits<double>::infinity()));
}

TEST(NumberText, Integers) {
    EXPECT_EQ(formatNumber(std::int16_t(5)), " 5");
    EXPECT_EQ(formatNumber(std::int16_t(-5)), "-5");
    EXPECT_EQ(formatNumber(std::int16_t(0)), " 0");
    EXPECT_EQ(formatNumber(std::int16_t(-32768)), "-32768");
    EXPECT_EQ(formatNumber(std::int32_t(2147483647)), " 2147483647");
    EXPECT_EQ(formatNumber(std::int32_t(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(formatNumber(std::int64_t(-1234567890123)), "-1234567890123");
}

// Fixed layout lasts while the digits and the zeros they need take at most seven positions. 1e-7
// takes six zeros and one digit, so it stays fixed; 1e-8 would take eight positions and goes to
// the exponent form.
TEST(NumberText, Singles) {
    struct Case {
        float x;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {5.0f, " 5"},
        {-5.0f, "-5"},
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {1234567.0f, " 1234567"},
        {12345678.0f, " 1.234568E+07"},
        {1e7f, " 1E+07"},
        {-1e7f, "-1E+07"},
        {9999999.0f, " 9999999"},
        {1e-7f, " .0000001"},
        {1e-8f, " 1E-08"},
        {1.5e-8f, " 1.5E-08"},
        {0.04f, " .04"},
        {0.1f, " .1"},
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {123.456f, " 123.456"},
        {-3.75f, "-3.75"},
        {1e20f, " 1E+20"},
        {3.4028235e38f, " 3.402823E+38"},
        {123456.7f, " 123456.7"},
        {1234567.5f, " 1234568"},   // 8 digits needed: rounded to 7, fixed
        {0.0123f, " .0123"},
        {1.17549435e-38f, " 1.175494E-38"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.x), c.text) << c.x;
}

// Doubles follow the same rule with sixteen positions and a D exponent: 1e15 has sixteen digits
// and is written out, 1e16 has seventeen and is not.
TEST(NumberText, Doubles) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0.5, " .5"},
        {-0.0, " 0"},
        {0.1, " .1"},
        {double(0.04f), " 3.999999910593033D-02"},  // 17 digit positions in fixed form
        {1.0 / 3.0, " .3333333333333333"},
        {1e15, " 1000000000000000"},
        {1e16, " 1D+16"},
        {12345678901234567.0, " 1.234567890123457D+16"},
        {1e-16, " .0000000000000001"},
        {1e-17, " 1D-17"},
        {-2.5e-300, "-2.5D-300"},
        {1234567.0, " 1234567"},
        {12345678.0, " 12345678"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.x), c.text) << c.x;
}

// The rule written out the slow, obvious way: the shortest %.{p}e that reads
// back, then fixed or exponent layout.
std::string referenceSingleText(float x) {
    if (x == 0) return " 0";
    char buf[64];
    // Seven digits stay in force when no count up to seven reads back, since some singles need as
    // many as nine to be told apart.
    int used = 7;
    for (int p = 1; p <= 7; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, double(std::fabs(x)));
        // Reading back as a single, not a double, lets 0.1f stop at one digit although its exact
        // value is a little above 0.1.
        if (std::strtof(buf, nullptr) == std::fabs(x)) {
            used = p;
            break;
        }
    }
    std::snprintf(buf, sizeof buf, "%.*e", used - 1, double(std::fabs(x)));
    std::string digits;
    const char* e = buf;
    // Gathers the digits without the point and leaves e at the exponent: 123.456 gives 123456 and
    // exponent 2. Needs a finite x, as the text for infinity has no e to stop at.
    for (; *e != 'e'; ++e)
        if (*e != '.') digits += *e;
    const int exp10 = std::atoi(e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = int(digits.size());
    std::string out = x < 0 ? "-" : " ";
    // exp10 + 1 digits stand before the point. 1234567 has exp10 6 and n 7 and fits; 1e7 has n 1
    // but exp10 7, so it needs eight positions.
    if (exp10 >= 0 && std::max(exp10 + 1, n) <= 7) {
        out.append(digits, 0, std::size_t(std::min(n, exp10 + 1)));
        out.append(std::size_t(std::max(0, exp10 + 1 - n)), '0');
        if (n > exp10 + 1) out.append(1, '.').append(digits, std::size_t(exp10 + 1));
    } else if (exp10 < 0 && -exp10 - 1 + n <= 7) {
        out.append(1, '.').append(std::size_t(-exp10 - 1), '0').append(digits);
    } else {
        out.append(1, digits[0]);
        if (n > 1) out.append(1, '.').append(digits, 1);
        std::snprintf(buf, sizeof buf, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
        out += buf;
    }
    return out;
}

TEST(NumberText, SinglesAgreeWithTheRuleOverManyValues) {
    std::mt19937 gen(12345);
    std::uniform_int_distribution<std::uint32_t> bits;
    int checked = 0;
    while (checked < 20000) {
        const std::uint32_t b = bits(gen);
        float x;
        std::memcpy(&x, &b, sizeof x);
        if (!std::isfinite(x)) continue;
        ++checked;
        ASSERT_EQ(formatNumber(x), referenceSingleText(x)) << std::hexfloat << x;
    }
    for (float x : {0.1f, 1.5f, 100.25f, 0.001f, 65536.0f, 1e-5f, 3.0e-45f, 8388608.5f}) EXPECT_EQ(formatNumber(x), referenceSingleText(x));
}

TEST(NumberText, PrintUsingPicture) {
    struct Case {
        double x;
        const char* text;
    };
    // The two places before the point include the minus sign, so -12.5 gets the % overflow mark.
    // Rounding comes first: 99.9996 becomes 100.000 and then no longer fits.
    const Case cases[] = {
        {3.14159, " 3.142"},
        {123.4, "%123.400"},
        {0, " 0.000"},
        {0.5, " 0.500"},
        {-3.14159, "-3.142"},
        {-12.5, "%-12.500"},
        {99.9994, "99.999"},
        {99.9996, "%100.000"},
        {0.0625, " 0.063"},     // an exact half: away from zero
        {-0.0625, "-0.063"},
        {1.0005, " 1.000"},     // really 1.000499999…: below the half
        {3.0005, " 3.001"},     // really 3.000500000…2: above it
        {10.25, "10.250"},
        {-0.0001, " 0.000"},    // rounds to zero: no sign
        {-9.9996, "%-10.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatUsing("##.###", c.x), c.text) << c.x;
}

TEST(NumberText, ValPrefix) {
    struct Case {
        const char* text;
        double value;
    };
    // The longest prefix that is a number counts, with D or E as exponent. An exponent without
    // digits is dropped, so 1E is 1, and 0x10 stops at the x, where strtod would read sixteen.
    const Case cases[] = {
        {"12", 12},        {"  -7.5", -7.5}, {"+3", 3},        {"1E3", 1000},   {"1.5D2", 150},
        {"2d-1", 0.2},     {"1E", 1},        {"1E+", 1},       {"12abc", 12},   {"abc", 0},
        {"", 0},           {".5", 0.5},      {"-.25x", -0.25}, {"5.", 5},       {"-", 0},
        {".", 0},          {"3,4", 3},       {"1e400", HUGE_VAL}, {"0x10", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNumber(c.text), c.value) << c.text;
}

TEST(NumberText, SingleIsConvertedFromTheTextDirectly) {
    // A decimal whose double rounds to a different single than the text
    // itself does (double rounding): strtof must see the text.
    const char* text = "1.00000005960464477539062500000001";
    // The text is 1 + 2^-24 plus a tiny tail. The double loses the tail and becomes an exact tie
    // that rounds to 1, while the text itself lies above the tie and gives the next single, about
    // 1.00000012.
    EXPECT_EQ(parseSingle(text), std::strtof(text, nullptr));
    EXPECT_NE(parseSingle(text), static_cast<float>(parseNumber(text)));
    EXPECT_EQ(parseSingle("0.04"), 0.04f);
    EXPECT_EQ(parseSingle("2D1"), 20.0f);
}

}  // namespace
