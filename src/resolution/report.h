// Shared helpers of the end-of-turn resolution: the report printer that stays
// silent when nobody is watching, and the few number helpers its formulas use.
#pragma once

#include "console/console.h"
#include "console/numbers.h"
#include "state/game.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace resolution_detail {

// Prints the pieces of a report line when `on`, and nothing otherwise. The
// state changes of the resolution never depend on it, so a game of computer
// players gives the same results silently.
class Report {
public:
    Report(Console& console, bool on) : console_(console), on_(on) {}
    bool on() const { return on_; }
    Report& text(std::string_view s) {
        if (on_) console_.printText(s, End::Stay);
        return *this;
    }
    Report& num(std::int16_t x) {
        if (on_) console_.printNumber(x, End::Stay);
        return *this;
    }
    Report& num(std::int32_t x) {
        if (on_) console_.printNumber(x, End::Stay);
        return *this;
    }
    // Whole numbers computed from singles keep the single's text form.
    Report& num(float x) {
        if (on_) console_.printNumber(x, End::Stay);
        return *this;
    }
    Report& line() {
        if (on_) console_.printText("", End::NextLine);
        return *this;
    }
    Report& colour(int c) {
        if (on_) console_.setColour(c);
        return *this;
    }
    // "##.###", which ends the line.
    Report& gain(double x) {
        if (on_) console_.printUsing("##.###", x, End::NextLine);
        return *this;
    }
    void wait() {
        if (on_) console_.waitKey();
    }

private:
    Console& console_;
    bool on_;
};

inline bool isHuman(const GameState& s, int e) { return s.emp(e).controller == "human"; }

// A division left unguarded that meets a zero divisor gives 0.
inline double divide(double a, double b) { return b == 0 ? 0.0 : a / b; }

// INT of a single-valued expression, kept as a single for printing.
inline float intSingle(double x) { return static_cast<float>(std::floor(x)); }

inline std::int32_t floor32(double x) { return floorToInt32(x); }
inline std::int16_t floor16(double x) { return floorToInt16(x); }

// Sums into stored counts saturate at the type's limits.
inline std::int16_t add16(std::int16_t a, double b) { return toInt16(double(a) + b); }
inline std::int32_t add32(std::int32_t a, double b) { return toInt32(double(a) + b); }

}  // namespace resolution_detail
