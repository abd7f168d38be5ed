// The few statistics the league reports: a share with its Wilson interval,
// means and quantiles of game lengths.
#pragma once

#include <vector>

namespace league {

struct Interval {
    double low = 0, high = 1;
};

// The Wilson score interval of a share of `successes` in `trials` at the
// normal quantile `z` (1.96 for 95 %). Unlike the textbook p ± z·√(p(1−p)/n)
// it stays inside [0, 1] and does not shrink to a point at 0 or n successes,
// which matters for the small and lopsided counts of a league. No trials:
// nothing is known, [0, 1].
Interval wilson(long successes, long trials, double z = 1.96);

// The arithmetic mean; 0 for no values.
double mean(const std::vector<double>& values);

// The q-quantile (0 ≤ q ≤ 1) by linear interpolation between the order
// statistics (the usual "type 7": the median of 1, 2, 3, 4 is 2.5); 0 for no
// values. The values need not be sorted.
double quantile(std::vector<double> values, double q);

}  // namespace league
