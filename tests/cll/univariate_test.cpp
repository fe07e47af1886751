// Univariate continuized log-linear distributions and random-groups
// equating. Expected values come from the independent numpy model
// tests/cll/cll_model.py; rerun it with
//     /usr/bin/python3 tests/cll/cll_model.py > tests/cll/cll_expected.inc
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "cll/cll_detail.hpp"
#include "scorelink/cll.hpp"
#include "scorelink/smooth/loglinear.hpp"
#include "support/test_support.hpp"
#include "tests/cll/cll_fixtures.hpp"

namespace sl = scorelink;
using namespace cll_test;

namespace {

#include "tests/cll/cll_expected.inc"

double norm(const std::vector<double>& b, double lo, double hi)
{
    return sl::gl_integrate_64(sl::cll_exp_poly, lo, hi, static_cast<int>(b.size()), b.data());
}

TEST(CllUnivariate, ExpPolyAndItsPowers)
{
    struct Case {
        std::vector<double> b;
        double x;
        int k;
        double exponent;  // by hand
        double xk;        // x^k by hand
    };
    const Case cases[] = {
        {{0.5}, 3.0, 0, 0.5, 1.0},
        {{0.5, -1.0, 0.25}, 0.0, 0, 0.5, 1.0},  // x^0 = 1 at x = 0
        {{0.5, -1.0, 0.25}, 2.0, 1, 0.5 - 2.0 + 1.0, 2.0},
        {{-1.0, 0.1, 0.0, -0.01}, -2.0, 3, -1.0 - 0.2 + 0.08, -8.0},
        {{0.0, 0.0, 0.0}, 0.0, 2, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const int nb = static_cast<int>(c.b.size());
        SCOPED_TRACE(::testing::Message() << "nb " << nb << ", x " << c.x << ", k " << c.k);
        const double e = sl::cll_exp_poly(nb, c.b.data(), c.x);
        EXPECT_NEAR(e, std::exp(c.exponent), 1e-15 * std::exp(c.exponent));
        EXPECT_NEAR(sl::cll_exp_poly_xk(nb, c.b.data(), c.x, c.k), c.xk * e, 1e-15 * e);
        EXPECT_EQ(sl::cll_pdf(-99.0, 99.0, nb, c.b.data(), c.x, 4.0), e / 4.0);
    }
}

TEST(CllUnivariate, DistributionFunctionAgainstModel)
{
    const double D = norm(kBX, kUxLo, kUxHi);
    const double xs[] = {10.0, 13.5, 20.0, 27.25};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(sl::cll_cdf(kUxLo, kUxHi, 3, kBX.data(), xs[i], D), kRgCdf[i], 1e-13)
            << "x = " << xs[i];
    // The normaliser is the same rule over the whole range: F(hi) is 1 exactly.
    EXPECT_EQ(sl::cll_cdf(kUxLo, 999.0, 3, kBX.data(), kUxHi, D), 1.0);
}

TEST(CllUnivariate, InverseBracketsAndBisection)
{
    const double D = norm(kBX, kUxLo, kUxHi);
    const double* b = kBX.data();
    // Below F(lo) and above F(hi): the ends themselves.
    EXPECT_EQ(sl::cll_inverse_cdf(kUxLo, kUxHi, 3, b, -0.1, D), kUxLo);
    EXPECT_EQ(sl::cll_inverse_cdf(kUxLo, kUxHi, 3, b, 1.5, D), kUxHi);
    // p = F(lo) = 0 exactly does not return lo: the bisection runs until
    // F(m) < 1e-6.
    const double low = sl::cll_inverse_cdf(kUxLo, kUxHi, 3, b, 0.0, D);
    EXPECT_GT(low, kUxLo);
    EXPECT_LT(sl::cll_cdf(kUxLo, kUxHi, 3, b, low, D), 1e-6);
    // The density is symmetric about 20 on [10, 30]: the median is 20, the
    // first midpoint.
    EXPECT_EQ(sl::cll_inverse_cdf(kUxLo, kUxHi, 3, b, 0.5, D), 20.0);
    for (double p : {0.01, 0.3, 0.77, 0.999}) {
        const double x = sl::cll_inverse_cdf(kUxLo, kUxHi, 3, b, p, D);
        EXPECT_LT(std::fabs(sl::cll_cdf(kUxLo, kUxHi, 3, b, x, D) - p), 1e-6) << p;
    }
}

TEST(CllUnivariate, RandomGroupsAgainstModel)
{
    // X on 10..30 (a scale not starting at 0: the raw scores are equated,
    // not the locations), Y on [0, 20].
    std::vector<double> xs, eq(21, -1.0);
    for (int i = 0; i < 21; i++) xs.push_back(kUxLo + i);
    EXPECT_EQ(sl::cll_equate_rg(kUxLo, kUxHi, 3, kBX.data(), kUyLo, kUyHi, 4, kBY.data(), 21,
                                xs.data(), eq.data()),
              21);
    for (int i = 0; i < 21; i++) EXPECT_NEAR(eq[i], kRgExpected[i], 1e-9) << "x = " << xs[i];
    // The lowest score maps slightly above Y's minimum, the highest at or
    // just below Y's maximum: never outside [min_Y, max_Y].
    EXPECT_GT(eq.front(), kUyLo);
    EXPECT_LT(eq.front(), kUyLo + 0.01);
    EXPECT_LE(eq.back(), kUyHi);
    EXPECT_GT(eq.back(), kUyHi - 0.01);
}

TEST(CllUnivariate, IdenticalFitsEquateToThemselves)
{
    std::vector<double> xs, eq(21);
    for (int i = 0; i < 21; i++) xs.push_back(kUxLo + i);
    sl::cll_equate_rg(kUxLo, kUxHi, 3, kBX.data(), kUxLo, kUxHi, 3, kBX.data(), 21, xs.data(),
                      eq.data());
    const double D = norm(kBX, kUxLo, kUxHi);
    for (int i = 0; i < 21; i++) {
        SCOPED_TRACE(::testing::Message() << "x = " << xs[i]);
        const double Fx = sl::cll_cdf(kUxLo, kUxHi, 3, kBX.data(), xs[i], D);
        const double Fe = sl::cll_cdf(kUxLo, kUxHi, 3, kBX.data(), eq[i], D);
        EXPECT_LT(std::fabs(Fe - Fx), 1e-6);
        // Within the tolerance divided by the density (twice, for the
        // curvature over the step).
        const double f = sl::cll_pdf(0, 0, 3, kBX.data(), xs[i], D);
        EXPECT_LT(std::fabs(eq[i] - xs[i]), 2e-6 / f);
    }
}

TEST(CllUnivariate, MomentsOfADensity)
{
    // Closed form: the flat density on [2, 5] is uniform.
    const double flat[] = {0.0, 0.0};
    double out[4];
    sl::cll_moments(sl::cll_density, 2.0, 5.0, 2, flat, out);
    EXPECT_NEAR(out[0], 3.5, 1e-13);
    EXPECT_NEAR(out[1], 3.0 / std::sqrt(12.0), 1e-13);
    EXPECT_NEAR(out[2], 0.0, 1e-12);
    EXPECT_NEAR(out[3], 1.8, 1e-12);
    // Against the model.
    sl::cll_moments(sl::cll_density, kUxLo, kUxHi, 3, kBX.data(), out);
    for (int j = 0; j < 4; j++) EXPECT_NEAR(out[j], kRgMoments[j], 1e-11) << j;
    sl::cll_moments(sl::cll_density, kUyLo, kUyHi, 4, kBY.data(), out);
    for (int j = 0; j < 4; j++) EXPECT_NEAR(out[j], kRgMomentsY[j], 1e-11) << j;
}

// A small univariate frequency table fitted with raw (scale 0) and
// standardized (scale 1) design columns.
void fit_table(int scale, sl::ULL_FIT* fit, std::vector<double>* freq)
{
    *freq = {3, 8, 15, 30, 41, 52, 60, 55, 43, 30, 19, 10, 4, 2};
    sl::Fit_UniLL(372, 14, 5.0, 1.0, freq->data(), 4, scale, 0, 1, 1e-10, nullptr, fit);
}

TEST(CllUnivariate, StandardizedFitsAreUsedOnTheRawScoreScale)
{
    std::vector<double> f0, f1, b0, b1;
    sl::ULL_FIT raw, std_;
    fit_table(0, &raw, &f0);
    fit_table(1, &std_, &f1);
    sl::detail::cll_coefficients(&raw, b0);
    sl::detail::cll_coefficients(&std_, b1);
    ASSERT_EQ(b0.size(), 5u);
    // Scale 0: (ap, Beta) unchanged.
    EXPECT_EQ(b0[0], raw.ap);
    for (int k = 1; k <= 4; k++) EXPECT_EQ(b0[k], raw.Beta[k - 1]);
    // Both reproduce the fitted frequencies at the score points.
    for (int i = 0; i < 14; i++) {
        const double x = 5.0 + i;
        EXPECT_NEAR(sl::cll_exp_poly(5, b0.data(), x), raw.mct[i], 1e-8 * raw.mct[i]) << i;
        EXPECT_NEAR(sl::cll_exp_poly(5, b1.data(), x), std_.mct[i], 1e-8 * std_.mct[i]) << i;
    }
}

TEST(CllUnivariateDeath, EmptyDomainOrOverflowEnds)
{
    std::vector<double> xs = {3.0}, eq(1);
    const double b[] = {0.0, 1.0};
    EXPECT_FATAL(sl::cll_equate_rg(3.0, 3.0, 2, b, 0.0, 5.0, 2, b, 1, xs.data(), eq.data()),
                 "cll_equate_rg: the continuized distribution of X cannot be normalised");
    const double huge[] = {0.0, 400.0};
    EXPECT_FATAL(sl::cll_equate_rg(0.0, 5.0, 2, b, 0.0, 5.0, 2, huge, 1, xs.data(), eq.data()),
                 "cll_equate_rg: the continuized distribution of Y cannot be normalised");
}

}  // namespace
