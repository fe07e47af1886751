// Beta-binomial presmoothing: method-of-moments fit of a two- or
// four-parameter beta true-score distribution, fitted frequencies under
// binomial or compound binomial error, chi-squares and the report.
#include "scorelink/smooth/betabin.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "core/support.hpp"
#include "smooth/betabin_detail.hpp"

namespace scorelink {
namespace detail {

// Lord's k from the mean, the standard deviation and the reliability. It is zero when rel equals
// KR21 and negative below that, which the caller turns into 0. With 10 items, mean 5 and variance
// 5, KR21 is 0.556; rel = 0.7 gives e = 0.065 and k = 58.5 / 38.7 = 1.51.
double lord_k(int nitems, const double* mts, double rel)
{
    const double nn = nitems;
    const double mu = mts[0];
    const double var = mts[1] * mts[1];
    const double e = mu * (nn - mu) / (nn * nn) - (var / nn) * (1.0 - ((nn - 1.0) / nn) * rel);
    return e * nn * nn * (nn - 1.0) / (2.0 * (mu * (nn - mu) - var - nn * e));
}

// Fills t with the first four raw moments of the proportion-correct true score, and tmoments with
// its mean, S.D., skewness and kurtosis on the number-correct scale. The observed moments go from
// standardized to central, raw and factorial form before the error model is removed.
void true_score_moments(int nitems, double k, const double* mts, double* t, double* tmoments)
{
    const double nn = nitems;
    const double mean = mts[0], sd = mts[1], skew = mts[2], kurt = mts[3];
    const double var = sd * sd;

    // Skewness and kurtosis arrive standardized, and kurtosis is not reduced by 3, so multiplying
    // by powers of the S.D. restores the central moments.
    const double mu3 = skew * sd * sd * sd;
    const double mu4 = kurt * var * var;
    const double m1 = mean;
    const double m2 = var + mean * mean;
    const double m3 = 3.0 * var * mean + mu3 + mean * mean * mean;
    const double m4 = 4.0 * mean * mu3 + mu4 + 6.0 * mean * mean * var + mean * mean * mean * mean;

    // Factorial moments E[X(X-1)], E[X(X-1)(X-2)] and so on; under binomial error these are
    // proportional to the raw moments of the true score.
    const double f2 = m2 - m1;
    const double f3 = m3 - 3.0 * m2 + 2.0 * m1;
    const double f4 = m4 - 6.0 * m3 + 11.0 * m2 - 6.0 * m1;

    // The r-th factorial moment exists only for r <= nitems; beyond it the
    // true-score moment is not determined by the observed scores.
    const double nn1 = nn * (nn - 1.0);
    // Each moment uses the one before it, so the order matters. With k = 0 the recursion reduces
    // to factorial moment over N(N-1)...; a positive k adds the compound binomial term. For 10
    // items, mean 5, variance 5 and k = 1.51, t[1] is 26.51 / 93.02 = 0.285, making the true
    // variance 100 * 0.285 - 25 = 3.5, which is rel = 0.7 times 5.
    t[0] = mean / nn;
    t[1] = nitems >= 2 ? (f2 + 2.0 * k * t[0]) / (nn1 + 2.0 * k) : 0.0;
    t[2] = nitems >= 3 ? (f3 / (nn - 2.0) + 6.0 * k * t[1]) / (nn1 + 6.0 * k) : 0.0;
    t[3] = nitems >= 4 ? (f4 / ((nn - 2.0) * (nn - 3.0)) + 12.0 * k * t[2]) / (nn1 + 12.0 * k)
                       : 0.0;

    tmoments[0] = mean;
    tmoments[1] = tmoments[2] = tmoments[3] = 0.0;
    if (nitems < 2) return;
    const double n2 = nn * nn, n3 = n2 * nn, n4 = n3 * nn;
    const double v = n2 * t[1] - mean * mean;
    // A true variance that is zero, negative or not a number leaves S.D., skewness and kurtosis at
    // 0. fit_beta_moments reads that zero S.D. as a sign to match the mean only.
    if (!(v > 0.0)) return;
    const double s = std::sqrt(v);
    tmoments[1] = s;
    if (nitems >= 3) {
        const double third = n3 * t[2] - 3.0 * mean * n2 * t[1] + 2.0 * mean * mean * mean;
        tmoments[2] = third / (s * s * s);
    }
    if (nitems >= 4) {
        const double fourth = n4 * t[3] - 4.0 * mean * n3 * t[2] + 6.0 * mean * mean * n2 * t[1] -
                              3.0 * mean * mean * mean * mean;
        tmoments[3] = fourth / (v * v);
    }
}

// Method-of-moments alpha and beta for fixed limits, which are proportions while mean and sd are
// in raw points. Both outputs are written even when the result is false, so callers must not use
// them then. With 10 items, mean 5, variance 25/9 and limits 0 and 1, m = 0.5 and v = 1/36, giving
// alpha = 4 and beta = 4.
bool beta_fit_limits(int nitems, double mean, double sd, double lower, double upper,
                     double* alpha, double* beta)
{
    const double nn = nitems;
    const double w = nn * (upper - lower);
    const double m = (mean - nn * lower) / w;
    const double v = sd * sd / (w * w);
    *alpha = m * m * (1.0 - m) / v - m;
    *beta = m * (1.0 - m) / v - 1.0 - *alpha;
    // A NaN fails these comparisons as well, so degenerate input such as a zero S.D. is reported
    // as no fit.
    return *alpha > 0.0 && *beta > 0.0;
}

// Kurtosis on the scale where a normal distribution has 3, matching tm[3]. The limits do not
// enter, since shifting and stretching leave kurtosis unchanged. For alpha = beta = 4 it is 27 *
// 160 / 1760 = 2.4545.
double beta_kurtosis(double alpha, double beta)
{
    const double a = alpha + beta;
    const double p = alpha * beta;
    return 3.0 * (a + 1.0) * (2.0 * a * a + p * (a - 6.0)) / (p * (a + 2.0) * (a + 3.0));
}

namespace {

// The limit that, with the given other limit, makes a beta on [lower, upper]
// match the first three raw moments t1..t3 of the proportion-correct score.
// The expression is symmetric: a lower limit gives the upper one and back.
double matching_limit(const double* t, double c)
{
    // For the moments of a beta(4, 4) on [0, 1], t is 1/2, 5/18 and 1/6; with c = 0 both num and
    // den come to 1/648, so the matching upper limit is 1. A zero den yields an infinity or NaN,
    // which the trial functions reject.
    const double t1 = t[0], t2 = t[1], t3 = t[2];
    const double num = t3 * (t2 + t1 * c) + t2 * t2 * (t1 - 2.0 * c) + t1 * t1 * (t2 * c - 2.0 * t3);
    const double den =
        t3 * (c - t1) + t2 * (2.0 * t2 - 3.0 * t1 * c) + t1 * t1 * (2.0 * t1 * c - t2);
    return num / den;
}

// A three-moment trial with the lower limit given. Writes both limits into
// parm, and alpha and beta once the limits are valid; err is the squared
// distance of the beta's kurtosis from the true-score kurtosis.
bool trial_at_lower(int nitems, const double* tm, const double* t, double lower, double* parm,
                    double* err)
{
    const double upper = matching_limit(t, lower);
    parm[2] = lower;
    parm[3] = upper;
    // The lower limit is the caller's responsibility; only the computed upper limit is tested
    // against its bound. On failure err stays untouched, but parm already holds the rejected
    // limits.
    if (lower >= upper || upper > 1.0) return false;
    if (!beta_fit_limits(nitems, tm[0], tm[1], lower, upper, &parm[0], &parm[1])) return false;
    const double d = tm[3] - beta_kurtosis(parm[0], parm[1]);
    *err = d * d;
    return true;
}

// The same with the upper limit given.
bool trial_at_upper(int nitems, const double* tm, const double* t, double upper, double* parm,
                    double* err)
{
    const double lower = matching_limit(t, upper);
    parm[2] = lower;
    parm[3] = upper;
    // Here the lower limit is the computed one, so it is the one tested against 0.
    if (upper <= lower || lower < 0.0) return false;
    if (!beta_fit_limits(nitems, tm[0], tm[1], lower, upper, &parm[0], &parm[1])) return false;
    const double d = tm[3] - beta_kurtosis(parm[0], parm[1]);
    *err = d * d;
    return true;
}

void copy4(const double* from, double* to)
{
    for (int i = 0; i < 4; i++) to[i] = from[i];
}

}  // namespace

// Matches mean, variance and skewness exactly and searches for the limits whose beta comes nearest
// to the true-score kurtosis. It tries lower = 0, then upper = 1, then a grid of lower limits, and
// refines the grid's winner. When it returns false, parm may hold a rejected trial.
bool beta_fit_three(int nitems, const double* tm, const double* t, double* parm)
{
    // Infinity lets the first valid trial win and, if it is still there after the grid, shows that
    // no trial was valid.
    double best = std::numeric_limits<double>::infinity();
    double err = 0.0;
    double scratch[4] = {parm[0], parm[1], parm[2], parm[3]};

    if (trial_at_lower(nitems, tm, t, 0.0, parm, &err)) best = err;
    // The second trial works in scratch so that a worse or invalid result cannot overwrite the
    // first one in parm.
    if (trial_at_upper(nitems, tm, t, 1.0, scratch, &err) && err < best) {
        best = err;
        copy4(scratch, parm);
    }

    // Grid of lower limits 0.05, 0.10, ... by accumulated addition: eleven
    // values, the last just below 0.55.
    double r = 0.0;
    bool grid_improved = false;
    for (double lower = 0.05; lower < 0.55; lower += 0.05) {
        if (trial_at_lower(nitems, tm, t, lower, scratch, &err) && err < best) {
            best = err;
            copy4(scratch, parm);
            r = lower;
            grid_improved = true;
        }
    }
    if (std::isinf(best)) return false;
    // An end-point fit that the grid did not beat is already complete in parm. Walking from r = 0
    // would discard it, in particular when it came from the upper limit of 1.
    if (!grid_improved) return true;

    // Walk from the best grid point in steps of 0.01, then 0.001. The first
    // step of a walk keeps best; each further step must beat it.
    for (double q = 0.01; q >= 0.001; q /= 10.0) {
        double eu = 0.0, ed = 0.0;
        // During the walk parm serves as workspace, and both neighbours are tried before a
        // direction is chosen. If both improve, the walk goes up.
        const bool up = trial_at_lower(nitems, tm, t, r + q, parm, &eu);
        const bool down = trial_at_lower(nitems, tm, t, r - q, parm, &ed);
        if (up && eu < best) {
            r = r + q;
            // The bounds keep the lower limit strictly between 0 and 1 while walking, whatever the
            // trial function would accept.
            while (r + q < 1.0 && trial_at_lower(nitems, tm, t, r + q, parm, &err) && err < best) {
                r = r + q;
                best = err;
            }
        } else if (down && ed < best) {
            r = r - q;
            while (r - q > 0.0 && trial_at_lower(nitems, tm, t, r - q, parm, &err) && err < best) {
                r = r - q;
                best = err;
            }
        }
    }
    // The last trial written to parm is often a rejected step, so the parameters are rebuilt from
    // the accepted lower limit r.
    return trial_at_lower(nitems, tm, t, r, parm, &err);
}

// Tries to match four moments, then three, two and one, and returns how many were matched; 0 means
// a uniform beta. Only the first fit that gives positive shapes and limits within [0, 1] is
// accepted. Fewer than four items skip directly to the two-moment fit, since their fourth
// true-score moment is undetermined.
int fit_beta_moments(int nitems, const double* tm, const double* t, double* parm)
{
    const double nn = nitems;
    const double mean = tm[0], sd = tm[1], skew = tm[2], kurt = tm[3];

    if (sd > 0.0) {
        if (nitems >= 4) {
            const double s2 = skew * skew;
            // r is alpha + beta, obtained from skewness and kurtosis alone. Skewness 0 and
            // kurtosis 27/11 give r = 8 and b = 216 / 216 = 1, so d = 0 and alpha = beta = 4.
            const double r = 6.0 * (kurt - s2 - 1.0) / (6.0 + 3.0 * s2 - 2.0 * kurt);
            const double b =
                24.0 * (r + 1.0) / ((r + 2.0) * (r + 3.0) * kurt - 3.0 * (r + 1.0) * (r - 6.0));
            // b above 1 would need the square root of a negative number. A NaN gets past this test
            // but fails the limit comparisons further down.
            if (!(b > 1.0)) {
                const double d = std::sqrt(1.0 - b);
                double alpha, beta;
                // A negatively skewed beta has alpha larger than beta, so the sign of the skewness
                // decides which shape gets the larger root.
                if (skew < 0.0) {
                    alpha = (r / 2.0) * (1.0 + d);
                    beta = (r / 2.0) * (1.0 - d);
                } else {
                    alpha = (r / 2.0) * (1.0 - d);
                    beta = (r / 2.0) * (1.0 + d);
                }
                if (!(alpha <= 0.0 || beta <= 0.0)) {
                    // The S.D. of a beta on [0, 1] is sqrt(alpha * beta) / ((alpha + beta) *
                    // sqrt(alpha + beta + 1)), so dividing sd by it gives the width in raw points.
                    // For alpha = beta = 4 and sd = 5/3 that is 10, and a mean of 5 puts the lower
                    // limit at 0.
                    const double range =
                        (alpha + beta) * std::sqrt(alpha + beta + 1.0) * sd / std::sqrt(alpha * beta);
                    const double low = mean - range * alpha / (alpha + beta);
                    parm[0] = alpha;
                    parm[1] = beta;
                    parm[2] = low / nn;
                    parm[3] = (low + range) / nn;
                    if (parm[2] >= 0.0 && parm[3] <= 1.0) return 4;
                }
            }
            if (beta_fit_three(nitems, tm, t, parm)) return 3;
        }
        // The limits must be reset because the failed attempts above may have left theirs in parm.
        parm[2] = 0.0;
        parm[3] = 1.0;
        if (beta_fit_limits(nitems, mean, sd, 0.0, 1.0, &parm[0], &parm[1])) return 2;
    }

    // With alpha = 1 on [0, 1] the beta mean is 1 / (1 + beta), so this beta reproduces the mean.
    // Ten items with mean 4 give beta = 1.5 and 1 / 2.5 = 0.4.
    parm[0] = 1.0;
    parm[1] = nn / mean - 1.0;
    parm[2] = 0.0;
    parm[3] = 1.0;
    // A mean equal to the number of items makes beta 0, which is no valid shape; the uniform
    // beta(1, 1) is used instead.
    if (parm[1] > 0.0) return 1;
    parm[1] = 1.0;
    return 0;
}

// Expected frequencies of scores 0 to m - 1 for n examinees under binomial error, with m the
// number of categories, not of items. Returns 0 on success, -1 when memory runs out and -2 when
// the numbers leave the range of a double. g is written only in the final loop, so a failure
// leaves it as it was.
int beta_binomial_freqs(int m, int n, const double* parm, double* g)
{
    const int nitems = m - 1;
    const double alpha = parm[0], beta = parm[1], lower = parm[2], upper = parm[3];
    const double width = upper - lower;

    // A narrow range and many items can underflow: a width of 0.01 with 200 items would need
    // 1e-400, which becomes 0.
    const double d = std::pow(width, nitems);
    if (d <= 0.0) return -2;
    const double c = n * d;

    std::vector<double> a, b, lam, rho, gtab, w, h;
    std::vector<std::size_t> row;  // start of row r of the triangular table
    try {
        const std::size_t size = static_cast<std::size_t>(m);
        a.resize(size);
        b.resize(size);
        lam.resize(size);
        rho.resize(size);
        w.resize(size);
        h.resize(size);
        row.resize(size);
        // The rows shrink from m entries to 1. For three items they have 4, 3, 2 and 1 entries, 10
        // in total, starting at 0, 4, 7 and 9.
        gtab.resize(size * (size + 1) / 2);
    } catch (const std::bad_alloc&) {
        return -1;
    }

    // a[i] = alpha (alpha + 1) ... (alpha + i - 1) / i!, b the same with beta.
    a[0] = b[0] = 1.0;
    for (int i = 1; i <= nitems; i++) {
        a[i] = a[i - 1] * (alpha + i - 1.0) / i;
        b[i] = b[i - 1] * (beta + i - 1.0) / i;
    }

    // lam[t] = C(N, t) (lower / width)^t, rho[t] = C(N, t) ((1 - upper) / width)^t.
    const double lratio = lower / width;
    // When the limits are 0 and 1 both ratios are 0, leaving only lam[0] and rho[0] nonzero, and
    // the sums below reduce to the ordinary two-parameter beta-binomial.
    const double uratio = (1.0 - upper) / width;
    lam[0] = rho[0] = 1.0;
    for (int t = 1; t <= nitems; t++) {
        const double f = static_cast<double>(nitems + 1 - t) / t;
        lam[t] = f * lratio * lam[t - 1];
        rho[t] = f * uratio * rho[t - 1];
        if (lam[t] == HUGE_VAL || rho[t] == HUGE_VAL) return -2;
    }

    // G[r][j], j = 0..N-r: G[r][0] = prod_{s=1..N-r} s / (alpha + beta + s - 1),
    // G[r][j] = G[r][j-1] (alpha + beta + (N - r) - j) / (N - j + 1).
    const double ab = alpha + beta;
    std::size_t at = 0;
    for (int r = 0; r <= nitems; r++) {
        row[r] = at;
        at += static_cast<std::size_t>(nitems - r + 1);
    }
    for (int r = 0; r <= nitems; r++) {
        double* gr = &gtab[row[r]];
        double g0 = 1.0;
        for (int s = 1; s <= nitems - r; s++) g0 *= s / (ab + s - 1.0);
        gr[0] = g0;
        for (int j = 1; j <= nitems - r; j++)
            gr[j] = gr[j - 1] * (ab + (nitems - r) - j) / (nitems - j + 1.0);
    }

    // The index t stays inside row l because t <= x and l <= N - x. With one item, alpha = beta =
    // 1, limits 0 and 1 and n = 10, both sums are 0.5 and both frequencies 5.
    for (int x = 0; x <= nitems; x++) {
        // These weights depend on x but not on l, so they are formed once before the inner loop.
        for (int t = 0; t <= x; t++) w[t] = a[x - t] * lam[t];
        double sum = 0.0;
        for (int l = 0; l <= nitems - x; l++) {
            const double* gl = &gtab[row[l]];
            double hl = 0.0;
            for (int t = 0; t <= x; t++) hl += w[t] * gl[t];
            h[l] = hl;
            sum += hl * rho[l] * b[nitems - x - l];
        }
        g[x] = c * sum;
    }
    return 0;
}

// Turns binomial frequencies into Lord's two-term approximation to compound binomial error by
// subtracting a scaled second difference of x(N - x)g[x]. It needs at least two items because of
// the division by N - 1; Fit_BetaBin keeps k at 0 for a single item.
void compound_binomial_adjust(int nitems, double k, double* g)
{
    std::vector<double> tv(static_cast<std::size_t>(nitems) + 1);
    // The products are taken before g changes, since each update needs the old values of its
    // neighbours. They are 0 at both ends, which is why the first and last updates have one term
    // and the total frequency is preserved.
    for (int i = 0; i <= nitems; i++) tv[i] = static_cast<double>(i) * (nitems - i) * g[i];
    const double c = k / (static_cast<double>(nitems) * (nitems - 1));
    g[0] -= c * tv[1];
    for (int x = 1; x < nitems; x++) g[x] -= c * (tv[x - 1] - 2.0 * tv[x] + tv[x + 1]);
    g[nitems] -= c * tv[nitems - 1];
}

// Cells with no observed count add nothing, and cells with a nonpositive fitted value are left out
// because the logarithm is undefined. Such values can arise from the compound correction: k = 2,
// 10 items, g[0] = 1 and g[1] = 6 give 1 - 1.2 = -0.2.
double lr_chi2(int ncat, const double* f, const double* g)
{
    double sum = 0.0;
    for (int i = 0; i < ncat; i++)
        if (f[i] > 0.0 && g[i] > 0.0) sum += f[i] * std::log(f[i] / g[i]);
    return 2.0 * sum;
}

// Cells whose fitted frequency does not exceed threshold are merged into one. With threshold 5,
// fitted 2 and 3 against observed 1 and 6 contribute (7 - 5)^2 / 5 = 0.8.
double pearson_chi2(int ncat, const double* f, const double* g, double threshold)
{
    double sum = 0.0, pooled_f = 0.0, pooled_g = 0.0;
    bool pooled = false;
    for (int i = 0; i < ncat; i++) {
        if (g[i] > threshold) {
            const double d = f[i] - g[i];
            sum += d * d / g[i];
        } else {
            pooled_f += f[i];
            pooled_g += g[i];
            pooled = true;
        }
    }
    if (pooled) {
        const double d = pooled_f - pooled_g;
        sum += d * d / pooled_g;
    }
    return sum;
}

}  // namespace detail

void Wrapper_Smooth_BetaBin(const USTATS* x, int nparm, double rel, BB_FIT* bb)
{
    detail::require_ustats("Wrapper_Smooth_BetaBin", "x", x);
    // The fit uses the array index as the number-correct score, so any other scale would give
    // wrong moments and frequencies.
    if (x->min != 0.0 || x->inc != 1.0)
        detail::fatal_format(
            "Beta-binomial smoothing of %s needs number-correct scores 0, 1, ..., number of "
            "items (min 0, inc 1), not min %g, inc %g",
            x->filename.c_str(), x->min, x->inc);
    Fit_BetaBin(x->n, x->ncat - 1, x->dfd.data(), x->mts, nparm, rel, bb);
}

// Estimates the true-score moments, picks beta parameters, builds the fitted counts and derives
// densities and ranks. All arguments except nparm are checked before bb is changed.
void Fit_BetaBin(int n, int nitems, const double* dfd, const double* mts, int nparm, double rel,
                 BB_FIT* bb)
{
    const char* who = "Fit_BetaBin";
    if (nitems < 1)
        detail::fatal_format("Beta-binomial smoothing needs at least one item, not %d", nitems);
    detail::require_pointer(who, "bb", bb);
    detail::require_pointer(who, "dfd", dfd);
    detail::require_pointer(who, "mts", mts);
    if (n < 1) detail::fatal_format("\n%s: n = %d; a fit needs at least one examinee", who, n);
    // A reliability of 0 or below asks for binomial error; above 1 (or not
    // a number) it is no reliability.
    if (!(rel <= 1.0) || !std::isfinite(rel))
        detail::fatal_format(
            "\n%s: rel = %g; the reliability must be a number of at most 1 (0 "
            "or below: binomial error)",
            who, rel);

    const int ncat = nitems + 1;
    bb->n = n;
    bb->nitems = nitems;
    bb->nparm = nparm;
    bb->rel = rel;
    for (int i = 0; i < 4; i++) bb->rmoments[i] = mts[i];
    detail::size_vector(bb->density, static_cast<std::size_t>(ncat));
    detail::size_vector(bb->crfd, static_cast<std::size_t>(ncat));
    detail::size_vector(bb->prd, static_cast<std::size_t>(ncat));

    double t[4];
    int candidate;
    // Two parameters mean limits 0 and 1 with binomial error, whatever rel says. Any other nparm
    // takes the four-parameter route.
    if (nparm == 2) {
        bb->lordk = 0.0;
        detail::true_score_moments(nitems, 0.0, mts, t, bb->tmoments);
        bb->parm[2] = 0.0;
        bb->parm[3] = 1.0;
        if (detail::beta_fit_limits(nitems, bb->tmoments[0], bb->tmoments[1], 0.0, 1.0,
                                    &bb->parm[0], &bb->parm[1])) {
            candidate = 2;
        } else {
            bb->parm[0] = 1.0;
            bb->parm[1] = nitems / mts[0] - 1.0;
            candidate = 1;
            if (!(bb->parm[1] > 0.0)) {
                bb->parm[1] = 1.0;
                candidate = 0;
            }
        }
    } else {
        // Lord's k needs two items or more; a single item has binomial error.
        double k = 0.0;
        if (rel > 0.0 && nitems >= 2) k = detail::lord_k(nitems, mts, rel);
        // A reliability below KR21 gives a negative k; 0 falls back to binomial error.
        if (k < 0.0) k = 0.0;
        bb->lordk = k;
        detail::true_score_moments(nitems, k, mts, t, bb->tmoments);
        candidate = detail::fit_beta_moments(nitems, bb->tmoments, t, bb->parm);
    }

    // The fitted frequencies are built in density and turned into relative
    // frequencies once the chi-squares have been taken.
    double* g = bb->density.data();
    if (detail::beta_binomial_freqs(ncat, n, bb->parm, g) != 0) {
        // When the frequencies cannot be computed, a uniform distribution takes their place, so
        // the ranks below still have a density to work from. Five categories get 0.2 each.
        for (int i = 0; i < ncat; i++) bb->density[i] = 1.0 / ncat;
        bb->nmoments = 0;
    } else {
        // The correction must precede the chi-squares, and these need counts on the same scale as
        // dfd, so the division by n comes last.
        if (bb->lordk != 0.0) detail::compound_binomial_adjust(nitems, bb->lordk, g);
        bb->lrchi2 = detail::lr_chi2(ncat, dfd, g);
        bb->pchi2 = detail::pearson_chi2(ncat, dfd, g, 0.0);
        for (int i = 0; i < ncat; i++) bb->density[i] = g[i] / n;
        relfreq_moments(0.0, nitems, 1.0, nullptr, bb->density.data(), bb->fmoments);
        bb->nmoments = static_cast<std::int16_t>(candidate);
    }

    detail::relative_to_ranks(0.0, nitems, 1.0, ncat, bb->density.data(), bb->crfd.data(),
                              bb->prd.data());
}

void Print_Smooth_BetaBin(std::FILE* fp, const char* title, const USTATS* x, const BB_FIT* bb)
{
    const char* who = "Print_Smooth_BetaBin";
    detail::require_output(who, fp);
    detail::require_ustats(who, "x", x);
    detail::require_pointer(who, "bb", bb);
    // The item count is tested before the conversion to an unsigned type, and 0 marks a record
    // with no usable fit.
    const std::size_t k = bb->nitems > 0 ? static_cast<std::size_t>(bb->nitems) + 1 : 0;
    if (k == 0 || bb->density.size() != k || bb->crfd.size() != k || bb->prd.size() != k)
        detail::fatal_format(
            "\n%s: the fit bb holds no fitted distribution; "
            "Wrapper_Smooth_BetaBin makes it",
            who);
    // The frequency table indexes x->dfd and x->rfd with the scores of the fit, so the category
    // counts must agree.
    if (static_cast<std::size_t>(x->ncat) != k)
        detail::fatal_format(
            "\n%s: the fit bb has %d score categories, but x has %d: it is a fit "
            "of other data",
            who, bb->nitems + 1, x->ncat);
    detail::print_title(fp, title);
    std::fprintf(fp, "Input filename:  %s\n\n", x->filename.c_str());

    std::fprintf(fp, "Beta-Binomial Smoothing:  ");
    std::fprintf(fp, "%1d-parameter beta with ", bb->nparm);
    // The label follows the k actually used, so a four-parameter fit whose k is 0 prints as plain
    // binomial.
    std::fprintf(fp, "%s binomial error model", bb->lordk > 0.0 ? "compound" : "");

    std::fprintf(fp, "\n\n       Number of examinees: %6d", bb->n);
    std::fprintf(fp, "\n           Number of items: %6d", bb->nitems);
    std::fprintf(fp, "\nReliability (usually KR20): %12.5f", bb->rel);
    std::fprintf(fp, "\n                  Lord's k: %12.5f", bb->lordk);
    // This can be less than the number of parameters printed above, for example 3 when the
    // four-moment fit gave limits outside [0, 1].
    std::fprintf(fp, "\n     Number of momemts fit: %6d", static_cast<int>(bb->nmoments));

    std::fprintf(fp, "\n\n***Parameter Estimates for Beta Distribution***");
    std::fprintf(fp, "\n\n      alpha: %12.5f", bb->parm[0]);
    std::fprintf(fp, "\n       beta: %12.5f", bb->parm[1]);
    std::fprintf(fp, "\nlower limit: %12.5f", bb->parm[2]);
    std::fprintf(fp, "\nupper limit: %12.5f", bb->parm[3]);

    std::fprintf(fp, "\n\n***Moments***");
    std::fprintf(fp, "\n\n              Raw      Fitted-Raw              True\n");
    std::fprintf(fp, "\nMean %12.5f    %12.5f      %12.5f", bb->rmoments[0], bb->fmoments[0],
                 bb->tmoments[0]);
    std::fprintf(fp, "\nS.D. %12.5f    %12.5f      %12.5f", bb->rmoments[1], bb->fmoments[1],
                 bb->tmoments[1]);
    std::fprintf(fp, "\nSkew %12.5f    %12.5f      %12.5f", bb->rmoments[2], bb->fmoments[2],
                 bb->tmoments[2]);
    std::fprintf(fp, "\nKurt %12.5f    %12.5f      %12.5f", bb->rmoments[3], bb->fmoments[3],
                 bb->tmoments[3]);

    std::fprintf(fp, "\n\n***Chi-Square Statistics for Fitted Distribution***");
    std::fprintf(fp, "\n\nLikelihood ratio: %12.5f", bb->lrchi2);
    std::fprintf(fp, "\n         Pearson: %12.5f", bb->pchi2);

    std::fprintf(fp, "\n\n***Frequencies and Proportions***");
    std::fprintf(fp,
                 "\n\nScore   freq  fitted-freq          prop  fitted-prop  fitted-crfd   "
                 "fitted-prd\n");
    // The record keeps proportions only, so fitted counts are restored by multiplying by n: a
    // density of 0.2 with 500 examinees prints as 100.
    for (int i = 0; i <= bb->nitems; i++)
        std::fprintf(fp, "\n%5d %6.0f %12.5f       %7.5f %12.5f %12.5f %12.5f", i, x->dfd[i],
                     bb->n * bb->density[i], x->rfd[i], bb->density[i], bb->crfd[i], bb->prd[i]);

    std::fprintf(fp, "\n\n");
    detail::print_chars(fp, '*', 78);
}

}  // namespace scorelink
