// Kernel continuization: the normal functions, the continuized density,
// distribution function and derivative, the penalties and the bandwidth
// search, the inverse and the equating function, with closed forms and
// identities as the expected values; the endings for degenerate input.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/kernel_detail.hpp"
#include "scorelink/kernel.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;

namespace {

// Simpson's rule over [a, b] with n (even) intervals.
template <class F>
double simpson(F f, double a, double b, int n)
{
    const double h = (b - a) / n;
    double s = f(a) + f(b);
    for (int i = 1; i < n; i++) s += (i % 2 ? 4.0 : 2.0) * f(a + i * h);
    return s * h / 3.0;
}

struct Dist {
    std::vector<double> x, r;
    int J() const { return static_cast<int>(x.size()); }
};

const Dist kSkewed = {{0, 1, 2, 3, 4, 5, 6, 7}, {0.02, 0.08, 0.2, 0.26, 0.2, 0.12, 0.08, 0.04}};
const Dist kHalves = {{10, 10.5, 11, 11.5, 12, 12.5}, {0.1, 0.25, 0.3, 0.15, 0.1, 0.1}};

TEST(KernelNormal, DensityAndPolynomialDistributionFunction)
{
    EXPECT_EQ(sl::normal_pdf(0.0), 0.398942280401433);
    for (double z = -8.0; z <= 8.0; z += 0.125) {
        SCOPED_TRACE(z);
        EXPECT_NEAR(sl::normal_pdf(z), std::exp(-z * z / 2) / std::sqrt(2 * M_PI), 1e-15);
        // The polynomial is good to 7.5e-8 and symmetric.
        EXPECT_NEAR(sl::normal_cdf(z), 0.5 * std::erfc(-z / std::sqrt(2.0)), 7.5e-8);
        if (z != 0.0) {
            EXPECT_NEAR(sl::normal_cdf(z) + sl::normal_cdf(-z), 1.0, 1e-15);
        }
    }
    // At 0 the polynomial gives 0.5 + 5.2e-10 from both sides.
    EXPECT_NEAR(sl::normal_cdf(0.0), 0.5 + 5.2e-10, 1e-11);
    // Far tails: the density underflows to exactly 0, the distribution
    // function to exactly 0 and 1.
    EXPECT_EQ(sl::normal_pdf(40.0), 0.0);
    EXPECT_EQ(sl::normal_cdf(40.0), 1.0);
    EXPECT_EQ(sl::normal_cdf(-40.0), 0.0);
}

TEST(KernelNormal, ExponentialOfTheKernelSumsWithinTwoUnitsInTheLastPlace)
{
    std::uint64_t state = 7;
    auto uniform = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::vector<double> qs = {0.0,   1e-300, 1e-17, 0.5,   0.6931471805599453,
                              1.0,   20.0,   700.0, 708.0, 708.3,
                              709.0, 740.0,  745.1, 745.9};
    for (int i = 0; i < 200000; i++) {
        const double q = uniform();
        qs.push_back(q * 746.0);
        qs.push_back(q * 1e-3);
        qs.push_back(q * 5.0);
    }
    for (double q : qs) {
        const double want = std::exp(-q);
        const double ulp = std::nextafter(want, 1.0) - want;
        ASSERT_LE(std::fabs(sl::detail::fast_exp(-q) - want), 2.0 * ulp) << q;
    }
    EXPECT_EQ(sl::detail::fast_exp(-0.0), 1.0);
    EXPECT_EQ(sl::detail::fast_exp(-746.5), 0.0);
    EXPECT_EQ(sl::detail::fast_exp(-1e6), 0.0);
}

TEST(KernelContinuized, KeepsTheMeanAndVarianceOfTheDiscreteDistribution)
{
    for (const Dist* d : {&kSkewed, &kHalves}) {
        double mu = 0, m2 = 0;
        for (int j = 0; j < d->J(); j++) {
            mu += d->r[j] * d->x[j];
            m2 += d->r[j] * d->x[j] * d->x[j];
        }
        const double var = m2 - mu * mu;
        for (double h : {0.3, 0.8, 2.0}) {
            SCOPED_TRACE(h);
            auto f = [&](double t) {
                return sl::kernel_pdf(d->J(), d->x.data(), d->r.data(), h, t);
            };
            const double lo = d->x.front() - 12.0, hi = d->x.back() + 12.0;
            EXPECT_NEAR(simpson(f, lo, hi, 4000), 1.0, 1e-10);
            EXPECT_NEAR(simpson([&](double t) { return t * f(t); }, lo, hi, 4000), mu, 1e-9);
            EXPECT_NEAR(simpson([&](double t) { return (t - mu) * (t - mu) * f(t); }, lo, hi, 4000),
                        var, 1e-9);
            // F is the integral of f (to the polynomial's accuracy) and f' the
            // derivative of f.
            for (double t : {d->x.front() - 0.3, mu, d->x.back() - 0.7}) {
                const double F = sl::kernel_cdf(d->J(), d->x.data(), d->r.data(), h, t);
                EXPECT_NEAR(F, simpson(f, lo, t, 4000), 2e-7);
                const double e = 1e-5;
                EXPECT_NEAR(sl::kernel_pdf_deriv(d->J(), d->x.data(), d->r.data(), h, t),
                            (f(t + e) - f(t - e)) / (2 * e), 1e-7);
            }
        }
    }
}

TEST(KernelContinuized, SmallAndLargeBandwidths)
{
    const Dist& d = kSkewed;
    // h = 0.0001: a step function; midway between points the sum of the
    // probabilities up to the point, exactly.
    double cum = 0.0;
    for (int j = 0; j < d.J(); j++) {
        cum += d.r[j];
        EXPECT_EQ(sl::kernel_cdf(d.J(), d.x.data(), d.r.data(), 0.0001, d.x[j] + 0.5), cum) << j;
    }
    // Large h: the normal distribution with the discrete mean and variance.
    double mu = 0, m2 = 0;
    for (int j = 0; j < d.J(); j++) {
        mu += d.r[j] * d.x[j];
        m2 += d.r[j] * d.x[j] * d.x[j];
    }
    const double sd = std::sqrt(m2 - mu * mu);
    for (double t = -2.0; t <= 9.0; t += 0.5) {
        const double want = 0.5 * std::erfc(-(t - mu) / sd / std::sqrt(2.0));
        EXPECT_NEAR(sl::kernel_cdf(d.J(), d.x.data(), d.r.data(), 1e4, t), want, 1e-6) << t;
    }
}

TEST(KernelContinuized, PointsInAnyOrder)
{
    // The sums skip far points only for ascending scores; in another order
    // every point counts and the results agree to rounding.
    const int J = 30;
    std::vector<double> x(J), r(J), xs(J), rs(J);
    double total = 0.0;
    for (int j = 0; j < J; j++) {
        x[j] = j;
        r[j] = 1.0 + (j * 7) % 5;
        total += r[j];
    }
    for (int j = 0; j < J; j++) r[j] /= total;
    for (int j = 0; j < J; j++) {
        xs[j] = x[(j * 7) % J];  // 7 is prime to 30: a permutation
        rs[j] = r[(j * 7) % J];
    }
    for (double h : {0.05, 0.6}) {
        for (double t : {0.3, 11.0, 28.6}) {
            SCOPED_TRACE(t);
            EXPECT_NEAR(sl::kernel_pdf(J, xs.data(), rs.data(), h, t),
                        sl::kernel_pdf(J, x.data(), r.data(), h, t), 1e-13);
            EXPECT_NEAR(sl::kernel_cdf(J, xs.data(), rs.data(), h, t),
                        sl::kernel_cdf(J, x.data(), r.data(), h, t), 1e-15);
            EXPECT_NEAR(sl::kernel_pdf_deriv(J, xs.data(), rs.data(), h, t),
                        sl::kernel_pdf_deriv(J, x.data(), r.data(), h, t), 1e-11);
        }
    }
}

TEST(KernelPenalty, WorkedExamples)
{
    // Two points a whole score apart with h = 0.001: each point sees only its
    // own kernel, f(x_j) = r_j phi(R_j(x_j))/(a h) with
    // R_j(x_j) = (1 - a)(x_j - mu)/(a h).
    const double x[2] = {0, 1}, r[2] = {0.3, 0.7};
    const double h = 0.001, mu = 0.7, var = 0.21;
    const double a = std::sqrt(var / (var + h * h));
    double pen1 = 0.0;
    for (int j = 0; j < 2; j++) {
        const double z = (1 - a) * (x[j] - mu) / (a * h);
        const double f = r[j] * std::exp(-z * z / 2) / std::sqrt(2 * M_PI) / (a * h);
        pen1 += (f - r[j]) * (f - r[j]);
    }
    EXPECT_NEAR(sl::kernel_pen1(2, x, r, h), pen1, 1e-12 * pen1);
    EXPECT_EQ(sl::kernel_pen2(2, x, r, h), 0.0);

    // A U-shaped distribution: with h between 0.6 and 1 its density has a
    // local minimum at the middle score (f'(1.75) < 0 < f'(2.25)); with
    // h = 2 it is unimodal.
    const double u[5] = {0, 1, 2, 3, 4}, ru[5] = {0.3, 0.15, 0.1, 0.15, 0.3};
    struct Case {
        double h;
        double pen2;
    } cases[] = {{0.6, 1}, {0.8, 1}, {1.0, 1}, {2.0, 0}, {3.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(sl::kernel_pen2(5, u, ru, c.h), c.pen2);
        EXPECT_DOUBLE_EQ(sl::kernel_penalty(5, u, ru, c.h, 2.5),
                         sl::kernel_pen1(5, u, ru, c.h) + 2.5 * c.pen2);
    }
}

TEST(KernelBandwidth, EndPointsWithoutSearch)
{
    // Probes at 0.0001, 0.0002, 1.1, 2.9, 3 that rise from h = 0.0001 on:
    // pairs of points 0.0001 and 0.0003 beyond the quarter points of the
    // middle score give it a local minimum only at h = 0.0001, which a
    // weight K < 0 rewards.
    const double x1[5] = {-0.2501, -0.2497, 0, 0.2497, 0.2501};
    const double r1[5] = {0.1, 0.1, 0.6, 0.1, 0.1};
    EXPECT_EQ(sl::kernel_pen2(5, x1, r1, 0.0001), 1.0);
    EXPECT_EQ(sl::kernel_pen2(5, x1, r1, 0.0002), 0.0);
    EXPECT_EQ(sl::kernel_bandwidth(5, x1, r1, -1e12), 0.0001);
    // Penalties falling towards h = 3: a point with almost all the mass.
    const double x2[2] = {0, 1}, r2[2] = {0.99, 0.01};
    EXPECT_LT(sl::kernel_penalty(2, x2, r2, 3.0, 1.0), sl::kernel_penalty(2, x2, r2, 2.9, 1.0));
    EXPECT_EQ(sl::kernel_bandwidth(2, x2, r2, 1.0), 3.0);
}

TEST(KernelBandwidth, GoldenSectionMinimum)
{
    // The search ends with an interval narrower than 0.0001 around a minimum
    // of the penalty: nearby bandwidths do no better.
    for (const Dist* d : {&kSkewed, &kHalves}) {
        const double h = sl::kernel_bandwidth(d->J(), d->x.data(), d->r.data(), 1.0);
        ASSERT_GT(h, 0.0001);
        ASSERT_LT(h, 3.0);
        const double p = sl::kernel_penalty(d->J(), d->x.data(), d->r.data(), h, 1.0);
        for (double dh : {-0.01, -0.001, 0.001, 0.01})
            EXPECT_LE(p, sl::kernel_penalty(d->J(), d->x.data(), d->r.data(), h + dh, 1.0) + 1e-9)
                << dh;
    }
}

TEST(KernelInverse, BracketsAndTolerance)
{
    const Dist& d = kHalves;
    const int J = d.J();
    for (double h : {0.0001, 0.4, 1.7}) {
        SCOPED_TRACE(h);
        // Outside F of [x[0] - 5, x[J-1] + 5]: the extreme score points.
        EXPECT_EQ(sl::kernel_inverse_cdf(J, d.x.data(), d.r.data(), h, -0.5), 10.0);
        EXPECT_EQ(sl::kernel_inverse_cdf(J, d.x.data(), d.r.data(), h, 1.5), 12.5);
        for (double p : {1e-4, 0.05, 0.3, 0.5, 0.77, 0.999}) {
            const double t = sl::kernel_inverse_cdf(J, d.x.data(), d.r.data(), h, p);
            EXPECT_LT(std::fabs(sl::kernel_cdf(J, d.x.data(), d.r.data(), h, t) - p), 1e-6) << p;
        }
        // F(x[0] - 5) rounds to 0 here, so p = 0 is no bracket failure: the
        // bisection runs until F falls below 1e-6, below the lowest score.
        const double t0 = sl::kernel_inverse_cdf(J, d.x.data(), d.r.data(), h, 0.0);
        EXPECT_LT(sl::kernel_cdf(J, d.x.data(), d.r.data(), h, t0), 1e-6);
        EXPECT_LT(t0, 10.0);
    }
}

TEST(KernelEquate, IdentitiesOfTheEquatingFunction)
{
    const Dist& d = kSkewed;
    const int J = d.J();
    const double h = sl::kernel_bandwidth(J, d.x.data(), d.r.data(), 1.0);
    std::vector<double> eq(J), shifted(J), doubled(J);
    for (int j = 0; j < J; j++) {
        shifted[j] = d.x[j] + 3.0;
        doubled[j] = 2.0 * d.x[j];
    }
    struct Case {
        const char* name;
        const std::vector<double>& y;
        double hy;
        double scale, shift;
    } cases[] = {
        {"identical forms", d.x, h, 1.0, 0.0},
        {"Y = X + 3", shifted, h, 1.0, 3.0},
        {"Y = 2X with twice the bandwidth", doubled, 2 * h, 2.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sl::kernel_equate(J, d.x.data(), d.r.data(), h, J, c.y.data(), d.r.data(), c.hy, eq.data());
        for (int i = 0; i < J; i++) {
            // To the inverse's tolerance of 1e-6 in probability.
            const double want = c.scale * d.x[i] + c.shift;
            const double dens = sl::kernel_pdf(J, c.y.data(), d.r.data(), c.hy, want);
            EXPECT_NEAR(eq[i], want, 1.5e-6 / dens) << i;
        }
    }
}

TEST(KernelEquate, SingleGroupWithEqualMarginals)
{
    // A symmetric table has equal X and Y marginals, so X equates to itself.
    sl::BLL_FIT fit;
    fit.nsx = fit.nsv = 6;
    fit.minx = fit.minv = 0.0;
    fit.incx = fit.incv = 1.0;
    fit.bfd.assign(6, 6, 0.0);
    fit.n = 0;
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) {
            fit.bfd[i][j] = 1 + (i + 1) * (j + 1) * (7 - i) * (7 - j) / (1 + std::abs(i - j));
            fit.n += static_cast<int>(fit.bfd[i][j]);
        }
    std::vector<double> eq(6);
    sl::kernel_equate_sg(&fit, eq.data());
    for (int i = 0; i < 6; i++) EXPECT_NEAR(eq[i], i, 2e-5) << i;
}

// Twice the kernel density: kernel_moments divides by the integral.
double twice_kernel_pdf(int J, const double* x, const double* r, double h, double t)
{
    return 2.0 * sl::kernel_pdf(J, x, r, h, t);
}

TEST(KernelMoments, ClosedFormsOfTheContinuizedDistribution)
{
    // The continuized variable is a (X + h Z) + (1 - a) mu with Z standard
    // normal and independent of X, so it keeps mu and sigma, its skewness is
    // a^3 m3 / sigma^3 and its kurtosis a^4 (m4 + 6 h^2 sigma^2 + 3 h^4) / sigma^4
    // (m3, m4 the central moments of X).
    for (const Dist* d : {&kSkewed, &kHalves}) {
        double mu = 0.0;
        for (int j = 0; j < d->J(); j++) mu += d->r[j] * d->x[j];
        double m2 = 0.0, m3 = 0.0, m4 = 0.0;
        for (int j = 0; j < d->J(); j++) {
            const double u = d->x[j] - mu;
            m2 += d->r[j] * u * u;
            m3 += d->r[j] * u * u * u;
            m4 += d->r[j] * u * u * u * u;
        }
        const double sd = std::sqrt(m2);
        // Bandwidths at which one 64-point rule over 20 standard deviations
        // resolves the density (with h = 0.8 and points a whole score
        // apart its bumps leave errors near 1e-5).
        for (double h : {1.5, 2.2, 3.0}) {
            SCOPED_TRACE(h);
            const double a = std::sqrt(m2 / (m2 + h * h));
            const double want[4] = {
                mu, sd, a * a * a * m3 / (sd * sd * sd),
                a * a * a * a * (m4 + 6 * h * h * m2 + 3 * h * h * h * h) / (m2 * m2)};
            // Ten standard deviations each way: the tails beyond hold less
            // than 1e-15.
            const double lo = mu - 10.0 * sd, hi = mu + 10.0 * sd;
            for (sl::KERNEL_DENSITY f : {sl::kernel_pdf, twice_kernel_pdf}) {
                double out[4];
                sl::kernel_moments(f, lo, hi, d->J(), d->x.data(), d->r.data(), h, out);
                for (int k = 0; k < 4; k++) EXPECT_NEAR(out[k], want[k], 1e-11) << k;
            }
        }
    }
}

TEST(KernelHelpers, NormalWithParametersAndSampleMoments)
{
    const double params[2] = {10.0, 2.0};
    EXPECT_NEAR(sl::normal_pdf_params(2, params, 12.0), std::exp(-0.5) / std::sqrt(2 * M_PI) / 2.0,
                1e-15);
    const double v[4] = {1, 2, 3, 4};
    EXPECT_EQ(sl::sample_mean(v, 4), 2.5);
    EXPECT_DOUBLE_EQ(sl::sample_variance(v, 4), 5.0 / 3.0);
    EXPECT_EQ(sl::sample_variance(v, 2), 0.5);
}

TEST(KernelDeath, ZeroVarianceAndUndefinedArguments)
{
    const double x[3] = {0, 1, 2}, r[3] = {0, 1, 0};
    EXPECT_FATAL(sl::kernel_pdf(3, x, r, 0.5, 1.0), "zero variance");
    EXPECT_FATAL(sl::kernel_bandwidth(1, x, r + 1, 1.0), "zero variance");
    EXPECT_FATAL(sl::kernel_inverse_cdf(3, x, r, 0.5, 0.5), "zero variance");
    const double p3[3] = {0, 1, 2}, p0[2] = {0, 0};
    EXPECT_FATAL(sl::normal_pdf_params(3, p3, 0.0), "normal_pdf_params: 3 parameters");
    EXPECT_FATAL(sl::normal_pdf_params(2, p0, 0.0), "standard deviation 0 is not positive");
    EXPECT_FATAL(sl::sample_mean(x, 0), "sample_mean: 0 values");
    EXPECT_FATAL(sl::sample_variance(x, 1), "sample_variance: 1 values");
}

sl::BLL_FIT table_fit(int nx, int nv, double fill)
{
    sl::BLL_FIT f;
    f.nsx = nx;
    f.nsv = nv;
    f.minx = f.minv = 0.0;
    f.incx = f.incv = 1.0;
    f.bfd.assign(nx, nv, fill);
    f.n = static_cast<int>(fill * nx * nv);
    f.cu = f.cv = 1;
    return f;
}

TEST(KernelDeath, DesignsWithInconsistentInput)
{
    sl::testing::TempDir dir;
    std::vector<double> eq(8), se(8);
    // All persons in one X category of the single-group table.
    sl::BLL_FIT one = table_fit(4, 3, 0.0);
    one.bfd[2][0] = one.bfd[2][1] = one.bfd[2][2] = 10.0;
    one.n = 30;
    EXPECT_FATAL(sl::kernel_equate_sg(&one, eq.data()), "zero variance");
    EXPECT_FATAL(sl::kernel_see_sg(&one, eq.data(), se.data()), "zero variance");
    // Anchors of different lengths, an empty anchor score, groups of
    // different shapes.
    const sl::BLL_FIT a = table_fit(4, 3, 5.0), b = table_fit(4, 2, 5.0);
    EXPECT_FATAL(sl::kernel_equate_pse(&a, &b, 0.5, eq.data()),
                 "different numbers of anchor score points \\(3 and 2\\)");
    sl::BLL_FIT hole = table_fit(4, 3, 5.0);
    for (int i = 0; i < 4; i++) hole.bfd[i][1] = 0.0;
    EXPECT_FATAL(sl::kernel_see_pse(&a, &hole, 0.5, eq.data(), se.data()),
                 "anchor score location 1 has probability 0 in population 2");
    const double w[2] = {0.5, 0.5};
    EXPECT_FATAL(sl::kernel_see_cb(&a, &b, w, eq.data(), se.data()),
                 "different dimensions \\(4 x 3 and 4 x 2\\)");
}

}  // namespace
