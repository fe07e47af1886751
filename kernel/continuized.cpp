// Gaussian-kernel continuization of a discrete distribution, the bandwidth
// search, the inverse distribution function and the equating function.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/support.hpp"
#include "kernel/kernel_detail.hpp"

namespace scorelink {

double normal_pdf(double z)
{
    return 0.398942280401433 * detail::exp_neg(z * z / 2.0);
}

double normal_cdf(double z)
{
    const double t = 1.0 / (1.0 + 0.2316419 * std::fabs(z));
    const double c =
        1.0 - normal_pdf(z) * t *
                  (0.31938153 +
                   t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    return z >= 0.0 ? c : 1.0 - c;
}

namespace detail {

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
        if (j > 0 && !(x[j - 1] <= x[j])) d.ascending = false;
    }
    d.mu = m1;
    d.var = m2 - m1 * m1;
    // All probability on one score point leaves only rounding noise in var.
    if (!(d.var > 64.0 * DBL_EPSILON * m2))
        fatal_exit(
            "kernel equating: the score distribution has zero variance (all "
            "probability on one score point), so it cannot be continuized");
    return d;
}

Continuized::Continuized(const KernelDist& d, double h)
    : d_(d), h_(h), a_(std::sqrt(d.var / (d.var + h * h))), ah_(a_ * h), shift_((1.0 - a_) * d.mu)
{
}

namespace {
// Reaches of the sums (see Continuized::window), with a margin for rounding.
constexpr double kPdfReach = 39.0;
constexpr double kCdfReach = 9.0;
}  // namespace

void Continuized::window(double t, double reach, int* lo, int* hi) const
{
    if (!d_.ascending) {  // no window: every point
        *lo = 0;
        *hi = d_.J;
        return;
    }
    // a x_j ascends with j; R_j(t) = ((t - shift) - a x_j)/(a h) in exact terms.
    const double centre = t - shift_, half = reach * ah_;
    int l = 0, u = d_.J;  // first j with a x_j >= centre - half
    while (l < u) {
        const int m = (l + u) / 2;
        if (a_ * d_.x[m] < centre - half)
            l = m + 1;
        else
            u = m;
    }
    *lo = l;
    u = d_.J;  // first j with a x_j > centre + half
    while (l < u) {
        const int m = (l + u) / 2;
        if (a_ * d_.x[m] <= centre + half)
            l = m + 1;
        else
            u = m;
    }
    *hi = l;
}

// The sums below run over ascending j like the full sums; the terms left out
// are exact zeros (in the distribution function exactly r_j or 0), so the
// results are the same.
double Continuized::pdf(double t) const
{
    int lo = 0, hi = 0;
    window(t, kPdfReach, &lo, &hi);
    double sum = 0.0;
    for (int j = lo; j < hi; j++) sum += d_.r[j] * normal_pdf(R(j, t));
    return sum / ah_;
}

double Continuized::cdf(double t) const
{
    int lo = 0, hi = 0;
    window(t, kCdfReach, &lo, &hi);
    double sum = 0.0;
    for (int j = 0; j < lo; j++) sum += d_.r[j];
    for (int j = lo; j < hi; j++) sum += d_.r[j] * normal_cdf(R(j, t));
    return sum;
}

double Continuized::pdf_deriv(double t) const
{
    int lo = 0, hi = 0;
    window(t, kPdfReach, &lo, &hi);
    double sum = 0.0;
    for (int j = lo; j < hi; j++) {
        const double z = R(j, t);
        sum += d_.r[j] * normal_pdf(z) * z;
    }
    return -sum / (ah_ * ah_);
}

double Continuized::inverse_cdf(double p) const
{
    double lo = d_.x[0] - 5.0;
    double hi = d_.x[d_.J - 1] + 5.0;
    if (cdf(lo) > p) return d_.x[0];
    if (p > cdf(hi)) return d_.x[d_.J - 1];
    double m = lo;
    for (int step = 0; step < 201; step++) {
        m = (lo + hi) / 2.0;
        const double F = cdf(m);
        if (std::fabs(p - F) < 1e-6) return m;
        if (p > F)
            lo = m;
        else
            hi = m;
    }
    return m;
}

void Continuized::cdf_gradient(double t, double f, double* grad) const
{
    const double sigma = std::sqrt(d_.var);
    const double half = 0.5 * (t - d_.mu) * (1.0 - a_ * a_);
    int lo = 0, hi = 0;
    window(t, kCdfReach, &lo, &hi);
    for (int j = 0; j < d_.J; j++) {
        const double zs = (d_.x[j] - d_.mu) / sigma;
        const double M = half * zs * zs + (1.0 - a_) * d_.x[j];
        const double phi = j < lo ? 1.0 : j >= hi ? 0.0 : normal_cdf(R(j, t));
        grad[j] = phi - M * f;
    }
}

double penalty1(const KernelDist& d, double h)
{
    const Continuized k(d, h);
    double sum = 0.0;
    for (int j = 0; j < d.J; j++) {
        const double e = k.pdf(d.x[j]) - d.r[j];
        sum += e * e;
    }
    return sum;
}

double penalty2(const KernelDist& d, double h)
{
    const Continuized k(d, h);
    int count = 0;
    for (int j = 0; j < d.J; j++)
        if (k.pdf_deriv(d.x[j] - 0.25) < 0.0 && k.pdf_deriv(d.x[j] + 0.25) > 0.0) count++;
    return count;
}

namespace {
double penalty(const KernelDist& d, double h, double K)
{
    return penalty1(d, h) + K * penalty2(d, h);
}
}  // namespace

double bandwidth(const KernelDist& d, double K)
{
    const double lo0 = 0.0001, hi0 = 3.0;
    const double p_lo = penalty(d, lo0, K);
    const double p_hi = penalty(d, hi0, K);
    const double p_lo2 = penalty(d, 0.0002, K);
    const double p_hi2 = penalty(d, 2.9, K);
    const double p_mid = penalty(d, 1.1, K);
    if (p_lo < p_mid && p_mid < p_hi && p_lo < p_lo2) return lo0;
    if (p_hi < p_mid && p_mid < p_lo && p_hi < p_hi2) return hi0;

    // Golden-section search; both inner points are evaluated anew each time.
    double lo = lo0, hi = hi0, a = lo, b = hi;
    for (int iter = 1;; iter++) {
        a = 0.38197 * hi + 0.61803 * lo;
        b = 0.61803 * hi + 0.38197 * lo;
        if (std::fabs(hi - lo) < 0.0001) break;
        if (penalty(d, a, K) < penalty(d, b, K))
            hi = b;
        else
            lo = a;
        if (iter > 200) break;
    }
    return (a + b) / 2.0;
}

Continuized continuized(int J, const double* x, const double* r, const double* fixed_h)
{
    const KernelDist d = kernel_dist(J, x, r);
    return Continuized(d, fixed_h ? *fixed_h : bandwidth(d, 1.0));
}

void equate_points(const Continuized& F, const Continuized& G, int n, const double* t, double* eq)
{
    for (int i = 0; i < n; i++) eq[i] = G.inverse_cdf(F.cdf(t[i]));
}

std::vector<double> score_points(int n, double min, double inc)
{
    std::vector<double> x(n > 0 ? n : 0);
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
    return detail::penalty1(detail::kernel_dist(J, x, r), h);
}

double kernel_pen2(int J, const double* x, const double* r, double h)
{
    return detail::penalty2(detail::kernel_dist(J, x, r), h);
}

double kernel_penalty(int J, const double* x, const double* r, double h, double K)
{
    return detail::penalty(detail::kernel_dist(J, x, r), h, K);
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
    if (!(sigma > 0.0))
        detail::fatal_format("normal_pdf_params: the standard deviation %g is not positive", sigma);
    return normal_pdf((t - mu) / sigma) / sigma;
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
    return sum / (n - 1);
}

}  // namespace scorelink
