// Score scale arithmetic, frequency utilities and moments.
#include <climits>
#include <cmath>
#include <type_traits>

#include "core/support.hpp"

namespace scorelink {

int score_index(double x, double min, double inc)
{
    return static_cast<int>((x - min) / inc + 0.5);
}

double index_score(int i, double min, double inc)
{
    return min + i * inc;
}

int nscores(double max, double min, double inc)
{
    return score_index(max, min, inc) + 1;
}

int cumulate_rfd(double min, double max, double inc, const double* rfd, double* crfd)
{
    const int last = score_index(max, min, inc);
    crfd[0] = rfd[0];
    for (int i = 1; i <= last; i++) crfd[i] = crfd[i - 1] + rfd[i];
    return last;
}

double pr_of_score(double min, double max, double inc, const double* crfd, double x)
{
    const double h = inc / 2.0;
    if (x < min - h) return 0.0;
    if (x < min + h) return 100.0 * crfd[0] * (x - (min - h)) / inc;
    if (x >= max + h) return 100.0;
    // x lies in [min + h, max + h): some location i >= 1 has s_i + h > x.
    const int last = score_index(max, min, inc);
    if (last < 1) return 100.0;
    int i = 1;
    while (i < last && index_score(i, min, inc) + h <= x) i++;
    const double si = index_score(i, min, inc);
    return 100.0 * (crfd[i - 1] + (x - (si - h)) / inc * (crfd[i] - crfd[i - 1]));
}

namespace {

// Mean, s.d., skewness and kurtosis of the scores of the scale (scores null:
// index_score of each location) weighted by w. Frequencies (relative false)
// divide every sum by their total, which is returned; relative frequencies
// are used as they are.
template <class W>
W weighted_moments(double min, double max, double inc, const double* scores, const W* w,
                   bool relative, double* mts)
{
    const int ncat = nscores(max, min, inc);
    auto score = [&](int i) { return scores ? scores[i] : index_score(i, min, inc); };
    // Integer frequencies are summed wide enough that a total beyond an int
    // is seen, not overflowed.
    using Sum = std::conditional_t<std::is_integral_v<W>, long long, W>;
    Sum total = 0;
    double sum = 0.0;
    for (int i = 0; i < ncat; i++) {
        total += w[i];
        sum += w[i] * score(i);
    }
    if constexpr (std::is_integral_v<W>)
        if (total > INT_MAX || total < INT_MIN)
            detail::fatal_format(
                "\nfreq_moments: the frequencies add up to %lld, more than an "
                "int counts",
                total);
    const double n = static_cast<double>(total);
    const double mean = relative ? sum : sum / n;
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    for (int i = 0; i < ncat; i++) {
        const double d = score(i) - mean;
        const double d2 = d * d;
        m2 += w[i] * d2;
        m3 += w[i] * d2 * d;
        m4 += w[i] * d2 * d2;
    }
    if (!relative) {
        m2 /= n;
        m3 /= n;
        m4 /= n;
    }
    const double sd = std::sqrt(m2);
    mts[0] = mean;
    mts[1] = sd;
    mts[2] = m3 / (sd * m2);
    // Two kurtosis denominators on purpose: sd*sd*m2 and m2*m2 round differently; each is kept.
    mts[3] = relative ? m4 / (m2 * m2) : m4 / (sd * sd * m2);
    return static_cast<W>(total);
}

}  // namespace

int freq_moments(double min, double max, double inc, const double* scores, const int* fd,
                 double* mts)
{
    return weighted_moments(min, max, inc, scores, fd, false, mts);
}

void relfreq_moments(double min, double max, double inc, const double* scores,
                     const double* rf, double* mts)
{
    weighted_moments(min, max, inc, scores, rf, true, mts);
}

namespace detail {

void percentile_ranks(double min, double max, double inc, int ncat, const double* crfd,
                      double* prd)
{
    // A scale that is not a finite rising one has no order to follow: take
    // each location on its own.
    if (!(inc > 0.0) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(inc)) {
        for (int i = 0; i < ncat; i++)
            prd[i] = pr_of_score(min, max, inc, crfd, index_score(i, min, inc));
        return;
    }
    // pr_of_score at every location in one pass: the scores rise with the
    // location (rounding keeps the order), so the location its search finds
    // never falls, and the search goes on from the previous one. Every value
    // comes from the same expressions as in pr_of_score.
    const double h = inc / 2.0;
    const int last = score_index(max, min, inc);
    int j = 1;
    for (int i = 0; i < ncat; i++) {
        const double x = index_score(i, min, inc);
        if (x < min - h) {
            prd[i] = 0.0;
        } else if (x < min + h) {
            prd[i] = 100.0 * crfd[0] * (x - (min - h)) / inc;
        } else if (x >= max + h || last < 1) {
            prd[i] = 100.0;
        } else {
            while (j < last && index_score(j, min, inc) + h <= x) j++;
            const double sj = index_score(j, min, inc);
            prd[i] = 100.0 * (crfd[j - 1] + (x - (sj - h)) / inc * (crfd[j] - crfd[j - 1]));
        }
    }
}

void relative_to_ranks(double min, double max, double inc, int ncat, const double* rfd,
                       double* crfd, double* prd)
{
    cumulate_rfd(min, max, inc, rfd, crfd);
    percentile_ranks(min, max, inc, ncat, crfd, prd);
}

namespace {

template <class F>
void ranks_of(double min, double max, double inc, int ncat, const F* f, double total, double* rfd,
              double* crfd, double* prd)
{
    for (int i = 0; i < ncat; i++) rfd[i] = f[i] / total;
    relative_to_ranks(min, max, inc, ncat, rfd, crfd, prd);
}

}  // namespace

void frequencies_to_ranks(double min, double max, double inc, int ncat, const int* f, double total,
                          double* rfd, double* crfd, double* prd)
{
    ranks_of(min, max, inc, ncat, f, total, rfd, crfd, prd);
}

void frequencies_to_ranks(double min, double max, double inc, int ncat, const double* f,
                          double total, double* rfd, double* crfd, double* prd)
{
    ranks_of(min, max, inc, ncat, f, total, rfd, crfd, prd);
}

}  // namespace detail
}  // namespace scorelink
