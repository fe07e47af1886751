// Gaussian-kernel continuization of a discrete distribution, the bandwidth
// search, the inverse distribution function and the equating function.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/support.hpp"
#include "kernel/kernel_detail.hpp"
#include "scorelink/cll.hpp"

namespace scorelink {

// Turns a discrete score distribution into a smooth one by placing a Gaussian kernel on each score
// point, then uses it to map scores from one test to another. kernel_dist computes the mean and
// variance, Continuized derives the kernel constants from them and a bandwidth, and its methods
// pass batches of points to the routine that kernel_sums() returns. When no bandwidth is fixed,
// bandwidth() searches for the one with the least penalty. Score and probability arrays are held
// by pointer throughout, so they must outlive the objects built on them. The functions after the
// detail namespace mostly wrap these steps for single calls.
double normal_pdf(double z)
{
    double v = 0.0;
    detail::normal_pdf_of<double, std::uint64_t>(z, v);
    return v;
}

double normal_cdf(double z)
{
    double v = 0.0;
    detail::normal_cdf_of<double, std::uint64_t>(z, v);
    return v;
}

namespace detail {

// Expects r to sum to 1, since the variance is taken as m2 - m1 * m1 without normalizing. The
// result keeps the caller's pointers x and r; nothing is copied.
KernelDist kernel_dist(int J, const double* x, const double* r)
{
    KernelDist d;
    d.J = J;
    d.x = x;
    d.r = r;
    double m1 = 0.0, m2 = 0.0;
    for (int j = 0; j < J; j++) {
        m1 += r[j] * x[j];
        m2 += r[j] * x[j] * x[j];
        // Equal neighbours still count as ascending; the negated test also clears the flag when a
        // NaN is compared.
        if (j > 0 && !(x[j - 1] <= x[j])) d.ascending = false;
    }
    d.mu = m1;
    // The subtraction cancels at the scale of m2, so the threshold below is relative to m2. With
    // all probability on score 20, m2 is 400 and var must exceed about 5.7e-12. Written as a
    // negated test, it also stops on NaN and on J = 0.
    d.var = m2 - m1 * m1;
    // All probability on one score point leaves only rounding noise in var.
    if (!(d.var > 64.0 * DBL_EPSILON * m2))
        fatal_exit(
            "kernel equating: the score distribution has zero variance (all "
            "probability on one score point), so it cannot be continuized");
    return d;
}

// h must not be zero, because ah becomes a divisor in the density, the slope and the gradient.
Continuized::Continuized(const KernelDist& d, double h) : d_(d)
{
    k_.J = d.J;
    k_.x = d.x;
    k_.r = d.r;
    // Shrinking the scores by a offsets the variance h adds, so the smooth distribution keeps the
    // discrete variance. With var 4 and h 1.5, a is sqrt(4 / 6.25) = 0.8 and ah is 1.2; 0.64 * 4 +
    // 1.44 gives 4 again.
    k_.a = std::sqrt(d.var / (d.var + h * h));
    k_.ah = k_.a * h;
    // Moves the shrunken scores back so that the mean stays at mu: for a = 0.8 and mu = 10 the
    // shift is 2, and score 15 gets its kernel centred at 14.
    k_.shift = (1.0 - k_.a) * d.mu;
    k_.ascending = d.ascending;
}

double Continuized::pdf(double t) const
{
    double sum = 0.0;
    kernel_sums()(k_, KernelSum::kDensity, 1, &t, &sum);
    return sum / k_.ah;
}

double Continuized::cdf(double t) const
{
    double sum = 0.0;
    kernel_sums()(k_, KernelSum::kDistribution, 1, &t, &sum);
    return sum;
}

double Continuized::pdf_deriv(double t) const
{
    double sum = 0.0;
    kernel_sums()(k_, KernelSum::kSlope, 1, &t, &sum);
    // The minus sign comes from the normal density's derivative, -z times the density; the second
    // division by ah comes from the chain rule.
    return -sum / (k_.ah * k_.ah);
}

double Continuized::inverse_cdf(double p) const
{
    double out = 0.0;
    inverse_cdf_at(1, &p, &out);
    return out;
}

// The 1e-6 tolerance is on the probability, not the score: where the density is 0.001, the result
// can be off by about 0.001 score units.
void Continuized::inverse_cdf_at(int n, const double* p, double* out) const
{
    // Bisection for up to eight probabilities at once: each keeps its own
    // bracket and stops on its own, with the steps of the bisection for one
    // probability; the distribution function is evaluated at the midpoints
    // of a step together.
    constexpr int kMax = 8;
    const double x0 = d_.x[0], xl = d_.x[d_.J - 1];
    const double ends[2] = {x0 - 5.0, xl + 5.0};
    double Fends[2];
    // The bracket ends are the same for all the probabilities, so their distribution values are
    // computed once, before the groups of eight.
    kernel_sums()(k_, KernelSum::kDistribution, 2, ends, Fends);
    for (int g = 0; g < n; g += kMax) {
        const int m = std::min(kMax, n - g);
        double lo[kMax], hi[kMax], mid[kMax], F[kMax];
        int open[kMax];  // indices of the probabilities still searched
        int nopen = 0;
        for (int i = 0; i < m; i++) {
            const double pi = p[g + i];
            // A probability outside the values at the bracket ends gets the extreme score point
            // itself, not the bracket end five units beyond it. Searched results may still fall
            // outside the score range.
            if (Fends[0] > pi) {
                out[g + i] = x0;
            } else if (pi > Fends[1]) {
                out[g + i] = xl;
            } else {
                lo[nopen] = ends[0];
                hi[nopen] = ends[1];
                open[nopen++] = i;
            }
        }
        for (int step = 0; step < 201 && nopen > 0; step++) {
            for (int q = 0; q < nopen; q++) mid[q] = (lo[q] + hi[q]) / 2.0;
            kernel_sums()(k_, KernelSum::kDistribution, nopen, mid, F);
            int kept = 0;
            for (int q = 0; q < nopen; q++) {
                const int i = open[q];
                const double pi = p[g + i];
                // Step 200 accepts the midpoint whatever its error, so each open probability has
                // received a result when the loop ends.
                if (std::fabs(pi - F[q]) < 1e-6 || step == 200) {
                    out[g + i] = mid[q];
                    continue;
                }
                // Survivors are packed to the front in place. This is sound because kept never
                // exceeds q, so no bracket is overwritten before it has been read.
                if (pi > F[q])
                    lo[kept] = mid[q], hi[kept] = hi[q];
                else
                    lo[kept] = lo[q], hi[kept] = mid[q];
                open[kept++] = i;
            }
            nopen = kept;
        }
    }
}

// Derivative of the distribution function at t with respect to each r[j]. f must be the density at
// this same t; grad receives J values.
void Continuized::cdf_gradient(double t, double f, double* grad) const
{
    const double sigma = std::sqrt(d_.var);
    // The factors shared by all j are taken out of the loop. M collects the effect of r[j] through
    // the mean and variance, which move a and the shift; phi is its direct effect.
    const double half = 0.5 * (t - d_.mu) * (1.0 - k_.a * k_.a);
    int lo = 0, hi = 0;
    kernel_window(k_, t, kCdfReach, &lo, &hi);
    for (int j = 0; j < d_.J; j++) {
        const double zs = (d_.x[j] - d_.mu) / sigma;
        const double M = half * zs * zs + (1.0 - k_.a) * d_.x[j];
        // Points before the window count as fully below t and points after it as fully above, so
        // the normal distribution function is evaluated only inside [lo, hi).
        const double phi = j < lo    ? 1.0
                           : j >= hi ? 0.0
                                     : normal_cdf(((t - k_.a * d_.x[j]) - k_.shift) / k_.ah);
        grad[j] = phi - M * f;
    }
}

// Work arrays sized once for J points, so that a bandwidth search can evaluate many penalties
// without allocating. They must not be shared by concurrent evaluations.
PenaltyPoints::PenaltyPoints(const KernelDist& d)
    : below(d.J), above(d.J), picked(d.J), s0(d.J), s1(d.J), s2(d.J)
{
    for (int j = 0; j < d.J; j++) {
        below[j] = d.x[j] - 0.25;
        above[j] = d.x[j] + 0.25;
    }
}

namespace {
// The terms of the penalties at bandwidth h.
KernelTerms penalty_terms(const KernelDist& d, double h)
{
    KernelTerms k = Continuized(d, h).terms();
    k.reach = kPenaltyReach;
    return k;
}
}  // namespace

// Sum of squared differences between the smooth density at each score and that score's
// probability. The kernel sums come back without the factor 1 / ah, hence the division.
double penalty1(const KernelDist& d, double h, PenaltyPoints& pts)
{
    const KernelTerms k = penalty_terms(d, h);
    kernel_sums()(k, KernelSum::kDensity, d.J, d.x, pts.s0.data());
    const double ah = k.ah;
    double sum = 0.0;
    for (int j = 0; j < d.J; j++) {
        const double e = pts.s0[j] / ah - d.r[j];
        sum += e * e;
    }
    return sum;
}

// Counts the scores where the density dips: falling a quarter unit below and rising a quarter unit
// above. Slopes of -0.02 at 4.75 and 0.01 at 5.25 count score 5 once.
double penalty2(const KernelDist& d, double h, PenaltyPoints& pts)
{
    const KernelTerms k = penalty_terms(d, h);
    const KernelSumsFn sums = kernel_sums();
    sums(k, KernelSum::kSlope, d.J, pts.below.data(), pts.s1.data());
    const double ah2 = k.ah * k.ah;
    // The derivative above a point matters only where it falls below it.
    int n = 0;
    for (int j = 0; j < d.J; j++)
        if (-pts.s1[j] / ah2 < 0.0) pts.picked[n++] = pts.above[j];
    sums(k, KernelSum::kSlope, n, pts.picked.data(), pts.s2.data());
    int count = 0;
    for (int i = 0; i < n; i++)
        if (-pts.s2[i] / ah2 > 0.0) count++;
    return count;
}

namespace {
double penalty(const KernelDist& d, double h, double K, PenaltyPoints& pts)
{
    // The two calls may run in either order, since penalty1 writes only s0 and penalty2 only s1,
    // picked and s2.
    return penalty1(d, h, pts) + K * penalty2(d, h, pts);
}
}  // namespace

double bandwidth(const KernelDist& d, double K)
{
    PenaltyPoints pts(d);
    auto P = [&](double h) { return penalty(d, h, K, pts); };
    const double lo0 = 0.0001, hi0 = 3.0;
    const double p_lo = P(lo0);
    const double p_hi = P(hi0);
    const double p_lo2 = P(0.0002);
    const double p_hi2 = P(2.9);
    const double p_mid = P(1.1);
    // If the penalty rises through the sampled bandwidths from one end, including the step just
    // inside it, that end is returned without a search.
    if (p_lo < p_mid && p_mid < p_hi && p_lo < p_lo2) return lo0;
    if (p_hi < p_mid && p_mid < p_lo && p_hi < p_hi2) return hi0;

    // Golden-section search; both inner points are evaluated anew each time.
    double lo = lo0, hi = hi0, a = lo, b = hi;
    // The first inner points are about 1.146 and 1.854; each pass keeps about 0.618 of the
    // bracket, so some 22 passes bring it under 0.0001. On a tie the lower part is dropped.
    for (int iter = 1;; iter++) {
        a = 0.38197 * hi + 0.61803 * lo;
        b = 0.61803 * hi + 0.38197 * lo;
        if (std::fabs(hi - lo) < 0.0001) break;
        if (P(a) < P(b))
            hi = b;
        else
            lo = a;
        if (iter > 200) break;
    }
    // The two weights add up to 1, so this average is the midpoint of the last bracket.
    return (a + b) / 2.0;
}

// A null fixed_h selects the penalty search with weight 1 on the dip count.
Continuized continuized(int J, const double* x, const double* r, const double* fixed_h)
{
    const KernelDist d = kernel_dist(J, x, r);
    return Continuized(d, fixed_h ? *fixed_h : bandwidth(d, 1.0));
}

// Each t is mapped to the score that has the same cumulative probability under G. All
// probabilities are stored before eq is written.
void equate_points(const Continuized& F, const Continuized& G, int n, const double* t, double* eq)
{
    std::vector<double> p(n);
    kernel_sums()(F.terms(), KernelSum::kDistribution, n, t, p.data());
    G.inverse_cdf_at(n, p.data(), eq);
}

std::vector<double> score_points(int n, double min, double inc)
{
    std::vector<double> x(n > 0 ? n : 0);
    // Multiplying by i rather than adding inc repeatedly keeps rounding errors from accumulating.
    for (int i = 0; i < n; i++) x[i] = min + i * inc;
    return x;
}

}  // namespace detail

double kernel_pdf(int J, const double* x, const double* r, double h, double t)
{
    return detail::Continuized(detail::kernel_dist(J, x, r), h).pdf(t);
}

double kernel_cdf(int J, const double* x, const double* r, double h, double t)
{
    return detail::Continuized(detail::kernel_dist(J, x, r), h).cdf(t);
}

double kernel_pdf_deriv(int J, const double* x, const double* r, double h, double t)
{
    return detail::Continuized(detail::kernel_dist(J, x, r), h).pdf_deriv(t);
}

double kernel_pen1(int J, const double* x, const double* r, double h)
{
    const detail::KernelDist d = detail::kernel_dist(J, x, r);
    detail::PenaltyPoints pts(d);
    return detail::penalty1(d, h, pts);
}

double kernel_pen2(int J, const double* x, const double* r, double h)
{
    const detail::KernelDist d = detail::kernel_dist(J, x, r);
    detail::PenaltyPoints pts(d);
    return detail::penalty2(d, h, pts);
}

double kernel_penalty(int J, const double* x, const double* r, double h, double K)
{
    const detail::KernelDist d = detail::kernel_dist(J, x, r);
    detail::PenaltyPoints pts(d);
    return detail::penalty(d, h, K, pts);
}

double kernel_bandwidth(int J, const double* x, const double* r, double K)
{
    return detail::bandwidth(detail::kernel_dist(J, x, r), K);
}

double kernel_inverse_cdf(int J, const double* x, const double* r, double h, double p)
{
    return detail::Continuized(detail::kernel_dist(J, x, r), h).inverse_cdf(p);
}

void kernel_cdf_gradient(int J, const double* x, const double* r, double h, double* grad, double t)
{
    const detail::Continuized k(detail::kernel_dist(J, x, r), h);
    // The gradient needs the density at the same t and bandwidth, so it is computed here from the
    // same object.
    k.cdf_gradient(t, k.pdf(t), grad);
}

void kernel_equate(int Jx, const double* x, const double* r, double hx, int Jy, const double* y,
                   const double* s, double hy, double* eq)
{
    const detail::Continuized F(detail::kernel_dist(Jx, x, r), hx);
    const detail::Continuized G(detail::kernel_dist(Jy, y, s), hy);
    detail::equate_points(F, G, Jx, x, eq);
}

double normal_pdf_params(int np, const double* params, double t)
{
    if (np != 2)
        detail::fatal_format(
            "normal_pdf_params: %d parameters given; the normal density "
            "takes exactly 2 (mean, standard deviation)",
            np);
    const double mu = params[0], sigma = params[1];
    // The negated comparison rejects NaN as well as zero and negative values.
    if (!(sigma > 0.0))
        detail::fatal_format("normal_pdf_params: the standard deviation %g is not positive", sigma);
    return normal_pdf((t - mu) / sigma) / sigma;
}

// Writes mean, standard deviation, skewness and kurtosis to out[0..3]. Kurtosis is not reduced by
// 3, so a normal density gives about 3.
void kernel_moments(KERNEL_DENSITY f, double lo, double hi, int J, const double* x, const double* r,
                    double h, double* out)
{
    // int g f over [lo, hi] for a weight g(t).
    auto integral = [&](auto g) {
        return gl_integrate(
            gl_rule_64, [&](double t) { return g(t) * f(J, x, r, h, t); }, lo, hi);
    };
    const double I = integral([](double) { return 1.0; });
    const double mu = integral([](double t) { return t; }) / I;
    const double var = integral([mu](double t) { return (t - mu) * (t - mu); }) / I;
    const double m3 = integral([mu](double t) { return (t - mu) * (t - mu) * (t - mu); }) / I;
    const double m4 = integral([mu](double t) {
                          const double d2 = (t - mu) * (t - mu);
                          return d2 * d2;
                      }) /
                      I;
    const double sd = std::sqrt(var);
    out[0] = mu;
    out[1] = sd;
    out[2] = m3 / (sd * sd * sd);
    out[3] = m4 / (var * var);
}

double sample_mean(const double* v, int n)
{
    if (n < 1) detail::fatal_format("sample_mean: %d values; at least 1 is needed", n);
    double sum = 0.0;
    for (int i = 0; i < n; i++) sum += v[i];
    return sum / n;
}

double sample_variance(const double* v, int n)
{
    if (n < 2) detail::fatal_format("sample_variance: %d values; at least 2 are needed", n);
    const double mean = sample_mean(v, n);
    double sum = 0.0;
    for (int i = 0; i < n; i++) sum += (v[i] - mean) * (v[i] - mean);
    // Divides by n - 1, which is why two values are required: 1, 2, 3, 4 have mean 2.5 and squared
    // deviations summing to 5, giving 5 / 3.
    return sum / (n - 1);
}

}  // namespace scorelink
