// Beta-binomial presmoothing: a two- or four-parameter beta true-score
// distribution with binomial or Lord's two-term compound binomial error, fit
// by the method of moments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "scorelink/core.hpp"

namespace scorelink {

// One smoothed number-correct distribution (scores 0..nitems).
struct BB_FIT {
    int nitems = 0;                  // number of items
    int n = 0;                       // number of examinees
    int nparm = 0;                   // 2, or any other value for the four-parameter beta
    double rel = 0.0;                // reliability given (four-parameter model only)
    double lordk = 0.0;              // Lord's k; 0 binomial, > 0 compound binomial error
    double parm[4] = {0, 0, 0, 0};   // alpha, beta, lower and upper limit (proportion correct)
    double rmoments[4] = {0, 0, 0, 0};  // observed mean, sd, skewness, kurtosis
    double fmoments[4] = {0, 0, 0, 0};  // moments of the fitted distribution
    double tmoments[4] = {0, 0, 0, 0};  // true-score moments, number-correct units
    double lrchi2 = 0.0;             // likelihood-ratio chi-square
    double pchi2 = 0.0;              // Pearson chi-square
    std::int16_t nmoments = 0;       // true-score moments reproduced: 4, 3, 2, 1 or 0
    std::vector<double> density;     // fitted relative frequencies [nitems + 1]
    std::vector<double> crfd;        // fitted cumulative relative frequencies
    std::vector<double> prd;         // fitted percentile ranks
};

// Smooths the distribution of x, which must be on the number-correct scale
// 0, 1, ..., ncat - 1 (min 0, inc 1). nparm 2 fits the two-parameter beta on
// [0, 1] with binomial error; any other value the four-parameter beta, with
// compound binomial error when rel > 0 gives a positive Lord's k.
void Wrapper_Smooth_BetaBin(const USTATS* x, int nparm, double rel, BB_FIT* bb);

// The fit itself: n examinees, scores 0..nitems (nitems >= 1), observed
// frequencies dfd[0..nitems] and their mean, sd, skewness and kurtosis mts.
// Tests of fewer than four items fit only the moments their factorial
// moments determine: three items or two items at most two moments, one item
// at most one (and with binomial error).
void Fit_BetaBin(int n, int nitems, const double* dfd, const double* mts, int nparm, double rel,
                 BB_FIT* bb);

void Print_Smooth_BetaBin(std::FILE* fp, const char* title, const USTATS* x, const BB_FIT* bb);

}  // namespace scorelink
