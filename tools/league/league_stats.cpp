/*
 * Small pure functions that answer empty input with a fixed value instead of dividing by zero.
 * quantile takes its values by copy, so sorting them leaves the caller's order alone.
 */
#include "league_stats.h"

#include <algorithm>
#include <cmath>

namespace league {

Interval wilson(long successes, long trials, double z) {
    if (trials <= 0) return {0, 1};
    const double n = double(trials);
    const double p = double(successes) / n;
    const double z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double mean(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // For 1, 2, 3, 4 and q = 0.1 the position is 0.3, giving 1 + 0.3 * (2 - 1) = 1.3. At q = 1,
    // above is held at the last index.
    const double position = std::clamp(q, 0.0, 1.0) * double(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (position - double(below)) * (values[above] - values[below]);
}

}  // namespace league
