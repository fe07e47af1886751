// Reliability estimates of number-correct scores, for example of the anchor
// scores that modified frequency estimation needs.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {

// KR-21 reliability of a score on nitems dichotomous items from its mean and
// standard deviation: k/(k - 1) (1 - mean (k - mean)/(k sd^2)). It equals
// KR-20 when all items are equally difficult and lies below it otherwise.
// Fewer than 2 items end the program; a standard deviation of 0 gives a
// result that is not finite.
double reliability_kr21(int nitems, double mean, double sd);

// KR-20 reliability of the total score on nitems dichotomous items whose
// responses (0 or 1) sit at the fixed character positions items[0..nitems-1]
// of every non-blank line of the file fname: k/(k - 1) (1 - sum p q / var),
// with the item proportions p, q = 1 - p and the variance of the totals
// (divisor: the number of persons). A response other than 0 or 1, a line
// that ends before an item, a file without persons and fewer than 2 items
// end the program with a message naming the file (and line). When every
// person has the same total the result is not finite.
double reliability_kr20(const char* fname, int nitems, const FIXED_FIELD* items);

}  // namespace scorelink
