// The browser build's number text in integer arithmetic (whole numbers, floats)
// against the C library's printf and strtof/strtod, which the browser build
// otherwise uses and which are exact here as there.
#include "platform/web/compat/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

template <typename Real>
std::string printfText(Real v, int precision) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*e", precision, double(v));
    return buf;
}

template <typename Real>
std::string wholeText(Real v, int precision) {
    std::uint64_t n = 0;
    if (!vardan_number_text::whole(v, n)) return "(not whole)";
    char buf[96];
    return std::string(buf, std::size_t(vardan_number_text::scientific(std::signbit(v), n, precision, buf)));
}

template <typename Real>
Real libraryParse(const std::string& s) {
    if constexpr (sizeof(Real) == sizeof(float)) return std::strtof(s.c_str(), nullptr);
    else return std::strtod(s.c_str(), nullptr);
}

// The shortest "%.*e" that reads back, as the browser's <charconv> found it
// before: the first precision whose text the library reads back to v.
template <typename Real>
std::string librarySearch(Real v) {
    for (int p = 0;; ++p) {
        const std::string s = printfText(v, p);
        if (libraryParse<Real>(s) == v) return s;
    }
}

template <typename Real>
std::vector<Real> samples() {
    constexpr double top = double(std::uint64_t(1) << std::numeric_limits<Real>::digits);
    std::vector<Real> v = {Real(0), -Real(0), Real(1), Real(-1), Real(5), Real(9), Real(10), Real(95), Real(99),
                           Real(125), Real(135), Real(999), Real(1000), Real(12345), Real(99999), Real(100001),
                           Real(2500000), Real(3500000), Real(9999999), Real(top - 1), Real(-(top - 1))};
    for (double p = 1; p < top; p *= 10) {
        v.push_back(Real(p));
        v.push_back(Real(p - 1));
        v.push_back(Real(p + 1));
        if (p * 5 < top) v.push_back(Real(p * 5));  // a tie of round to nearest at one digit fewer
    }
    std::mt19937_64 gen(7);
    for (int i = 0; i < 8000; ++i) {
        const int bits = int(gen() % std::numeric_limits<Real>::digits) + 1;
        const Real r = Real(double(gen() >> (64 - bits)));
        v.push_back(i % 2 ? r : -r);
    }
    return v;
}

template <typename Real>
void holdsToTheLibrary() {
    for (const Real v : samples<Real>()) {
        for (int p = 0; p <= 20; ++p) ASSERT_EQ(wholeText(v, p), printfText(v, p)) << double(v) << " at " << p;
        std::uint64_t n = 0;
        ASSERT_TRUE(vardan_number_text::whole(v, n)) << double(v);
        char buf[96];
        const std::string shortest(buf, std::size_t(vardan_number_text::shortestScientific(std::signbit(v), n, buf)));
        ASSERT_EQ(shortest, librarySearch(v)) << double(v);
        for (const std::string& text : {shortest, printfText(v, 3), printfText(v, 9)}) {
            Real back = Real(12.5);
            ASSERT_TRUE(vardan_number_text::parse(text.data(), text.data() + text.size(), back)) << text;
            const Real library = libraryParse<Real>(text);
            ASSERT_EQ(std::memcmp(&back, &library, sizeof back), 0) << text;  // -0 too
        }
    }
}

TEST(WebNumberText, FloatsAsPrintfAndStrtof) { holdsToTheLibrary<float>(); }
TEST(WebNumberText, DoublesAsPrintfAndStrtod) { holdsToTheLibrary<double>(); }

TEST(WebNumberText, LeavesTheRestToTheLibrary) {
    std::uint64_t n = 0;
    for (const double v : {0.5, -2.25, 1e-7, 9007199254740992.0, 1e300, double(INFINITY), double(NAN)})
        EXPECT_FALSE(vardan_number_text::whole(v, n)) << v;
    for (const float v : {0.1f, 16777216.0f, 3e10f}) EXPECT_FALSE(vardan_number_text::whole(v, n)) << v;
    // Hexadecimal, names, blanks, signs, texts that do not end the range and
    // numbers out of reach are not read here; nor fractions as doubles.
    for (const char* text : {"0x10", "inf", "nan", " 1", "+1", "1e", "1e+", "", "-", ".5", "1x", "1.0e+19",
                             "99999999999999999999", "1e+400", "1e-30"}) {
        float f = 0;
        EXPECT_FALSE(vardan_number_text::parse(text, text + std::strlen(text), f)) << text;
    }
    double d = 0;
    EXPECT_FALSE(vardan_number_text::parse("0.5", "0.5" + 3, d));
    // Whole numbers written with a fraction's zeros or a negative exponent
    // are, and float fractions.
    for (const char* text : {"1.50e+01", "2500e-02", "-0.000e+00", "7.0", "12", "0.5", "1.25e+00", "1e-01"}) {
        float f = 0;
        EXPECT_TRUE(vardan_number_text::parse(text, text + std::strlen(text), f)) << text;
        EXPECT_EQ(f, std::strtof(text, nullptr)) << text;
    }
}

// Floats with fractions, over the magnitudes a game shows and beyond:
// every precision as printf writes it, every text read back as strtof reads
// it, and the shortest text as the search over the C library finds it.
TEST(WebNumberText, FloatFractionsAsPrintfAndStrtof) {
    std::vector<float> values = {0.5f, 0.1f, 0.3f, 2.675f, 1.005f, 0.0001f, 123.456f, 9.9999995f, 99.99999f,
                                 0.95f, 0.25f, 1e-7f, 3.4e-5f, 1234567.8f, 0.125f, 1.5e-12f, 7.2e9f,
                                 std::numeric_limits<float>::min(), 1e-30f, 1e30f};
    std::mt19937 gen(11);
    for (int i = 0; i < 6000; ++i) {
        // Random bits of magnitudes 2^-40 .. 2^40.
        const std::uint32_t bits = (std::uint32_t(87 + gen() % 80) << 23) | (gen() & 0x7fffff);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(i % 3 ? f : -f);
    }
    int made = 0;
    for (const float v : values) {
        char buf[96];
        for (int p = 0; p <= 8; ++p) {
            const int n = vardan_number_text::floatScientific(v, p, buf);
            if (n == 0) {
                continue;  // left to the library
            }
            ++made;
            const std::string text(buf, std::size_t(n));
            ASSERT_EQ(text, printfText(v, p)) << v << " at " << p;
            float back = 0;
            if (vardan_number_text::parse(buf, buf + n, back)) {
                ASSERT_EQ(back, std::strtof(text.c_str(), nullptr)) << text;
            }
        }
        const int n = vardan_number_text::floatShortestScientific(v, buf);
        if (n) {
            ASSERT_EQ(std::string(buf, std::size_t(n)), librarySearch(v)) << v;
        }
    }
    EXPECT_GT(made, int(values.size()) * 8);  // nearly all made here, not left to the library
    // Fractions read back as strtof reads them, the middles between two
    // floats included (those are left to the library).
    for (const char* text : {"1.5e-01", "3.3333333e-01", "1.00000006e+00", "1.0000000596046448e+00", "2.5e-07",
                             "8.3886085e+06", "9.9999999e-01", "1.17549435e-38"}) {
        float f = 0;
        if (vardan_number_text::parse(text, text + std::strlen(text), f)) {
            EXPECT_EQ(f, std::strtof(text, nullptr)) << text;
        }
    }
}

}  // namespace
