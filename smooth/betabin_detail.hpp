// Internal steps of the beta-binomial fit, declared for the tests.
#pragma once

namespace scorelink::detail {

// Lord's k from the observed moments mts (mean, sd, ...) of an nitems-item
// test and the reliability rel. Needs nitems >= 2.
double lord_k(int nitems, const double* mts, double rel);

// Moments of the proportion-correct true score about zero, t[0..3] = t1..t4,
// and the true-score mean, sd, skewness and kurtosis in number-correct units
// (tmoments), from the observed moments mts under error with Lord's k.
// Moments that the test length does not determine are 0: t2 and the sd need
// two items, t3 and the skewness three, t4 and the kurtosis four. sd,
// skewness and kurtosis are all 0 when the true-score variance is not positive.
void true_score_moments(int nitems, double k, const double* mts, double* t, double* tmoments);

// Method-of-moments beta parameters: fits four moments, else three, else
// two (limits 0 and 1), else the mean alone; returns the number fit and
// leaves alpha, beta, lower and upper limit in parm. The three- and
// four-moment fits need nitems >= 4.
int fit_beta_moments(int nitems, const double* tmoments, const double* t, double* parm);

// Alpha and beta of the beta on [lower, upper] (proportion correct) with
// number-correct mean and sd; true when both are positive.
bool beta_fit_limits(int nitems, double mean, double sd, double lower, double upper,
                     double* alpha, double* beta);

// Matches mean, sd and skewness and picks the free limit that brings the
// beta's kurtosis closest to tmoments[3]; true on success (parm filled).
bool beta_fit_three(int nitems, const double* tmoments, const double* t, double* parm);

// Kurtosis (not reduced by 3) of the beta distribution.
double beta_kurtosis(double alpha, double beta);

// n times the beta-binomial probabilities of scores 0..m-1 (m = nitems + 1)
// for parm = alpha, beta, lower, upper, by exact finite sums, into g[0..m-1].
// Returns 0, -1 when scratch storage cannot be obtained, -2 when
// (upper - lower)^nitems is not positive or a power-binomial table overflows.
int beta_binomial_freqs(int m, int n, const double* parm, double* g);

// Lord's two-term compound binomial adjustment of g[0..nitems], in place.
void compound_binomial_adjust(int nitems, double k, double* g);

// Likelihood-ratio chi-square over the categories with f > 0 and g > 0.
double lr_chi2(int ncat, const double* f, const double* g);

// Pearson chi-square; categories with g <= threshold are pooled into one.
double pearson_chi2(int ncat, const double* f, const double* g, double threshold);

}  // namespace scorelink::detail
